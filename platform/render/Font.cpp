#include "platform/render/Font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <fstream>
#include <iterator>

#include "platform/core/Log.h"

namespace mf {

namespace {
constexpr int kAtlasSize = 1024;
constexpr float kPixelsPerEm = 48;  // distance-field resolution
constexpr int kPadding = 8;         // texels of distance around each glyph
constexpr unsigned char kOnEdge = 128;
constexpr float kDistScale = float(kOnEdge) / kPadding;
}  // namespace

struct Font::Impl {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float scale = 1;  // font units to atlas pixels
  stbrp_context pack{};
  std::vector<stbrp_node> nodes;
};

Font* Font::Default() {
  static std::unique_ptr<Font> font = [] {
    auto f = std::make_unique<Font>(kDefaultPath);
    return f;
  }();
  return font->ok() ? font.get() : nullptr;
}

Font::Font(const std::string& path) : impl_(std::make_unique<Impl>()) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::ErrorF("font ", path, ": can't open; text will not be drawn");
    return;
  }
  impl_->data.assign(std::istreambuf_iterator<char>(in), {});
  if (!stbtt_InitFont(&impl_->info, impl_->data.data(), stbtt_GetFontOffsetForIndex(impl_->data.data(), 0))) {
    Log::ErrorF("font ", path, ": not a TrueType font; text will not be drawn");
    return;
  }
  int asc, desc, gap;
  stbtt_GetFontVMetrics(&impl_->info, &asc, &desc, &gap);
  float em = stbtt_ScaleForMappingEmToPixels(&impl_->info, 1.f);  // font units -> ems
  ascent_ = asc * em;
  descent_ = desc * em;
  lineHeight_ = (asc - desc + gap) * em;
  impl_->scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, kPixelsPerEm);

  atlas_ = std::make_shared<Texture>("font_atlas", kAtlasSize, kAtlasSize);
  atlas_->singleChannel = true;
  atlas_->repeat = false;
  atlas_->Pixels().assign(size_t(kAtlasSize) * kAtlasSize, 0);
  impl_->nodes.resize(kAtlasSize);
  stbrp_init_target(&impl_->pack, kAtlasSize, kAtlasSize, impl_->nodes.data(), int(impl_->nodes.size()));
  ok_ = true;
}

Font::~Font() = default;

float Font::spread() const { return kPadding / kPixelsPerEm; }

const Glyph& Font::GetGlyph(uint32_t cp) {
  if (cp < 128) {
    if (!asciiReady_[cp]) {
      ascii_[cp] = Rasterise(cp);
      asciiReady_[cp] = true;
    }
    return ascii_[cp];
  }
  auto it = others_.find(cp);
  if (it != others_.end()) return it->second;
  return others_.emplace(cp, Rasterise(cp)).first->second;
}

Glyph Font::Rasterise(uint32_t cp) {
  Glyph g;
  if (!ok_) return g;
  auto& info = impl_->info;
  int glyph = stbtt_FindGlyphIndex(&info, int(cp));
  int adv, lsb;
  stbtt_GetGlyphHMetrics(&info, glyph, &adv, &lsb);
  g.advance = adv * impl_->scale / kPixelsPerEm;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  unsigned char* sdf =
      stbtt_GetGlyphSDF(&info, impl_->scale, glyph, kPadding, kOnEdge, kDistScale, &w, &h, &xoff, &yoff);
  if (!sdf) return g;  // blank glyph (space)
  stbrp_rect r{};
  r.w = w + 1;
  r.h = h + 1;
  stbrp_pack_rects(&impl_->pack, &r, 1);
  if (!r.was_packed) {
    if (!warnedFull_) Log::Warning("font: the glyph atlas is full; further new characters are not drawn");
    warnedFull_ = true;
    stbtt_FreeSDF(sdf, nullptr);
    return g;
  }
  auto& px = atlas_->Pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(r.y + y) * kAtlasSize + (r.x + x)] = sdf[y * w + x];
  stbtt_FreeSDF(sdf, nullptr);
  atlas_->MarkChanged();
  g.visible = true;
  g.boxMin = {xoff / kPixelsPerEm, -(yoff + h) / kPixelsPerEm};
  g.boxMax = {(xoff + w) / kPixelsPerEm, -yoff / kPixelsPerEm};
  // Texture rows run top-down; uv v runs bottom-up.
  g.uvMin = {float(r.x) / kAtlasSize, 1.f - float(r.y + h) / kAtlasSize};
  g.uvMax = {float(r.x + w) / kAtlasSize, 1.f - float(r.y) / kAtlasSize};
  return g;
}

}  // namespace mf
