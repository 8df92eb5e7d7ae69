// The safe area: its default from the screen's shape, fixed insets, and the
// layout of rectangles that keep inside it.
#include <gtest/gtest.h>

#include "platform/core/Screen.h"
#include "platform/ui/SafeArea.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace mf;
using namespace mf::test;

namespace {

class SafeAreaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SafeArea::Reset();
    Screen::width = 540;
    Screen::height = 960;
  }
  static void UseScreen(int w, int h) {
    Screen::width = w;
    Screen::height = h;
  }
  static void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.width, want.width, 0.01f);
    EXPECT_NEAR(got.height, want.height, 0.01f);
  }
};

}  // namespace

// Only portrait screens taller than 2:1 lose a band at the top and bottom.
TEST_F(SafeAreaTest, DefaultInsetsComeFromTheScreenShape) {
  const struct {
    int w, h;
    float top, bottom;
  } cases[] = {
      {1080, 2340, 105.3f, 58.5f},  // 9 x 19.5
      {1170, 2532, 113.94f, 63.3f},
      {1080, 1920, 0, 0},  // 9 x 16
      {1536, 2048, 0, 0},  // 3 x 4
      {1000, 2000, 0, 0},  // exactly 2:1
      {2340, 1080, 0, 0},  // landscape
      {0, 0, 0, 0},
  };
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    UseScreen(c.w, c.h);
    SafeAreaInsets in = SafeArea::Insets();
    EXPECT_NEAR(in.top, c.top, 0.01f);
    EXPECT_NEAR(in.bottom, c.bottom, 0.01f);
    EXPECT_EQ(in.left, 0);
    EXPECT_EQ(in.right, 0);
  }
}

// Fixed insets (a phone's, or --safe-area) win on any screen; ones that
// would leave less than nothing shrink in proportion; Reset goes back.
TEST_F(SafeAreaTest, FixedInsetsReplaceTheDefaultAndStayInsideTheScreen) {
  UseScreen(1080, 1920);
  SafeArea::Set({.top = 30, .bottom = 20});
  EXPECT_EQ(SafeArea::Insets(), (SafeAreaInsets{.top = 30, .bottom = 20}));
  ExpectRect(SafeArea::ScreenRect(), {0, 20, 1080, 1870});

  UseScreen(1080, 2340);
  SafeArea::Set({.top = 0, .bottom = 0});
  EXPECT_EQ(SafeArea::Insets(), SafeAreaInsets{});

  UseScreen(100, 300);
  SafeArea::Set({.top = 400, .bottom = 200, .left = -5, .right = 10});
  EXPECT_EQ(SafeArea::Insets(), (SafeAreaInsets{.top = 200, .bottom = 100, .left = 0, .right = 10}));
  ExpectRect(SafeArea::ScreenRect(), {0, 100, 90, 0});

  SafeArea::Reset();
  UseScreen(1080, 2340);
  EXPECT_NEAR(SafeArea::Insets().top, 105.3f, 0.01f);
}

// On a 1080 x 1920 reference canvas matched to the width: elements marked
// safeArea keep inside the safe part of the screen, whatever their anchors;
// the others still use the whole screen.
TEST_F(SafeAreaTest, MarkedRectanglesLayOutInsideTheSafePart) {
  struct Case {
    const char* what;
    int w, h;
    bool safe;
    RectLayout layout;
    Rect expected;  // screen pixels
  };
  // 1080 x 2340: scale 1, insets 105.3 and 58.5. 540 x 1170: scale 0.5,
  // insets 52.65 and 29.25.
  const Case cases[] = {
      {"top-right pill", 1080, 2340, true, {{1, 1}, {1, 1}, {1, 1}, {-30, -30}, {300, 100}},
       {750, 2340 - 105.3f - 130, 300, 100}},
      {"top-right pill, unmarked", 1080, 2340, false, {{1, 1}, {1, 1}, {1, 1}, {-30, -30}, {300, 100}},
       {750, 2340 - 130, 300, 100}},
      {"bottom-right buttons", 1080, 2340, true, {{1, 0}, {1, 0}, {1, 0}, {-20, 110}, {420, 220}},
       {640, 58.5f + 110, 420, 220}},
      {"full-screen panel", 1080, 2340, true, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
       {0, 58.5f, 1080, 2340 - 105.3f - 58.5f}},
      {"top-centre caption on a half-size phone", 540, 1170, true,
       {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -30}, {320, 100}}, {190, 1170 - 52.65f - 65, 160, 50}},
      {"9 x 16 has no inset", 1080, 1920, true, {{1, 1}, {1, 1}, {1, 1}, {-30, -30}, {300, 100}},
       {750, 1920 - 130, 300, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseScreen(c.w, c.h);
    Engine engine;
    GameObject* canvas = MakeCanvas(engine);
    RectTransform* rt = MakeRect(engine, canvas, "Element", c.layout);
    rt->safeArea(c.safe);
    ExpectRect(rt->GetScreenRect(), c.expected);
    // A child placed in it follows it; moving it by screen position round-trips.
    RectTransform* child = MakeRect(engine, rt->gameObject(), "Child", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    ExpectRect(child->GetScreenRect(), c.expected);
    rt->position({400, 600, 0});
    EXPECT_NEAR(rt->position().x, 400, 0.01f);
    EXPECT_NEAR(rt->position().y, 600, 0.01f);
  }
}
