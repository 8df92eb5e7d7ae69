#pragma once
// The game's font: DejaVu Sans Bold through stb_truetype, rasterised on
// first use into a signed-distance atlas, so text stays crisp at any scale.
// Metrics are in ems (1 = the font size); y is up from the baseline.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace mf {

struct Glyph {
  float advance = 0;
  Vector2 boxMin{0, 0}, boxMax{0, 0};  // quad around the distance field, ems
  Vector2 uvMin{0, 0}, uvMax{0, 0};
  bool visible = false;                // false for spaces and glyphs that did not fit
};

class Font {
 public:
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  // The shared default font, or nullptr when the file is missing (logged once).
  static Font* Default();

  // Loads a TrueType file; ok() is false (and the reason logged) on failure.
  explicit Font(const std::string& path);
  ~Font();
  bool ok() const { return ok_; }

  const Glyph& GetGlyph(uint32_t codepoint);
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }  // negative
  float lineHeight() const { return lineHeight_; }

  // The distance atlas: one byte per texel, 128 on the outline.
  std::shared_ptr<Texture> Atlas() const { return atlas_; }
  // Distance-field spread in ems (the band either side of the outline).
  float spread() const;

 private:
  Glyph Rasterise(uint32_t codepoint);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
  float ascent_ = 0.8f, descent_ = -0.2f, lineHeight_ = 1.2f;
  std::shared_ptr<Texture> atlas_;
  Glyph ascii_[128];
  bool asciiReady_[128] = {};
  std::unordered_map<uint32_t, Glyph> others_;
  bool warnedFull_ = false;
};

}  // namespace mf
