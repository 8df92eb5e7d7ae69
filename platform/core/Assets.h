#pragma once
// Named asset references as authored in content ("material:Ground"). The
// subsystem that owns a kind of asset (renderer, audio, content) registers a
// lookup so that content validation can tell whether a name exists.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace mf {

struct Template;

struct AssetRefBase {
  std::string name;
  bool empty() const { return name.empty(); }
  explicit operator bool() const { return !name.empty(); }
};

struct MaterialRef : AssetRefBase {
  static constexpr const char* kKind = "material";
};
struct SpriteRef : AssetRefBase {
  static constexpr const char* kKind = "sprite";
};
struct SoundRef : AssetRefBase {
  static constexpr const char* kKind = "sound";
};
struct TemplateRef : AssetRefBase {
  static constexpr const char* kKind = "template";
  const Template* ptr = nullptr;
  const Template* get() const { return ptr; }
  explicit operator bool() const { return ptr != nullptr; }
};

class Assets {
 public:
  // The content folder every asset kind reads from (templates, scenes,
  // materials, sounds, sprites, textures). Set it before the first asset is
  // used: the libraries read their folders once. Default: MF_ASSETS_DIR.
  static const std::filesystem::path& Folder();
  static void SetFolder(std::filesystem::path folder);

  using Lookup = std::function<bool(std::string_view name)>;
  // Installs the lookup for a kind; without one, every name of that kind is accepted.
  static void SetLookup(std::string_view kind, Lookup lookup);
  static void ClearLookup(std::string_view kind);
  static bool Exists(std::string_view kind, std::string_view name);

  // Template lookup by name for "template:" references; content installs it.
  using TemplateLookup = std::function<const Template*(std::string_view name)>;
  static void SetTemplateLookup(TemplateLookup lookup);
  static const Template* FindTemplate(std::string_view name);
};

}  // namespace mf
