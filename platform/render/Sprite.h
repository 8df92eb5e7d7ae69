#pragma once
// Sprites: a rectangle of a texture, with an optional 9-slice border. The
// built-in set is drawn procedurally into one atlas (so the interface and
// the particles batch): "white", "panel" (rounded, sliced), "circle",
// "ring", "arrow" (points along +x), "plus", "tick", "lock", "hand"
// (points up), "soft" (a soft round dot), and one side-view icon per gun,
// "gun_<kind>" (muzzle along +x). PNG files in assets/sprites/ add
// sprites by file stem.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace mf {

struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;
  Vector2 uvMin{0, 0}, uvMax{1, 1};  // uv (0, 0) is the texture's bottom-left
  Vector2 size{0, 0};                // pixels
  Vector4 border{0, 0, 0, 0};        // 9-slice: left, bottom, right, top in pixels
  float pixelsPerUnit = 100;
};

class SpriteLibrary {
 public:
  static std::shared_ptr<Sprite> Find(std::string_view name);
  static bool Exists(std::string_view name);
  static void Register(std::shared_ptr<Sprite> s);
  static std::vector<std::string> Names();
  // The atlas of the built-in set (and the "white" sprite inside it).
  static std::shared_ptr<Texture> Atlas();
  static std::shared_ptr<Sprite> White();
};

}  // namespace mf
