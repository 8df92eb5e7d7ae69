#pragma once
// The part of the screen the interface may use. A phone's notch or camera
// cut-out takes a band at the top, its home indicator one at the bottom;
// insets are in screen pixels.
//
// A phone host passes the system's figures to Set() (iOS: the root view's
// safeAreaInsets; Android: the display cut-out and navigation-bar insets)
// and again when they change. Until someone does, Insets() derives them from
// the screen's shape so a desktop window or a headless run previews a phone:
// a portrait screen taller than 2:1 (the shapes that carry a cut-out) loses
// 4.5 % of its height at the top and 2.5 % at the bottom, any other screen
// nothing. The game's `--safe-area top,bottom` calls Set().
//
// A RectTransform with `safeArea` set lays itself out inside the safe part of
// its parent's rectangle (see RectTransform.h); the rest of the interface
// (the fader, full-screen adverts) still covers the whole screen.
#include "platform/ui/RectTransform.h"

namespace mf {

struct SafeAreaInsets {
  float top = 0, bottom = 0, left = 0, right = 0;  // pixels
  bool operator==(const SafeAreaInsets&) const = default;
};

class SafeArea {
 public:
  static constexpr float kTallAspect = 2.f;       // height / width above which the default applies
  static constexpr float kTallTopShare = 0.045f;  // of the height
  static constexpr float kTallBottomShare = 0.025f;

  // The insets in force on the current screen (Screen::width × height),
  // limited so that the safe rectangle never has a negative size.
  static SafeAreaInsets Insets();
  // The safe rectangle in screen pixels, origin bottom-left.
  static Rect ScreenRect();
  // The default for a screen of w × h pixels.
  static SafeAreaInsets DefaultFor(int w, int h);
  // Fixed insets from now on (negative values count as 0); Reset() returns to the default.
  static void Set(const SafeAreaInsets& insets);
  static void Reset();
  static bool IsSet() { return set_; }

 private:
  static inline SafeAreaInsets insets_{};
  static inline bool set_ = false;
};

}  // namespace mf
