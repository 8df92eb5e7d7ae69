#include "platform/render/TextLayout.h"

#include <cstdlib>
#include <cstring>

#include "platform/render/Font.h"

namespace mf {

namespace {

struct Item {
  uint32_t cp;
  float size;
  Color color;
  bool tagged;
};

// Decodes one UTF-8 sequence; malformed bytes come out as U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

bool ParseNamedColor(std::string_view v, Color& out) {
  struct Named {
    const char* n;
    Color c;
  };
  static const Named names[] = {{"white", {1, 1, 1}},   {"black", {0, 0, 0}},     {"red", {1, 0, 0}},
                                {"green", {0, 1, 0}},   {"blue", {0, 0, 1}},      {"yellow", {1, 0.92f, 0.016f}},
                                {"orange", {1, 0.5f, 0}}, {"grey", {0.5f, 0.5f, 0.5f}}, {"gray", {0.5f, 0.5f, 0.5f}}};
  if (!v.empty() && v[0] == '#') {
    if (v.size() != 7 && v.size() != 9) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t k = 0; k + 1 < v.size(); k += 2) {
      char buf[3] = {v[k + 1], v[k + 2], 0};
      char* end = nullptr;
      long x = std::strtol(buf, &end, 16);
      if (end != buf + 2) return false;
      c[k / 2] = x / 255.f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  for (auto& n : names)
    if (v == n.n) {
      out = n.c;
      return true;
    }
  return false;
}

bool ParseNumber(std::string_view v, float& out) {
  if (v.empty() || v.size() > 31) return false;
  char buf[32];
  std::memcpy(buf, v.data(), v.size());
  buf[v.size()] = 0;
  char* end = nullptr;
  out = std::strtof(buf, &end);
  return end == buf + v.size() && out >= 0;
}

// Applies a tag; false when it is not one of ours (then it is drawn as text).
bool ApplyTag(std::string_view tag, float baseSize, std::vector<float>& sizes, std::vector<Color>& colors) {
  if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i") return true;
  if (tag == "/size") {
    if (sizes.size() > 1) sizes.pop_back();
    return true;
  }
  if (tag == "/color") {
    if (colors.size() > 1) colors.pop_back();
    return true;
  }
  if (tag.rfind("size=", 0) == 0) {
    std::string_view v = tag.substr(5);
    float n;
    if (!v.empty() && v.back() == '%') {
      if (!ParseNumber(v.substr(0, v.size() - 1), n)) return false;
      sizes.push_back(baseSize * n / 100.f);
    } else {
      if (v.size() > 2 && v.substr(v.size() - 2) == "px") v = v.substr(0, v.size() - 2);
      if (!ParseNumber(v, n)) return false;
      sizes.push_back(n);
    }
    return true;
  }
  if (tag.rfind("color=", 0) == 0) {
    std::string_view v = tag.substr(6);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    Color c;
    if (!ParseNamedColor(v, c)) return false;
    colors.push_back(c);
    return true;
  }
  return false;
}

void Parse(std::string_view text, const TextStyle& style, std::vector<Item>& items) {
  items.clear();
  thread_local std::vector<float> sizes;
  thread_local std::vector<Color> colors;
  sizes.assign(1, style.fontSize);
  colors.assign(1, style.color);
  size_t i = 0;
  while (i < text.size()) {
    if (style.richText && text[i] == '<') {
      size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos && close - i < 64 &&
          ApplyTag(text.substr(i + 1, close - i - 1), style.fontSize, sizes, colors)) {
        i = close + 1;
        continue;
      }
    }
    uint32_t cp = NextCodepoint(text, i);
    if (cp == '\r') continue;
    const bool tagged = colors.size() > 1;
    items.push_back({cp, sizes.back(), tagged ? colors.back() : style.color, tagged});
  }
}

struct Line {
  size_t begin, end;  // items
  float width = 0;
  float maxSize = 0;
};

}  // namespace

std::string StripRichText(std::string_view text) {
  std::string out;
  std::vector<float> sizes{1};
  std::vector<Color> colors{Color::White()};
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos && close - i < 64 &&
          ApplyTag(text.substr(i + 1, close - i - 1), 1, sizes, colors)) {
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

void LayoutText(std::string_view text, const TextStyle& style, Vector2 box, TextLayoutResult& out, Font* font) {
  out.Clear();
  if (!font) font = Font::Default();
  if (!font || text.empty()) return;
  thread_local std::vector<Item> items;
  thread_local std::vector<Line> lines;
  Parse(text, style, items);
  // A quad per character at most; room for a longer text too, so a pooled
  // label that shows "+100" after "+10" does not grow its list in play.
  if (out.quads.capacity() < items.size()) out.quads.reserve(std::max<size_t>(2 * items.size(), 16));
  lines.clear();

  // Break into lines.
  const bool wrap = style.wrap && box.x > 0;
  Line line{0, 0, 0, 0};
  size_t lastSpace = SIZE_MAX;
  float widthAtSpace = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    if (it.cp == '\n') {
      line.end = k;
      lines.push_back(line);
      line = {k + 1, k + 1, 0, 0};
      lastSpace = SIZE_MAX;
      continue;
    }
    float adv = font->GetGlyph(it.cp).advance * it.size;
    if (wrap && line.end > line.begin && line.width + adv > box.x && it.cp != ' ') {
      if (lastSpace != SIZE_MAX) {
        Line done{line.begin, lastSpace, widthAtSpace, 0};
        lines.push_back(done);
        line.begin = lastSpace + 1;
        line.width -= widthAtSpace + font->GetGlyph(' ').advance * items[lastSpace].size;
      } else {
        Line done{line.begin, k, line.width, 0};
        lines.push_back(done);
        line = {k, k, 0, 0};
      }
      lastSpace = SIZE_MAX;
    }
    if (it.cp == ' ') {
      lastSpace = k;
      widthAtSpace = line.width;
    }
    line.width += adv;
    line.end = k + 1;
  }
  line.end = items.size();
  lines.push_back(line);

  float total = 0, widest = 0;
  for (auto& l : lines) {
    l.maxSize = 0;
    for (size_t k = l.begin; k < l.end; ++k) l.maxSize = std::max(l.maxSize, items[k].size);
    if (l.maxSize == 0) l.maxSize = style.fontSize;
    total += l.maxSize * font->lineHeight() * style.lineSpacing;
    widest = std::max(widest, l.width);
  }

  const int a = static_cast<int>(style.alignment);
  const int col = a % 3, row = a / 3;
  float top = row == 0 ? box.y : row == 1 ? (box.y + total) * 0.5f : total;
  for (auto& l : lines) {
    float lh = l.maxSize * font->lineHeight() * style.lineSpacing;
    float baseline = top - l.maxSize * font->ascent();
    float x = col == 0 ? 0 : col == 1 ? (box.x - l.width) * 0.5f : box.x - l.width;
    for (size_t k = l.begin; k < l.end; ++k) {
      const Item& it = items[k];
      const Glyph& g = font->GetGlyph(it.cp);
      if (g.visible) {
        GlyphQuad q;
        q.min = {x + g.boxMin.x * it.size, baseline + g.boxMin.y * it.size};
        q.max = {x + g.boxMax.x * it.size, baseline + g.boxMax.y * it.size};
        q.uvMin = g.uvMin;
        q.uvMax = g.uvMax;
        q.color = it.color;
        q.size = it.size;
        q.tagged = it.tagged;
        out.quads.push_back(q);
      }
      x += g.advance * it.size;
    }
    top -= lh;
  }
  out.extent = {widest, total};
  out.lineCount = static_cast<int>(lines.size());
}

}  // namespace mf
