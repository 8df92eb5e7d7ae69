#include "platform/render/Sprite.h"

#include <cassert>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/Assets.h"

namespace mf {

namespace {

constexpr int kCell = 128;
constexpr int kAtlas = 512;        // width
constexpr int kAtlasRows = 768;    // height: room for the gun icons

// Signed distances in pixels (negative inside), y up, origin at the cell centre.
float Circle(Vector2 p, float r) { return glm::length(p) - r; }
float RoundBox(Vector2 p, Vector2 half, float r) {
  Vector2 q = glm::abs(p) - half + Vector2{r, r};
  return glm::length(glm::max(q, Vector2{0, 0})) + std::min(std::max(q.x, q.y), 0.f) - r;
}
float Segment(Vector2 p, Vector2 a, Vector2 b, float r) {
  Vector2 pa = p - a, ba = b - a;
  float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.f, 1.f);
  return glm::length(pa - ba * h) - r;
}
float Triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  Vector2 e0 = b - a, e1 = c - b, e2 = a - c;
  Vector2 v0 = p - a, v1 = p - b, v2 = p - c;
  Vector2 pq0 = v0 - e0 * std::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.f, 1.f);
  Vector2 pq1 = v1 - e1 * std::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.f, 1.f);
  Vector2 pq2 = v2 - e2 * std::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.f, 1.f);
  float s = (e0.x * e2.y - e0.y * e2.x) > 0 ? 1.f : -1.f;
  Vector2 d = glm::min(glm::min(Vector2{glm::dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)},
                                Vector2{glm::dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x)}),
                       Vector2{glm::dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)});
  return -std::sqrt(d.x) * (d.y > 0 ? 1.f : -1.f);
}

struct SpriteState {
  std::mutex mutex;
  std::shared_ptr<Texture> atlas;
  std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites;
  bool scanned = false;
};

// Coverage 0..1 of a pixel from its signed distance: a one-pixel ramp.
inline float Cover(float distance) { return std::clamp(0.5f - distance, 0.f, 1.f); }

// Gun icons: side views, muzzle to +x, each a few thick strokes from a to b
// (half-width w, square or round ends). Strokes marked front are drawn over
// the rest with a gap around them, so a second gun behind stays readable.
struct IconStroke {
  float ax, ay, bx, by, w;
  bool round = false;
  bool front = false;
};
struct GunIcon {
  const char* name;
  std::vector<IconStroke> strokes;
};

const std::vector<GunIcon>& GunIcons() {
  static const std::vector<GunIcon> icons = {
      {"gun_rifle",
       {{-10, 12, 58, 12, 3},       // barrel
        {-30, 10, 20, 10, 9},       // receiver
        {10, 10, 40, 10, 6},        // handguard
        {-58, 2, -30, 8, 9},        // stock
        {2, 2, 10, -26, 6},         // magazine
        {-22, 2, -28, -20, 5},      // grip
        {-14, 20, 4, 20, 3},        // sight
        {36, 14, 36, 21, 2}}},      // front sight
      {"gun_colt",
       {{-34, 26, 12, 26, 5},       // back pistol: barrel
        {-48, 22, -28, 22, 9},      // frame
        {-38, 20, -24, 20, 8, true},  // cylinder
        {-46, 16, -54, -10, 7},     // grip
        {-10, -2, 40, -2, 5, false, true},   // front pistol: barrel
        {-26, -6, -2, -6, 9, false, true},   // frame
        {-16, -8, 0, -8, 8, true, true},     // cylinder
        {-24, -12, -34, -40, 7, false, true},  // grip
        {-28, 2, -32, 7, 3, false, true}}},  // hammer
      {"gun_shotgun",
       {{-10, 10, 60, 10, 4},       // barrel
        {0, 2, 50, 2, 3},           // tube magazine
        {14, 1, 36, 1, 6},          // pump
        {-28, 6, -4, 6, 9},         // receiver
        {-60, -4, -26, 4, 9},       // stock
        {-26, 0, -32, -16, 5}}},    // grip
      {"gun_uzi",
       {{-22, 8, 30, 8, 10},        // body
        {30, 10, 46, 10, 3},        // barrel
        {2, 0, -2, -36, 7},         // grip with its magazine
        {-44, 10, -22, 10, 3},      // folded stock
        {-44, 2, -44, 16, 3},       // stock plate
        {22, 0, 22, -8, 3},         // front hand stop
        {-16, 18, -10, 18, 3}}},    // sight
      {"gun_sniper",
       {{0, 6, 62, 6, 2.5f},        // barrel
        {-30, 5, 4, 5, 7},          // receiver
        {-62, -4, -30, 3, 9},       // stock
        {-22, 23, 10, 23, 6, true}, // scope
        {-14, 12, -14, 20, 2},      // scope mounts
        {2, 12, 2, 20, 2},
        {-24, 0, -30, -16, 5},      // grip
        {-8, 0, -8, -10, 5},        // magazine
        {44, 4, 52, -18, 2},        // bipod
        {44, 4, 36, -18, 2}}},
      {"gun_rpg",
       {{-48, 6, 38, 6, 7},         // tube
        {38, 6, 50, 6, 12, true},   // warhead
        {50, 6, 58, 6, 4, true},    // tip
        {-58, 6, -48, 6, 11},       // rear flare
        {-12, -2, -16, -20, 5},     // grips
        {10, -2, 8, -16, 4},
        {-4, 14, -4, 22, 3}}},      // sight
      {"gun_carbine",
       {{-24, 10, 16, 10, 9},       // receiver
        {16, 10, 38, 10, 7},        // handguard
        {38, 10, 56, 10, 2.5f},     // barrel
        {-52, 4, -40, 6, 9},        // stock
        {-50, 11, -24, 11, 3},      // buffer tube
        {-18, 24, 4, 24, 3},        // carry handle
        {-16, 18, -16, 24, 2},
        {2, 18, 2, 24, 2},
        {-2, 2, 2, -22, 6},         // magazine
        {-16, 2, -22, -18, 5},      // grip
        {34, 16, 34, 24, 2}}},      // front sight
      {"gun_grenade",
       {{4, 10, 50, 10, 9},         // barrel
        {-16, 6, 6, 6, 14, true},   // drum
        {-60, -2, -32, 6, 8},       // stock
        {-34, 6, -18, 6, 5},        // neck
        {-26, -6, -32, -24, 5},     // grip
        {32, 0, 32, -16, 4}}},      // front grip
      {"gun_minigun",
       {{4, 18, 60, 18, 2.5f},      // barrels
        {4, 9, 60, 9, 2.5f},
        {4, 0, 60, 0, 2.5f},
        {-30, 8, 4, 8, 14},         // motor housing
        {18, 9, 22, 9, 13},         // barrel clamps
        {50, 9, 54, 9, 13},
        {-20, 28, -4, 28, 3},       // carry handle
        {-20, 20, -20, 28, 2},
        {-4, 20, -4, 28, 2},
        {-26, -12, -8, -12, 8},     // ammo box
        {-34, -2, -40, -20, 5}}},   // rear grip
  };
  return icons;
}

float StrokeDistance(Vector2 p, const IconStroke& s) {
  Vector2 a{s.ax, s.ay}, b{s.bx, s.by};
  if (s.round) return Segment(p, a, b, s.w);
  Vector2 axis = b - a;
  float len = glm::length(axis);
  Vector2 t = len > 0 ? axis / len : Vector2{1, 0};
  Vector2 d = p - (a + b) * 0.5f;
  return RoundBox(Vector2{glm::dot(d, t), t.x * d.y - t.y * d.x}, {len * 0.5f, s.w}, 1.5f);
}

float IconCover(Vector2 p, const GunIcon& icon) {
  float back = 1e9f, front = 1e9f;
  for (const IconStroke& s : icon.strokes) {
    float& layer = s.front ? front : back;
    layer = std::min(layer, StrokeDistance(p, s));
  }
  constexpr float kGap = 4;
  return Cover(std::min(front, std::max(back, kGap - front)));
}

// Draws cell `index` of the atlas from `alpha` (coverage at a point) and
// registers its sprite. A template, so the shape's maths inlines into the loop.
template <class Alpha>
void DrawCell(SpriteState& st, int index, const char* name, Vector4 border, Alpha alpha) {
  const int perRow = kAtlas / kCell;
  const int cx = (index % perRow) * kCell, cy = (index / perRow) * kCell;  // top-left in texture rows
  assert(cy + kCell <= kAtlasRows);
  uint8_t* pixels = st.atlas->Pixels().data();
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x) {
      // 4 samples per pixel for smooth edges where the distance is not exact.
      float a = 0;
      for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 2; ++sx)
          a += alpha(Vector2{x + 0.25f + 0.5f * sx - kCell / 2.f, kCell / 2.f - (y + 0.25f + 0.5f * sy)});
      uint8_t* px = pixels + (static_cast<size_t>(cy + y) * kAtlas + static_cast<size_t>(cx + x)) * 4;
      px[0] = px[1] = px[2] = 255;
      px[3] = static_cast<uint8_t>(std::clamp(a / 4, 0.f, 1.f) * 255.f + 0.5f);
    }
  auto sp = std::make_shared<Sprite>();
  sp->name = name;
  sp->texture = st.atlas;
  // Half a texel inset keeps bilinear filtering inside the cell.
  const float inset = border.x > 0 ? 0.5f : 1.f;
  sp->uvMin = {(cx + inset) / kAtlas, 1.f - (cy + kCell - inset) / kAtlasRows};
  sp->uvMax = {(cx + kCell - inset) / kAtlas, 1.f - (cy + inset) / kAtlasRows};
  sp->size = {kCell, kCell};
  sp->border = border;
  st.sprites[sp->name] = sp;
}

void BuildAtlas(SpriteState& st) {
  st.atlas = std::make_shared<Texture>("sprite_atlas", kAtlas, kAtlasRows);
  st.atlas->repeat = false;
  std::fill(st.atlas->Pixels().begin(), st.atlas->Pixels().end(), 0);
  const Vector4 none{0, 0, 0, 0};
  DrawCell(st, 0, "white", none, [](Vector2) { return 1.f; });
  DrawCell(st, 1, "panel", {40, 40, 40, 40}, [](Vector2 p) { return Cover(RoundBox(p, {62, 62}, 30)); });
  DrawCell(st, 2, "circle", none, [](Vector2 p) { return Cover(Circle(p, 62)); });
  DrawCell(st, 3, "ring", none, [](Vector2 p) { return Cover(std::abs(glm::length(p) - 53) - 9); });
  DrawCell(st, 4, "arrow", none, [](Vector2 p) {
    float shaft = RoundBox(p - Vector2{-20, 0}, {36, 12}, 3);
    float head = Triangle(p, {8, 40}, {8, -40}, {60, 0});
    return Cover(std::min(shaft, head));
  });
  DrawCell(st, 5, "plus", none,
           [](Vector2 p) { return Cover(std::min(RoundBox(p, {52, 14}, 4), RoundBox(p, {14, 52}, 4))); });
  DrawCell(st, 6, "tick", none, [](Vector2 p) {
    return Cover(std::min(Segment(p, {-42, 2}, {-14, -28}, 12), Segment(p, {-14, -28}, {44, 36}, 12)));
  });
  DrawCell(st, 7, "lock", none, [](Vector2 p) {
    float body = RoundBox(p - Vector2{0, -20}, {44, 36}, 8);
    float arc = p.y > 18 ? std::abs(Circle(p - Vector2{0, 18}, 28)) - 9 : 1e9f;
    float legs = std::min(Segment(p, {-28, -8}, {-28, 18}, 9), Segment(p, {28, -8}, {28, 18}, 9));
    float keyhole = Circle(p - Vector2{0, -16}, 9);
    return Cover(std::max(std::min({body, arc, legs}), -keyhole));
  });
  DrawCell(st, 8, "hand", none, [](Vector2 p) {
    float palm = RoundBox(p - Vector2{6, -26}, {30, 26}, 12);
    float index = Segment(p, {-14, -6}, {-14, 52}, 11);
    float f2 = Segment(p, {4, -8}, {4, 10}, 10);
    float f3 = Segment(p, {20, -8}, {20, 8}, 10);
    float f4 = Segment(p, {34, -14}, {34, 2}, 9);
    float thumb = Segment(p, {-26, -34}, {-44, -8}, 10);
    return Cover(std::min({palm, index, f2, f3, f4, thumb}));
  });
  DrawCell(st, 9, "soft", none, [](Vector2 p) {
    float t = std::clamp(1.f - glm::length(p) / 62.f, 0.f, 1.f);
    return t * t * (3 - 2 * t);
  });
  int cell = 10;
  for (const GunIcon& icon : GunIcons())
    DrawCell(st, cell++, icon.name, none, [&icon](Vector2 p) { return IconCover(p, icon); });
}

SpriteState& State() {
  static SpriteState s;
  static std::once_flag once;
  std::call_once(once, [] { BuildAtlas(s); });
  return s;
}

void ScanAssets(SpriteState& s) {
  if (s.scanned) return;
  s.scanned = true;
  std::error_code ec;
  std::filesystem::path dir = Assets::Folder() / "sprites";
  if (!std::filesystem::is_directory(dir, ec)) return;
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".png" && !s.sprites.count(e.path().stem().string()))
      s.sprites.emplace(e.path().stem().string(), nullptr);  // loaded on use
}

}  // namespace

std::shared_ptr<Sprite> SpriteLibrary::Find(std::string_view name) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  ScanAssets(s);
  auto it = s.sprites.find(name);
  if (it == s.sprites.end()) return nullptr;
  if (!it->second) {
    auto path = Assets::Folder() / "sprites" / (std::string(name) + ".png");
    auto tex = TextureLibrary::LoadPng(path.string(), "sprite:" + std::string(name));
    if (!tex) return nullptr;
    tex->repeat = false;
    auto sp = std::make_shared<Sprite>();
    sp->name = std::string(name);
    sp->texture = tex;
    sp->size = {float(tex->width()), float(tex->height())};
    it->second = sp;
  }
  return it->second;
}

bool SpriteLibrary::Exists(std::string_view name) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  ScanAssets(s);
  return s.sprites.count(name) > 0;
}

void SpriteLibrary::Register(std::shared_ptr<Sprite> sp) {
  if (!sp) return;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.sprites[sp->name] = std::move(sp);
}

std::vector<std::string> SpriteLibrary::Names() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  ScanAssets(s);
  std::vector<std::string> out;
  for (auto& [k, v] : s.sprites) out.push_back(k);
  return out;
}

std::shared_ptr<Texture> SpriteLibrary::Atlas() { return State().atlas; }

std::shared_ptr<Sprite> SpriteLibrary::White() {
  static std::shared_ptr<Sprite> w = Find("white");
  return w;
}

}  // namespace mf
