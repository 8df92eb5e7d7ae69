#pragma once
// Every template and scene of the game, loaded and checked at start-up.
//
//   auto content = ContentDatabase::LoadAll();          // Assets::Folder()
//   if (!content) { std::fprintf(stderr, "%s\n", content.error.c_str()); return 1; }
//
// Loading reads templates/**/*.json, scenes/*.json and scenes/index.json,
// checks materials/*.json and sounds/*.json, expands nested templates, then test-builds every template and scene root in a
// scratch engine, so an unknown component or field, a wrong type or an
// unresolved reference stops the load with the file, the JSON path and the
// reason. A loaded database installs itself as the "template:" lookup; objects
// and templates built from it must not outlive it. See docs/content-format.md.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/ContentError.h"
#include "platform/core/Template.h"

namespace mf {

struct ExpandedTemplate;
class ContentDatabase;

// A scene: its root objects, each a tree of its own ("@" paths start at it).
struct SceneAsset {
  std::string name;
  std::string file;
  int buildIndex = -1;  // position in scenes/index.json; -1: not in the build index
  std::vector<const Template*> roots;
};

struct ContentLoadResult {
  std::unique_ptr<ContentDatabase> database;
  std::string error;  // "file: path: reason" when the load failed
  explicit operator bool() const { return database != nullptr; }
};

class ContentDatabase {
 public:
  // Content file texts; `file` is the path shown in errors.
  struct Source {
    std::string file;
    std::string text;
  };
  struct Sources {
    std::vector<Source> templates;
    std::vector<Source> scenes;
    std::optional<Source> buildIndex;
    // Checked as their libraries read them: a broken one stops the load too.
    std::vector<Source> materials;
    std::vector<Source> sounds;
  };

  // Nesting limits, far above any authored content: deeper trees would only
  // exhaust the stack of the recursive passes over them.
  static constexpr int kMaxJsonDepth = 1024;   // brackets open at once in a file
  static constexpr int kMaxFieldDepth = 64;    // levels inside one component field's value
  static constexpr int kMaxObjectDepth = 256;  // object levels of a tree, and templates nesting templates

  // The content folder (Assets::Folder()).
  static std::filesystem::path DefaultFolder();
  // Reads a content folder. Files are shown as "<folder name>/templates/x.json".
  // Throws ContentLoadError.
  static Sources ReadFolder(const std::filesystem::path& folder);
  // Parses, expands and validates; installs the database on success. Throws ContentLoadError.
  static std::unique_ptr<ContentDatabase> Load(const Sources& sources);
  static std::unique_ptr<ContentDatabase> Load(const std::filesystem::path& folder);
  // For hosts: never throws; on failure the previous database stays installed.
  static ContentLoadResult LoadAll(const std::filesystem::path& folder = DefaultFolder());

  // The installed database (the last one loaded that is still alive), or nullptr.
  static ContentDatabase* Current();

  ~ContentDatabase();
  ContentDatabase(const ContentDatabase&) = delete;
  ContentDatabase& operator=(const ContentDatabase&) = delete;

  const Template* FindTemplate(std::string_view name) const;
  std::vector<std::string> TemplateNames() const;  // sorted
  const SceneAsset* FindScene(std::string_view name) const;
  const SceneAsset* SceneAt(int buildIndex) const;  // nullptr when out of range
  int sceneCountInBuildSettings() const { return static_cast<int>(buildOrder_.size()); }
  const std::string& BuildIndexFile() const { return buildIndexFile_; }  // "" without scenes/index.json
  const std::vector<std::unique_ptr<SceneAsset>>& Scenes() const { return scenes_; }  // in file order

 private:
  ContentDatabase();
  void Install();
  void Validate();

  std::map<std::string, std::unique_ptr<ExpandedTemplate>, std::less<>> templates_;
  std::vector<std::unique_ptr<ExpandedTemplate>> sceneRoots_;
  std::vector<std::unique_ptr<SceneAsset>> scenes_;
  std::vector<const SceneAsset*> buildOrder_;
  std::string buildIndexFile_;
};

}  // namespace mf
