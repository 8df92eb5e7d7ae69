#include "platform/ui/SafeArea.h"

#include <algorithm>

#include "platform/core/Screen.h"

namespace mf {

namespace {

// Opposite insets that together exceed the side shrink in proportion.
void Limit(float& a, float& b, float side) {
  a = std::max(a, 0.f);
  b = std::max(b, 0.f);
  if (a + b > side && a + b > 0) {
    float k = std::max(side, 0.f) / (a + b);
    a *= k;
    b *= k;
  }
}

}  // namespace

SafeAreaInsets SafeArea::DefaultFor(int w, int h) {
  if (w <= 0 || float(h) <= kTallAspect * float(w)) return {};
  return {.top = kTallTopShare * float(h), .bottom = kTallBottomShare * float(h)};
}

SafeAreaInsets SafeArea::Insets() {
  SafeAreaInsets in = set_ ? insets_ : DefaultFor(Screen::width, Screen::height);
  Limit(in.top, in.bottom, float(Screen::height));
  Limit(in.left, in.right, float(Screen::width));
  return in;
}

Rect SafeArea::ScreenRect() {
  SafeAreaInsets in = Insets();
  return {in.left, in.bottom, float(Screen::width) - in.left - in.right, float(Screen::height) - in.top - in.bottom};
}

void SafeArea::Set(const SafeAreaInsets& insets) {
  insets_ = {std::max(insets.top, 0.f), std::max(insets.bottom, 0.f), std::max(insets.left, 0.f),
             std::max(insets.right, 0.f)};
  set_ = true;
}

void SafeArea::Reset() {
  insets_ = {};
  set_ = false;
}

}  // namespace mf
