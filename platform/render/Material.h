#pragma once
// Materials: a shader, a blend mode and named properties. Shared materials
// come from assets/materials/*.json by name; a renderer's own copy is made
// on first access to Renderer::material(). The properties the shaders read:
//   "_Color"          colour, multiplies the vertex colour (default white)
//   "_MainTex"        texture, with offset and scale (a scrolling texture moves the offset)
//   "_Fillpercentage" 0..1 radial fill: the part of the mesh from +z clockwise
//                     (seen from above) up to fill × 360° is drawn (default 1)
// Other names can be set and read back; the shaders ignore them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace mf {

enum class ShaderKind : uint8_t { Lit, Unlit };
enum class BlendMode : uint8_t { Opaque, Transparent, Additive };

class Material {
 public:
  explicit Material(std::string name = "Material");
  Material(const Material& other);  // a copy gets its own id
  Material& operator=(const Material&) = delete;

  const std::string& name() const { return name_; }
  void name(std::string n) { name_ = std::move(n); }
  uint32_t Id() const { return id_; }

  ShaderKind shader = ShaderKind::Lit;
  BlendMode blend = BlendMode::Opaque;
  bool doubleSided = false;

  // _Color
  Color color() const { return color_; }
  void color(const Color& c) { color_ = c; }
  // _MainTex
  std::shared_ptr<Texture> mainTexture() const { return mainTex_; }
  void mainTexture(std::shared_ptr<Texture> t) { mainTex_ = std::move(t); }
  Vector2 mainTextureOffset() const { return mainOffset_; }
  void mainTextureOffset(const Vector2& o) { mainOffset_ = o; }
  Vector2 mainTextureScale() const { return mainScale_; }
  void mainTextureScale(const Vector2& s) { mainScale_ = s; }

  // Named properties ("_Color", "_MainTex", "_Fillpercentage" map to the above).
  void SetColor(std::string_view property, const Color& c);
  Color GetColor(std::string_view property) const;
  void SetFloat(std::string_view property, float v);
  float GetFloat(std::string_view property) const;
  // nullptr removes the texture.
  void SetTexture(std::string_view property, std::shared_ptr<Texture> t);
  std::shared_ptr<Texture> GetTexture(std::string_view property) const;
  void SetTextureOffset(std::string_view property, const Vector2& o);
  Vector2 GetTextureOffset(std::string_view property) const;
  void SetTextureScale(std::string_view property, const Vector2& s);
  Vector2 GetTextureScale(std::string_view property) const;
  bool HasProperty(std::string_view property) const;

  float fill() const { return fill_; }

 private:
  std::string name_;
  uint32_t id_;
  Color color_ = Color::White();
  std::shared_ptr<Texture> mainTex_;
  Vector2 mainOffset_{0, 0}, mainScale_{1, 1};
  float fill_ = 1;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  struct TexSlot {
    std::shared_ptr<Texture> tex;
    Vector2 offset{0, 0}, scale{1, 1};
  };
  std::map<std::string, TexSlot, std::less<>> textures_;
};

// Shared materials by name. Files in assets/materials/ hold one material
// (named by the file stem) or {"materials": {"Name": {...}, ...}}:
//   {"shader": "lit" | "unlit", "blend": "opaque" | "transparent" | "additive",
//    "color": "#RRGGBB" or [r, g, b, a], "texture": "checker",
//    "textureScale": [4, 4], "textureOffset": [0, 0], "fill": 1,
//    "doubleSided": false, "floats": {"_Glow": 1}, "colors": {"_Tint": "#ff0000"}}
// Built in: "Default" (lit white), "Unlit", "Sprite", "Particle", "Line", "Text".
class MaterialLibrary {
 public:
  static std::shared_ptr<Material> Find(std::string_view name);
  static bool Exists(std::string_view name);
  static std::vector<std::string> Names();
  // Loads every file of a folder (assets/materials by default, on first use).
  // Bad files are logged with the file and reason and skipped; returns the
  // number of materials loaded.
  static int LoadDirectory(const std::string& dir);
  // Parses one material definition; throws std::runtime_error with the reason.
  static std::shared_ptr<Material> Parse(const std::string& name, const std::string& json);
  static void Register(std::shared_ptr<Material> m);
  static std::shared_ptr<Material> Default();
};

}  // namespace mf
