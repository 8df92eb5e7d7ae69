#pragma once
// Text layout with rich-text tags, shared by interface labels and 3D text.
// Tags: <size=N%> (of the label's size), <size=N> (absolute), </size>,
// <color=#RRGGBB[AA]> or <color=red>, </color>, and <b> <i> (accepted, the
// font is bold already). Anything else that looks like a tag is drawn as
// text. "\n" breaks the line.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace mf {

class Font;

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct TextStyle {
  float fontSize = 14;  // units per em
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  bool wrap = false;    // break lines at spaces to fit the width
  float lineSpacing = 1;
  Color color = Color::White();
};

struct GlyphQuad {
  Vector2 min, max;      // layout space: origin at the box's bottom-left, y up
  Vector2 uvMin, uvMax;
  Color color;
  float size;            // the font size this glyph was set at
  bool tagged;           // colour from a <color> tag (else the label's colour)
  // The colour to draw with, given the label's current colour: tags keep
  // their hue and follow the label's alpha.
  Color Tint(const Color& label) const { return tagged ? Color{color.r, color.g, color.b, color.a * label.a} : label; }
};

struct TextLayoutResult {
  std::vector<GlyphQuad> quads;
  Vector2 extent{0, 0};  // width of the widest line, total height
  int lineCount = 0;
  void Clear() {
    quads.clear();
    extent = {0, 0};
    lineCount = 0;
  }
};

// Lays out `text` in a box of `boxSize` (a zero size aligns around the
// origin instead). Without a font (missing file) the result is empty.
void LayoutText(std::string_view text, const TextStyle& style, Vector2 boxSize, TextLayoutResult& out,
                Font* font = nullptr);

// The text with its rich-text tags removed.
std::string StripRichText(std::string_view text);

}  // namespace mf
