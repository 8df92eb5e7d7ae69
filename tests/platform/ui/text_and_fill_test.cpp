#include <gtest/gtest.h>

#include "platform/render/Font.h"
#include "platform/render/TextLayout.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace mf;
using namespace mf::test;

namespace {

const Vector2 kMid{0.5f, 0.5f};

struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int height() const { return y1 - y0 + 1; }
};

// The bounding box of bright pixels in columns [xa, xb).
Ink InkIn(const Pixels& px, int xa, int xb) {
  Ink ink;
  for (int y = 0; y < px.height; ++y)
    for (int x = std::max(xa, 0); x < std::min(xb, px.width); ++x)
      if (px.At(x, y).r > 0.5f) {
        ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
        ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
      }
  return ink;
}

class TextFillTest : public UiGlTest {
 protected:
  void SetUp() override {
    UiGlTest::SetUp();
    canvas = MakeCanvas(*engine, {1, 1}, 0, ScaleMode::ConstantPixelSize);
  }
  Text* MakeText(const std::string& s, float size, Vector2 pos = {160, 240}, Vector2 box = {300, 200}) {
    auto* rt = MakeRect(*engine, canvas, "Label", {{0, 0}, {0, 0}, kMid, pos, box});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text(s);
    t->fontSize(size);
    t->wrap(false);
    return t;
  }
  GameObject* canvas = nullptr;
};

}  // namespace

// "88<size=60%>88": the tagged part is drawn with glyphs 60 % as tall, on
// the same baseline.
TEST_F(TextFillTest, RichTextSizeTagDrawsSmallerGlyphs) {
  Text* t = MakeText("88<size=60%>88</size>", 100);
  const auto& quads = t->Layout({300, 200}).quads;
  ASSERT_EQ(quads.size(), 4u);
  EXPECT_FLOAT_EQ(quads[0].size, 100);
  EXPECT_FLOAT_EQ(quads[2].size, 60);

  Pixels px = Frame();
  // Columns of the two parts, from the layout (rect's left edge at 160 - 150).
  const float left = 160 - 150;
  Ink big = InkIn(px, int(left + quads[0].min.x), int(left + quads[1].max.x) - 4);
  Ink small = InkIn(px, int(left + quads[2].min.x) + 4, int(left + quads[3].max.x));
  ASSERT_GT(big.height(), 40);
  ASSERT_GT(small.height(), 10);
  EXPECT_NEAR(float(small.height()) / float(big.height()), 0.6f, 0.04f);
  EXPECT_NEAR(small.y0, big.y0, 2);  // one baseline
  EXPECT_LT(big.x1, small.x0 + 4);
}

// Distance-field glyphs: at 12 or 200 units the edge of a stem goes from
// background to ink within a couple of pixels (a scaled bitmap would blur).
TEST_F(TextFillTest, GlyphEdgesStayCrispAtAnyScale) {
  for (float size : {12.f, 200.f}) {
    SCOPED_TRACE(size);
    Text* t = MakeText("l", size, {160, 240}, {300, 300});
    t->alignment(TextAnchor::MiddleCenter);
    Pixels px = Frame();
    Ink ink = InkIn(px, 0, px.width);
    ASSERT_GE(ink.x1, ink.x0);
    const int y = (ink.y0 + ink.y1) / 2;
    // Walk into the stem from the left: count partially covered pixels.
    int partial = 0;
    for (int x = ink.x0 - 4; x <= (ink.x0 + ink.x1) / 2; ++x) {
      float v = px.At(x, y).r;
      if (v > 0.1f && v < 0.9f) ++partial;
    }
    EXPECT_LE(partial, 2);
    engine->DestroyImmediate(t->gameObject());
  }
}

TEST(TextLayoutTest, TagsLinesAndWrapping) {
  Font* font = Font::Default();
  ASSERT_NE(font, nullptr) << Font::kDefaultPath;
  TextStyle st;
  st.fontSize = 10;
  TextLayoutResult r;

  LayoutText("a<size=50%>b<size=200%>c</size>d</size>e", st, {0, 0}, r);
  ASSERT_EQ(r.quads.size(), 5u);
  const float sizes[] = {10, 5, 20, 5, 10};  // nested tags pop back in order
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(r.quads[size_t(i)].size, sizes[i]);

  LayoutText("<color=#ff0000>R</color>W", st, {0, 0}, r);
  ASSERT_EQ(r.quads.size(), 2u);
  EXPECT_TRUE(r.quads[0].tagged);
  EXPECT_EQ(r.quads[0].Tint({1, 1, 1, 0.5f}), (Color{1, 0, 0, 0.5f}));
  EXPECT_FALSE(r.quads[1].tagged);

  // Unknown or broken tags are text; richText off draws tags literally.
  LayoutText("<wave>x<size=abc>", st, {0, 0}, r);
  EXPECT_EQ(r.quads.size(), 17u);  // every character drawn
  EXPECT_EQ(StripRichText("<size=50%>Unlock at</size>\nLvl. 3"), "Unlock at\nLvl. 3");
  st.richText = false;
  LayoutText("<b>x</b>", st, {0, 0}, r);
  EXPECT_EQ(r.quads.size(), 8u);
  st.richText = true;

  LayoutText("one\ntwo", st, {0, 0}, r);
  EXPECT_EQ(r.lineCount, 2);
  st.wrap = true;
  const float word = 3 * font->GetGlyph('a').advance * 10;
  LayoutText("aaa aaa aaa", st, {word * 1.5f, 100}, r);  // room for one word a line
  EXPECT_EQ(r.lineCount, 3);
  EXPECT_EQ(r.quads.size(), 9u);  // the breaking spaces are dropped
}

// A radial fill of 0.25 from the bottom, clockwise, covers the quarter of
// the ring between six and nine o'clock, and nothing else.
TEST_F(TextFillTest, RadialFillAtAQuarterCoversAQuarterOfItsRing) {
  const Vector2 c{160, 240};
  Image* ring = MakeImage(*engine, canvas, "Ring", {{0, 0}, {0, 0}, kMid, c, {200, 200}}, {1, 0, 0});
  ring->sprite(SpriteLibrary::Find("ring"));
  ring->type(ImageType::Filled);
  ring->fillMethod(FillMethod::Radial360);
  ring->fillOrigin(0);
  ring->fillClockwise(true);
  auto redIn = [&](const Pixels& px, int qx, int qy) {
    // Quadrant qx, qy (0: below/left of the centre), leaving a band on the axes.
    int x0 = qx ? int(c.x) + 3 : int(c.x) - 110, x1 = qx ? int(c.x) + 110 : int(c.x) - 3;
    int y0 = qy ? int(c.y) + 3 : int(c.y) - 110, y1 = qy ? int(c.y) + 110 : int(c.y) - 3;
    return px.Count([](const Color& p) { return p.r > 0.5f; }, x0, y0, x1, y1);
  };
  ring->fillAmount(1);
  Pixels full = Frame();
  const int quarter = redIn(full, 0, 0);
  ASSERT_GT(quarter, 500);
  for (int q = 1; q < 4; ++q) EXPECT_NEAR(redIn(full, q & 1, q >> 1), quarter, quarter * 0.05);

  ring->fillAmount(0.25f);
  Pixels px = Frame();
  EXPECT_NEAR(redIn(px, 0, 0), quarter, quarter * 0.02);  // lower left: six to nine o'clock
  EXPECT_EQ(redIn(px, 1, 0), 0);
  EXPECT_EQ(redIn(px, 0, 1), 0);
  EXPECT_EQ(redIn(px, 1, 1), 0);

  // Counter-clockwise from the top: the upper-left quarter... of the other turn.
  ring->fillOrigin(2);
  ring->fillClockwise(false);
  px = Frame();
  EXPECT_NEAR(redIn(px, 0, 1), quarter, quarter * 0.02);
  EXPECT_EQ(redIn(px, 1, 1) + redIn(px, 0, 0) + redIn(px, 1, 0), 0);

  // Horizontal fill from the left: the left half.
  ring->fillMethod(FillMethod::Horizontal);
  ring->fillOrigin(0);
  ring->fillAmount(0.5f);
  px = Frame();
  EXPECT_NEAR(redIn(px, 0, 0) + redIn(px, 0, 1), 2 * quarter, quarter * 0.04);
  EXPECT_EQ(redIn(px, 1, 0) + redIn(px, 1, 1), 0);
}

// An outlined label has a rim of the outline colour just outside its ink and
// the text's own colour inside; without a width there is no rim.
TEST_F(TextFillTest, OutlineDrawsARimAroundTheGlyphs) {
  Text* t = MakeText("I", 120, {160, 240}, {300, 300});
  t->color({1, 1, 1, 1});
  t->outlineColor({1, 0, 0, 1});
  auto rim = [](const Pixels& px) {
    return px.Count([](const Color& p) { return p.r > 0.5f && p.g < 0.3f && p.b < 0.3f; }, 0, 0, px.width, px.height);
  };
  Pixels plain = Frame();
  EXPECT_EQ(rim(plain), 0);
  const Ink ink = InkIn(plain, 0, plain.width);
  ASSERT_GT(ink.height(), 40);

  t->outlineWidth(4);
  Pixels px = Frame();
  EXPECT_GT(rim(px), ink.height() * 4);  // both sides of the stem, at least
  const int midY = (ink.y0 + ink.y1) / 2;
  EXPECT_TRUE(Near(px.At(ink.x0 - 2, midY), {1, 0, 0}));
  EXPECT_TRUE(Near(px.At(ink.x1 + 2, midY), {1, 0, 0}));
  EXPECT_TRUE(Near(px.At((ink.x0 + ink.x1) / 2, midY), {1, 1, 1}));  // the glyph stays on top
}
