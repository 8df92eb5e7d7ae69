#pragma once
// Interface graphics: Image and Text. A graphic needs a RectTransform on its
// object and a Canvas above it. With raycastTarget (the default) it catches
// pointer ray casts, so a touch over it is "over the interface" and does not
// reach the world, whatever its alpha.
#include <memory>
#include <string>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/DrawList.h"
#include "platform/render/Sprite.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/RectTransform.h"

namespace mf {

class Graphic : public Behaviour {
 public:
  Color color() const { return color_; }
  void color(const Color& c) { color_ = c; }
  bool raycastTarget() const { return raycastTarget_; }
  void raycastTarget(bool r) { raycastTarget_ = r; }
  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }

  // A tint applied on top of the colour by a button (pressed, disabled looks).
  Color tint() const { return tint_; }
  void tint(const Color& c) { tint_ = c; }
  Color DrawColor() const { return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a}; }

  // Appends this graphic's triangles in screen pixels.
  virtual void Populate(DynGeometry& out, const Affine2& toScreen, const Rect& rect) const = 0;

  static void RegisterType();

 protected:
  Color color_ = Color::White();
  bool raycastTarget_ = true;
  Color tint_ = Color::White();
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite() const;
  void sprite(std::shared_ptr<Sprite> s);
  ImageType type() const { return type_; }
  void type(ImageType t) { type_ = t; }
  FillMethod fillMethod() const { return fillMethod_; }
  void fillMethod(FillMethod m) { fillMethod_ = m; }
  float fillAmount() const { return fillAmount_; }
  void fillAmount(float f) { fillAmount_ = std::clamp(f, 0.f, 1.f); }
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  // Radial360: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin() const { return fillOrigin_; }
  void fillOrigin(int o) { fillOrigin_ = o; }
  bool fillClockwise() const { return fillClockwise_; }
  void fillClockwise(bool c) { fillClockwise_ = c; }
  bool preserveAspect() const { return preserveAspect_; }
  void preserveAspect(bool p) { preserveAspect_ = p; }

  void Populate(DynGeometry& out, const Affine2& toScreen, const Rect& rect) const override;
  static void RegisterType();

 private:
  SpriteRef spriteRef_;
  mutable std::shared_ptr<Sprite> sprite_;
  mutable bool missing_ = false;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Radial360;
  float fillAmount_ = 1;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
  float pixelsPerUnitMultiplier_ = 1;  // scales the 9-slice corners
};

class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void text(std::string t) { text_ = std::move(t); }
  float fontSize() const { return fontSize_; }  // canvas units per em
  void fontSize(float s) { fontSize_ = s; }
  TextAnchor alignment() const { return alignment_; }
  void alignment(TextAnchor a) { alignment_ = a; }
  bool richText() const { return richText_; }
  void richText(bool r) { richText_ = r; }
  bool wrap() const { return wrap_; }
  void wrap(bool w) { wrap_ = w; }
  float lineSpacing() const { return lineSpacing_; }
  void lineSpacing(float s) { lineSpacing_ = s; }
  // A dark rim keeps a label readable over a bright scene: the glyphs are
  // drawn first at four diagonal offsets of outlineWidth canvas units in
  // outlineColor. Width 0 (the default) draws none.
  Color outlineColor() const { return outlineColor_; }
  void outlineColor(const Color& c) { outlineColor_ = c; }
  float outlineWidth() const { return outlineWidth_; }
  void outlineWidth(float w) { outlineWidth_ = w; }

  // Layout in the rectangle (cached until the text, size or box changes).
  const TextLayoutResult& Layout(const Vector2& box) const;
  // Width and height the text needs without wrapping, canvas units.
  Vector2 preferredSize() const;

  void Populate(DynGeometry& out, const Affine2& toScreen, const Rect& rect) const override;
  static void RegisterType();

 private:
  std::string text_;
  float fontSize_ = 40;
  TextAnchor alignment_ = TextAnchor::MiddleCenter;
  bool richText_ = true;
  bool wrap_ = true;
  float lineSpacing_ = 1;
  Color outlineColor_{0, 0, 0, 0.7f};
  float outlineWidth_ = 0;
  struct Cache {
    std::string text;
    float fontSize = -1, lineSpacing = -1;
    TextAnchor alignment{};
    bool richText = false, wrap = false;
    Vector2 box{-1, -1};
    TextLayoutResult result;
  };
  mutable Cache cache_;
};

}  // namespace mf
