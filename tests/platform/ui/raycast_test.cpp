#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.h"

using namespace mf;
using namespace mf::test;

namespace {

struct RaycastCase {
  const char* what;
  int screenW, screenH;  // pixels
  float match;           // of the 1080 x 1920 reference
  RectLayout layout;
  Rect expected;         // screen pixels, origin bottom-left
};

// Screens of 9 x 19.5 (360 x 780), 9 x 16 (360 x 640) and 3 x 4 (480 x 640).
// Scales: 360/1080 = 1/3; 780/1920 = 0.40625; 480/1080 = 4/9; 640/1920 = 1/3.
const RaycastCase kCases[] = {
    {"9x16 centre", 360, 640, 0, {}, {180 - 50 / 3.f, 320 - 50 / 3.f, 100 / 3.f, 100 / 3.f}},
    {"9x16 top-right corner, pivot top-right", 360, 640, 0,
     {{1, 1}, {1, 1}, {1, 1}, {-40, -40}, {200, 100}},
     {360 - 240 / 3.f, 640 - 140 / 3.f, 200 / 3.f, 100 / 3.f}},
    {"9x19.5 matched to width, bottom-left pivot", 360, 780, 0,
     {{0, 0}, {0, 0}, {0, 0}, {60, 90}, {300, 150}},
     {20, 30, 100, 50}},
    {"9x19.5 matched to height, bottom-left pivot", 360, 780, 1,
     {{0, 0}, {0, 0}, {0, 0}, {60, 90}, {300, 150}},
     {60 * 0.40625f, 90 * 0.40625f, 300 * 0.40625f, 150 * 0.40625f}},
    {"9x19.5 stretched with a 50-unit inset", 360, 780, 0,
     {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100}},
     {50 / 3.f, 50 / 3.f, 360 - 100 / 3.f, 780 - 100 / 3.f}},
    {"9x19.5 bottom bar, anchored along the bottom edge", 360, 780, 0,
     {{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 120}},
     {0, 10, 360, 40}},
    {"3x4 matched to width, top-centre, pivot top", 480, 640, 0,
     {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -70}, {450, 180}},
     {240 - 225 * 4 / 9.f, 640 - 250 * 4 / 9.f, 450 * 4 / 9.f, 180 * 4 / 9.f}},
    {"3x4 matched to height, right edge, pivot right", 480, 640, 1,
     {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-30, 0}, {300, 300}},
     {480 - 110, 320 - 50, 100, 100}},
};

bool Hits(UiSystem& ui, const Vector2& p, const GameObject* target) {
  auto hits = ui.RaycastAll(p);
  return !hits.empty() && hits.front().gameObject == target;
}

}  // namespace

using RaycastTest = UiGlTest;

// For each screen, anchor set-up and scaler match: the element is hit just
// inside its expected screen rectangle and missed just outside, and the
// renderer paints exactly that rectangle.
TEST_F(RaycastTest, AnchorsPivotsAndScalerPlaceTheHitRectangle) {
  const Color red{1, 0, 0};
  for (const RaycastCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Resize(c.screenW, c.screenH);
    GameObject* canvas = MakeCanvas(*engine, {1080, 1920}, c.match);
    Image* img = MakeImage(*engine, canvas, "Box", c.layout, red);
    UiSystem& ui = engine->GetSystem<UiSystem>();

    Rect got = img->rectTransform()->GetScreenRect();
    EXPECT_NEAR(got.x, c.expected.x, 0.01f);
    EXPECT_NEAR(got.y, c.expected.y, 0.01f);
    EXPECT_NEAR(got.width, c.expected.width, 0.01f);
    EXPECT_NEAR(got.height, c.expected.height, 0.01f);

    const Rect& e = c.expected;
    const float in = 1.5f, out = 1.5f;
    EXPECT_TRUE(Hits(ui, e.center(), img->gameObject()));
    EXPECT_TRUE(Hits(ui, {e.x + in, e.y + in}, img->gameObject()));
    EXPECT_TRUE(Hits(ui, {e.x + e.width - in, e.y + e.height - in}, img->gameObject()));
    if (e.x - out >= 0) {
      EXPECT_FALSE(Hits(ui, {e.x - out, e.center().y}, img->gameObject()));
    }
    if (e.x + e.width + out < c.screenW) {
      EXPECT_FALSE(Hits(ui, {e.x + e.width + out, e.center().y}, img->gameObject()));
    }
    if (e.y - out >= 0) {
      EXPECT_FALSE(Hits(ui, {e.center().x, e.y - out}, img->gameObject()));
    }
    if (e.y + e.height + out < c.screenH) {
      EXPECT_FALSE(Hits(ui, {e.center().x, e.y + e.height + out}, img->gameObject()));
    }

    Pixels px = Frame();
    EXPECT_TRUE(Near(px.At(int(e.center().x), int(e.center().y)), red));
    EXPECT_TRUE(Near(px.At(int(e.x + in), int(e.y + in)), red));
    if (e.x - out >= 0) {
      EXPECT_FALSE(Near(px.At(int(e.x - out), int(e.center().y)), red));
    }
    if (e.y + e.height + out < c.screenH) {
      EXPECT_FALSE(Near(px.At(int(e.center().x), int(e.y + e.height + out)), red));
    }
    engine->DestroyImmediate(canvas);
  }
}

// The topmost target wins: later siblings are above earlier ones, children
// above parents; non-targets, inactive objects and disabled graphics let
// the ray through; a rotated or scaled element is hit in its own shape.
TEST_F(RaycastTest, TopmostTargetFirstAndWhatLetsTheRayThrough) {
  GameObject* canvas = MakeCanvas(*engine, {360, 640});
  Image* back = MakeImage(*engine, canvas, "Back", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  const Vector2 c{0.5f, 0.5f};
  Image* panel = MakeImage(*engine, canvas, "Panel", {c, c, c, {0, 0}, {200, 200}});
  Image* child = MakeImage(*engine, panel->gameObject(), "Child", {c, c, c, {0, 0}, {50, 50}});
  UiSystem& ui = engine->GetSystem<UiSystem>();
  const Vector2 mid{160, 240};  // 320 x 480 screen: the scaler (360 x 640 reference) is 8/9 by width

  auto order = ui.RaycastAll(mid);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].gameObject, child->gameObject());
  EXPECT_EQ(order[1].gameObject, panel->gameObject());
  EXPECT_EQ(order[2].gameObject, back->gameObject());

  child->raycastTarget(false);
  EXPECT_EQ(ui.RaycastAll(mid).front().gameObject, panel->gameObject());
  panel->gameObject()->SetActive(false);  // its child goes with it
  EXPECT_EQ(ui.RaycastAll(mid).size(), 1u);
  back->enabled(false);
  EXPECT_TRUE(ui.RaycastAll(mid).empty());
  EXPECT_FALSE(ui.IsPointerOverUI(mid));

  // Rotated 45 degrees: the corner of the unrotated square is now outside.
  panel->gameObject()->SetActive(true);
  child->raycastTarget(true);
  panel->transform()->localEulerAngles({0, 0, 45});
  const float k = 8.f / 9.f, half = 100 * k;
  EXPECT_FALSE(Hits(ui, {mid.x + half * 0.95f, mid.y + half * 0.95f}, panel->gameObject()));
  EXPECT_TRUE(Hits(ui, {mid.x + half * 1.3f, mid.y}, panel->gameObject()));
  panel->transform()->localEulerAngles({0, 0, 0});
  panel->transform()->localScale({0.5f, 0.5f, 1});
  EXPECT_FALSE(Hits(ui, {mid.x + half * 0.7f, mid.y}, panel->gameObject()));
  EXPECT_TRUE(Hits(ui, {mid.x + half * 0.4f, mid.y}, panel->gameObject()));
}

// Writing a screen position or a local position moves the pivot there.
TEST_F(RaycastTest, PositionAndLocalPositionRoundTrip) {
  GameObject* canvas = MakeCanvas(*engine, {1080, 1920});
  RectTransform* panel = MakeRect(*engine, canvas, "Panel", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {400, 300}});
  RectTransform* head = MakeRect(*engine, panel->gameObject(), "Head", {{1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {10, 10}});
  head->position({250, 300, 0});
  EXPECT_NEAR(head->position().x, 250, 1e-3);
  EXPECT_NEAR(head->position().y, 300, 1e-3);
  head->localPosition({30, -20, 0});
  EXPECT_NEAR(head->localPosition().x, 30, 1e-3);
  EXPECT_NEAR(head->localPosition().y, -20, 1e-3);
  // Local (30, -20) from the panel's pivot, at a scale of 320/1080.
  Vector3 pp = panel->position();
  EXPECT_NEAR(head->position().x, pp.x + 30 * 320 / 1080.f, 1e-3);
  EXPECT_NEAR(head->position().y, pp.y - 20 * 320 / 1080.f, 1e-3);
}
