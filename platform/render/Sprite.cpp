#include "platform/render/Sprite.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/Assets.h"

namespace mf {

namespace {

constexpr int kCell = 128;
constexpr int kAtlas = 512;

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

// Draws cell `index` of the atlas from `alpha` (coverage at a point) and
// registers its sprite. A template, so the shape's maths inlines into the loop.
template <class Alpha>
void DrawCell(SpriteState& st, int index, const char* name, Vector4 border, Alpha alpha) {
  const int perRow = kAtlas / kCell;
  const int cx = (index % perRow) * kCell, cy = (index / perRow) * kCell;  // top-left in texture rows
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
  sp->uvMin = {(cx + inset) / kAtlas, 1.f - (cy + kCell - inset) / kAtlas};
  sp->uvMax = {(cx + kCell - inset) / kAtlas, 1.f - (cy + inset) / kAtlas};
  sp->size = {kCell, kCell};
  sp->border = border;
  st.sprites[sp->name] = sp;
}

void BuildAtlas(SpriteState& st) {
  st.atlas = std::make_shared<Texture>("sprite_atlas", kAtlas, kAtlas);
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
