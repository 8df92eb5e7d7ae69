#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/render/Font.h"

namespace mf {

namespace {

Vector4 ToVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Maps a point of the rectangle to the sprite's uv rectangle.
Vector2 UvAt(const Rect& r, const Sprite& s, const Vector2& p) {
  Vector2 t{r.width > 0 ? (p.x - r.x) / r.width : 0, r.height > 0 ? (p.y - r.y) / r.height : 0};
  return s.uvMin + (s.uvMax - s.uvMin) * t;
}

void AddQuad(DynGeometry& out, const Affine2& m, const Sprite& s, Vector2 lo, Vector2 hi, Vector2 uvLo, Vector2 uvHi,
             const Vector4& color) {
  if (hi.x <= lo.x || hi.y <= lo.y) return;
  const Vector3 p[4] = {Vector3(Apply(m, lo), 0), Vector3(Apply(m, {hi.x, lo.y}), 0), Vector3(Apply(m, hi), 0),
                        Vector3(Apply(m, {lo.x, hi.y}), 0)};
  const Vector2 uv[4] = {uvLo, {uvHi.x, uvLo.y}, uvHi, {uvLo.x, uvHi.y}};
  out.Quad(s.texture.get(), BlendMode::Transparent, p, uv, color, 0);
}

// Angle of v from d0 in the fill's turning sense, in [0, 2π).
float TurnAngle(Vector2 d0, Vector2 v, bool clockwise) {
  float cross = d0.x * v.y - d0.y * v.x;
  float a = std::atan2(clockwise ? -cross : cross, glm::dot(d0, v));
  if (a < 0) a += 2 * math::kPi;
  return a;
}

}  // namespace

void Graphic::RegisterType() {
  TypeRegistry::Instance()
      .Component<Graphic>("Graphic")
      .Field("color", &Graphic::color_)
      .Field("raycastTarget", &Graphic::raycastTarget_);
}

// --- Image -------------------------------------------------------------------------

std::shared_ptr<Sprite> Image::sprite() const {
  if (!sprite_ && !spriteRef_.empty() && !missing_) {
    sprite_ = SpriteLibrary::Find(spriteRef_.name);
    if (!sprite_) {
      Log::ErrorF("image '", name(), "': no sprite named \"", spriteRef_.name, "\"");
      missing_ = true;
    }
  }
  return sprite_;
}

void Image::sprite(std::shared_ptr<Sprite> s) {
  sprite_ = std::move(s);
  spriteRef_.name = sprite_ ? sprite_->name : "";
  missing_ = false;
}

void Image::Populate(DynGeometry& out, const Affine2& m, const Rect& rectIn) const {
  std::shared_ptr<Sprite> sp = sprite();
  if (!sp) sp = SpriteLibrary::White();
  const Sprite& s = *sp;
  const Vector4 color = ToVec(DrawColor());
  if (color.w <= 0) return;
  Rect r = rectIn;
  if (preserveAspect_ && type_ != ImageType::Sliced && s.size.x > 0 && s.size.y > 0 && r.width > 0 && r.height > 0) {
    float aspect = s.size.x / s.size.y;
    if (r.width / r.height > aspect) {
      float w = r.height * aspect;
      r.x += (r.width - w) * 0.5f;
      r.width = w;
    } else {
      float h = r.width / aspect;
      r.y += (r.height - h) * 0.5f;
      r.height = h;
    }
  }

  if (type_ == ImageType::Sliced && (s.border.x + s.border.y + s.border.z + s.border.w) > 0) {
    float k = pixelsPerUnitMultiplier_ > 0 ? 1.f / pixelsPerUnitMultiplier_ : 1.f;
    float l = s.border.x * k, b = s.border.y * k, rr = s.border.z * k, t = s.border.w * k;
    // Corners shrink together when the rectangle is smaller than they are.
    if (l + rr > r.width && l + rr > 0) {
      float f = r.width / (l + rr);
      l *= f, rr *= f;
    }
    if (b + t > r.height && b + t > 0) {
      float f = r.height / (b + t);
      b *= f, t *= f;
    }
    Vector2 du = (s.uvMax - s.uvMin) / glm::max(s.size, Vector2{1, 1});
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
    const float us[4] = {s.uvMin.x, s.uvMin.x + s.border.x * du.x, s.uvMax.x - s.border.z * du.x, s.uvMax.x};
    const float vs[4] = {s.uvMin.y, s.uvMin.y + s.border.y * du.y, s.uvMax.y - s.border.w * du.y, s.uvMax.y};
    for (int yi = 0; yi < 3; ++yi)
      for (int xi = 0; xi < 3; ++xi)
        AddQuad(out, m, s, {xs[xi], ys[yi]}, {xs[xi + 1], ys[yi + 1]}, {us[xi], vs[yi]}, {us[xi + 1], vs[yi + 1]},
                color);
    return;
  }

  if (type_ != ImageType::Filled || fillAmount_ >= 1) {
    AddQuad(out, m, s, r.min(), r.max(), s.uvMin, s.uvMax, color);
    return;
  }
  if (fillAmount_ <= 0) return;

  if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
    Vector2 lo = r.min(), hi = r.max();
    int axis = fillMethod_ == FillMethod::Horizontal ? 0 : 1;
    float len = (hi[axis] - lo[axis]) * fillAmount_;
    if (fillOrigin_ == 1) lo[axis] = hi[axis] - len;
    else hi[axis] = lo[axis] + len;
    AddQuad(out, m, s, lo, hi, UvAt(r, s, lo), UvAt(r, s, hi), color);
    return;
  }

  // Radial: a fan from the centre over the swept part of the rectangle.
  static const Vector2 kOrigins[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  const Vector2 d0 = kOrigins[std::clamp(fillOrigin_, 0, 3)];
  const Vector2 c = r.center();
  const float hw = r.width * 0.5f, hh = r.height * 0.5f;
  if (hw <= 0 || hh <= 0) return;
  const float end = fillAmount_ * 2 * math::kPi;
  float angles[6];
  int n = 0;
  angles[n++] = 0;
  const Vector2 corners[4] = {{hw, hh}, {-hw, hh}, {-hw, -hh}, {hw, -hh}};
  for (auto& k : corners) {
    float a = TurnAngle(d0, k, fillClockwise_);
    if (a > 0 && a < end) angles[n++] = a;
  }
  angles[n++] = end;
  for (int i = 1; i < n; ++i)  // at most six angles
    for (int k = i; k > 0 && angles[k - 1] > angles[k]; --k) std::swap(angles[k - 1], angles[k]);
  Vector3 pts[8];
  Vector2 uvs[8];
  int count = 0;
  auto add = [&](const Vector2& p) {
    pts[count] = Vector3(Apply(m, p), 0);
    uvs[count] = UvAt(r, s, p);
    ++count;
  };
  add(c);
  for (int i = 0; i < n; ++i) {
    float a = angles[i], ca = std::cos(a), sa = std::sin(a);
    Vector2 d = fillClockwise_ ? Vector2{d0.x * ca + d0.y * sa, -d0.x * sa + d0.y * ca}
                               : Vector2{d0.x * ca - d0.y * sa, d0.x * sa + d0.y * ca};
    float tx = std::abs(d.x) > 1e-7f ? hw / std::abs(d.x) : 1e30f;
    float ty = std::abs(d.y) > 1e-7f ? hh / std::abs(d.y) : 1e30f;
    add(c + d * std::min(tx, ty));
  }
  out.Polygon(s.texture.get(), BlendMode::Transparent, pts, uvs, count, color);
}

void Image::RegisterType() {
  EnumRegistry::Register<ImageType>(
      {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Filled", ImageType::Filled}});
  EnumRegistry::Register<FillMethod>({{"Horizontal", FillMethod::Horizontal},
                                      {"Vertical", FillMethod::Vertical},
                                      {"Radial360", FillMethod::Radial360}});
  TypeRegistry::Instance()
      .Component<Image>("Image")
      .Base<Graphic>()
      .Field("sprite", &Image::spriteRef_)
      .Field("imageType", &Image::type_)  // "type" names the component in content
      .Field("fillMethod", &Image::fillMethod_)
      .Field("fillAmount", &Image::fillAmount_)
      .Field("fillOrigin", &Image::fillOrigin_)
      .Field("fillClockwise", &Image::fillClockwise_)
      .Field("preserveAspect", &Image::preserveAspect_)
      .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier_);
}

// --- Text ----------------------------------------------------------------------------

const TextLayoutResult& Text::Layout(const Vector2& box) const {
  Cache& c = cache_;
  if (c.text != text_ || c.fontSize != fontSize_ || c.alignment != alignment_ || c.richText != richText_ ||
      c.wrap != wrap_ || c.lineSpacing != lineSpacing_ || c.box != box) {
    TextStyle st;
    st.fontSize = fontSize_;
    st.alignment = alignment_;
    st.richText = richText_;
    st.wrap = wrap_;
    st.lineSpacing = lineSpacing_;
    LayoutText(text_, st, box, c.result);
    c.text = text_;
    c.fontSize = fontSize_;
    c.alignment = alignment_;
    c.richText = richText_;
    c.wrap = wrap_;
    c.lineSpacing = lineSpacing_;
    c.box = box;
  }
  return c.result;
}

Vector2 Text::preferredSize() const {
  TextStyle st;
  st.fontSize = fontSize_;
  st.richText = richText_;
  st.lineSpacing = lineSpacing_;
  TextLayoutResult r;
  LayoutText(text_, st, {0, 0}, r);
  return r.extent;
}

void Text::Populate(DynGeometry& out, const Affine2& m, const Rect& r) const {
  Font* font = Font::Default();
  if (!font) return;
  const Color drawn = DrawColor();
  if (drawn.a <= 0) return;
  const TextLayoutResult& l = Layout(r.size());
  const Texture* atlas = font->Atlas().get();
  auto glyphs = [&](const Vector2& offset, const Color* only) {
    for (const GlyphQuad& g : l.quads) {
      Vector2 lo = r.min() + g.min + offset, hi = r.min() + g.max + offset;
      const Vector3 p[4] = {Vector3(Apply(m, lo), 0), Vector3(Apply(m, {hi.x, lo.y}), 0), Vector3(Apply(m, hi), 0),
                            Vector3(Apply(m, {lo.x, hi.y}), 0)};
      const Vector2 uv[4] = {g.uvMin, {g.uvMax.x, g.uvMin.y}, g.uvMax, {g.uvMin.x, g.uvMax.y}};
      out.Quad(atlas, BlendMode::Transparent, p, uv, ToVec(only ? *only : g.Tint(drawn)), 1);
    }
  };
  if (outlineWidth_ > 0 && outlineColor_.a > 0) {
    const Color rim{outlineColor_.r, outlineColor_.g, outlineColor_.b, outlineColor_.a * drawn.a};
    const float w = outlineWidth_;
    for (Vector2 d : {Vector2{-w, -w}, Vector2{w, -w}, Vector2{-w, w}, Vector2{w, w}}) glyphs(d, &rim);
  }
  glyphs({0, 0}, nullptr);
}

void Text::RegisterType() {
  TypeRegistry::Instance()
      .Component<Text>("Text")
      .Base<Graphic>()
      .Field("text", &Text::text_)
      .Field("fontSize", &Text::fontSize_)
      .Field("alignment", &Text::alignment_)
      .Field("richText", &Text::richText_)
      .Field("wrap", &Text::wrap_)
      .Field("lineSpacing", &Text::lineSpacing_)
      .Field("outlineColor", &Text::outlineColor_)
      .Field("outlineWidth", &Text::outlineWidth_);
}

}  // namespace mf
