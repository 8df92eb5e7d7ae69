// Screen-edge arrows: which targets get one, where it stands, and how the
// fixed set of arrows is handed round as targets come and go.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/GameTypes.h"
#include "levels/LevelController.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "player/PlayerController.h"
#include "ui/WindowQuestPointer.h"

using namespace mf;

namespace {

constexpr float kFrame = 1.f / 60;

// Each arrow is three nested objects: the root with QuestPointer, a pivot that turns, and a head
// that sits out along the pivot's axis. The engine member owns them, so the raw pointers kept here
// are good for one test.
class QuestPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformTypes();
    RegisterGameTypes();
    Screen::width = 1080;
    Screen::height = 2340;
    // The player the arrows point from, at the origin; their start-up never runs.
    GameObject* offstage = engine.CreateGameObject("Offstage");
    offstage->SetActive(false);
    LevelController::_instance = offstage->AddComponent<LevelController>();
    LevelController::_instance->currentPlayer =
        engine.CreateGameObject("Player", offstage->transform())->AddComponent<PlayerController>();
    GameObject* camGo = engine.CreateGameObject("Camera");
    camGo->tag = "MainCamera";
    // From 20 up and 12 back, looking at the origin, +x runs to the right of the screen and +z
    // runs up it. The head sides expected in the tests below rest on this.
    camGo->transform()->position({0, 20, -12});
    camGo->transform()->LookAt(Vector3{0, 0, 0}, {0, 1, 0});
    cam = camGo->AddComponent<Camera>();

    GameObject* canvas = engine.CreateGameObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<CanvasScaler>();
    canvas->AddComponent<Canvas>();
    GameObject* window = engine.CreateGameObject("QuestPointer", canvas->transform());
    window->AddComponent<RectTransform>();
    quest = window->AddComponent<WindowQuestPointer>();
    for (int i = 0; i < 3; ++i) {
      GameObject* p = engine.CreateGameObject("Pointer" + std::to_string(i), window->transform());
      p->AddComponent<RectTransform>();
      GameObject* pivot = engine.CreateGameObject("Pivot", p->transform());
      GameObject* head = engine.CreateGameObject("Head", pivot->transform());
      auto* qp = p->AddComponent<QuestPointer>();
      qp->pointerRectTransform = pivot->AddComponent<RectTransform>();
      qp->pointerRectTransformChild = head->AddComponent<RectTransform>();
      // The position in this list decides which target an arrow gets, and its length of three is
      // what makes a fourth target wait. The root then starts hidden, with no target.
      quest->pointers.push_back(qp);
      p->SetActive(false);
    }
  }
  void TearDown() override {
    // TearDown runs before the engine member is destroyed, so the static pointer is cleared while
    // its object still exists. The screen size is static too and would otherwise carry over into
    // later tests.
    LevelController::_instance = nullptr;
    Screen::width = 540;
    Screen::height = 960;
  }

  // A target on the ground plane's level where the screen point (x, y) shows.
  Transform* TargetAt(float x, float y) {
    GameObject* go = engine.CreateGameObject("Target");
    go->transform()->position(cam->ScreenToWorldPoint({x, y, 15}));
    return go->transform();
  }
  Transform* Pile(const char* name) { return engine.CreateGameObject(name)->transform(); }
  QuestPointer& Arrow(int i) { return *quest->pointers[size_t(i)].Get(); }
  // Reads the arrow's root, which tells whether a target is assigned. Whether that target is far
  // enough out to need an arrow is told by the pivot's object instead.
  bool Shows(int i) { return Arrow(i).gameObject()->activeSelf(); }

  Engine engine;
  Camera* cam = nullptr;
  WindowQuestPointer* quest = nullptr;
};

TEST_F(QuestPointerTest, OnlyTargetsOutsideTheMarginBandGetAnArrowAndItsHeadStaysInTheBand) {
  const float r = QuestPointer::Margin();
  // 1080 / 2340 = 0.4615, times 1080 is 498.5, and a fifth of that is 99.7 pixels. The head stays
  // this far from the sides and twice as far, 199.4, from top and bottom.
  ASSERT_NEAR(r, 1080.f / 2340.f * 1080 * 0.2f, 0.01f);
  const float w = 1080, h = 2340;
  struct Case {
    const char* what;
    float x, y;
    bool arrow;
  };
  // With r = 99.7 the two cases on the left stand at x = 97.7 and 101.7, on either side of the
  // limit. The top case has y = 2242.3, past both h - r = 2240.3 and h - 2r = 2140.6.
  const Case cases[] = {
      {"the middle of the screen", w / 2, h / 2, false},
      {"just inside the band on the left", r - 2, h / 2, true},
      {"just clear of the band on the left", r + 2, h / 2, false},
      {"in the doubled band at the top (y beyond h - r)", w / 2, h - r + 2, true},
      {"beyond the right edge", w + 300, h / 2, true},
  };
  for (const Case& c : cases) {
    quest->ClearAll();
    quest->AddTartget(TargetAt(c.x, c.y));
    engine.Step(kFrame);
    RectTransform* pivot = Arrow(0).pointerRectTransform.Get();
    EXPECT_EQ(pivot->gameObject()->activeSelf(), c.arrow) << c.what;
    if (!c.arrow) continue;
    Vector3 head = Arrow(0).pointerRectTransformChild->position();
    EXPECT_GE(head.x, r - 0.5f) << c.what;
    EXPECT_LE(head.x, w - r + 0.5f) << c.what;
    EXPECT_GE(head.y, 2 * r - 0.5f) << c.what;
    EXPECT_LE(head.y, h - 2 * r + 0.5f) << c.what;
  }
}

// The player stands at the origin, so the target's own position is the direction. (40, 0, 40)
// gives 45 degrees; with the head 558 pixels out, that is about 395 to the right and 395 up from
// the centre, clear of the clamp.
TEST_F(QuestPointerTest, TheArrowTurnsFromThePlayerTowardTheTargetAndItsHeadLeansThatWay) {
  struct Case {
    const char* what;
    Vector3 target;
    float angle;
    int sideX, sideY;  // where the head sits from the screen's centre: -1, 0, 1
  };
  const Case cases[] = {
      {"far ahead", {0, 0, 60}, 90, 0, 1},
      {"far behind", {0, 0, -60}, 270, 0, -1},
      {"far to the left", {-60, 0, 0}, 180, -1, 0},
      {"ahead and to the right", {40, 0, 40}, 45, 1, 1},
  };
  for (const Case& c : cases) {
    quest->ClearAll();
    GameObject* go = engine.CreateGameObject("Target");
    go->transform()->position(c.target);
    quest->AddTartget(go->transform());
    engine.Step(kFrame);
    RectTransform* pivot = Arrow(0).pointerRectTransform.Get();
    ASSERT_TRUE(pivot->gameObject()->activeSelf()) << c.what;
    EXPECT_NEAR(pivot->transform()->localEulerAngles().z, c.angle, 0.01f) << c.what;
    Vector3 head = Arrow(0).pointerRectTransformChild->position();
    auto side = [](float d) { return d > 50 ? 1 : d < -50 ? -1 : 0; };
    EXPECT_EQ(side(head.x - 540), c.sideX) << c.what << " head at " << head.x << ", " << head.y;
    EXPECT_EQ(side(head.y - 1170), c.sideY) << c.what << " head at " << head.x << ", " << head.y;
    // Left, 540 - 558 would leave the screen: the band keeps the head r in.
    if (c.sideX < 0) {
      EXPECT_NEAR(head.x, QuestPointer::Margin(), 0.5f) << c.what;
    }
  }
}

// The head is placed with its parent's frame looked up once: it must land
// exactly where setting its local position, reading its position and setting
// the clamped one put it.
TEST_F(QuestPointerTest, TheHeadLandsExactlyWhereItsRectTransformWouldPutIt) {
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot;
    bool safeArea;
    Vector3 target;
  };
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, false, {0, 0, 60}},
      {"anchored bottom-left, pivot off-centre", {0, 0}, {0, 0}, {0.2f, 0.8f}, false, {40, 0, 40}},
      {"stretched anchors", {0.1f, 0.2f}, {0.9f, 0.6f}, {0.5f, 0}, false, {-60, 0, 0}},
      {"cut to the safe area", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, true, {0, 0, -60}},
  };
  const float w = 1080, h = 2340, r = QuestPointer::Margin();
  for (const Case& c : cases) {
    quest->ClearAll();
    RectTransform* head = Arrow(0).pointerRectTransformChild.Get();
    head->anchorMin(c.anchorMin);
    head->anchorMax(c.anchorMax);
    head->pivot(c.pivot);
    head->safeArea(c.safeArea);
    GameObject* go = engine.CreateGameObject("Target");
    go->transform()->position(c.target);
    quest->AddTartget(go->transform());
    engine.Step(kFrame);
    ASSERT_TRUE(Arrow(0).pointerRectTransform->gameObject()->activeSelf()) << c.what;
    const Vector2 placed = head->anchoredPosition();

    // Repeats the placement in separate steps: 450 + 108 = 558 out along the pivot, read back as a
    // screen position, clamped and written again. The pivot keeps the turn it got in the frame
    // above.
    head->localPosition({450 + w * 0.1f, 0, 0});
    const Vector3 at = head->position();
    // std::clamp is undefined when its low limit exceeds the high one, so the upper limits are
    // raised to at least the lower. Here x may run from 99.7 to 980.3 and y from 199.4 to 2140.6.
    head->position({std::clamp(at.x, r, std::max(r, w - r)), std::clamp(at.y, 2 * r, std::max(2 * r, h - 2 * r)), at.z});
    EXPECT_EQ(head->anchoredPosition(), placed) << c.what;
  }
}

TEST_F(QuestPointerTest, ThreeArrowsForFourPilesLeaveTheFirstAddedWaitingUntilAnotherEmpties) {
  Transform* piles[] = {Pile("A"), Pile("B"), Pile("C"), Pile("D")};
  for (Transform* p : piles) quest->AddTartget(p);
  // Most recent first: D, C, B shown; A waits.
  EXPECT_EQ(Arrow(0).targetPosition.Get(), piles[3]);
  EXPECT_EQ(Arrow(1).targetPosition.Get(), piles[2]);
  EXPECT_EQ(Arrow(2).targetPosition.Get(), piles[1]);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Shows(i));

  // The list A, B, C, D becomes A, B, D, which read from the newest end gives D, B, A: arrow 0
  // keeps its target and the other two move along by one.
  quest->RemoveTarget(piles[2]);
  EXPECT_EQ(Arrow(1).targetPosition.Get(), piles[1]);
  EXPECT_EQ(Arrow(2).targetPosition.Get(), piles[0]) << "A takes the freed arrow";

  // Only B is left, so it moves up to arrow 0, and the freed arrows hide at once, with no frame
  // stepped.
  quest->RemoveTarget(piles[3]);
  quest->RemoveTarget(piles[0]);
  EXPECT_EQ(Arrow(0).targetPosition.Get(), piles[1]);
  EXPECT_TRUE(Shows(0));
  EXPECT_FALSE(Shows(1));
  EXPECT_FALSE(Shows(2));
  EXPECT_FALSE(Arrow(2).targetPosition);
}

TEST_F(QuestPointerTest, AddingATargetTwiceOnlyReassigns) {
  Transform* a = Pile("A");
  Transform* b = Pile("B");
  quest->AddTartget(a);
  quest->AddTartget(b);
  quest->AddTartget(a);
  ASSERT_EQ(quest->target.size(), 2u);
  EXPECT_EQ(Arrow(0).targetPosition.Get(), b) << "the order stays as first added";
  EXPECT_EQ(Arrow(1).targetPosition.Get(), a);
  quest->RemoveTarget(a);
  quest->RemoveTarget(a);  // no longer there: nothing changes
  EXPECT_EQ(quest->target.size(), 1u);
}

TEST_F(QuestPointerTest, ClearedArrowsHideOnTheirNextUpdate) {
  quest->AddTartget(TargetAt(-400, 100));
  engine.Step(kFrame);
  // The target lies 400 pixels off the left side, so the arrow must show first; otherwise the
  // check after clearing would pass on an arrow that had never appeared.
  ASSERT_TRUE(Arrow(0).pointerRectTransform->gameObject()->activeSelf());
  quest->ClearAll();
  engine.Step(kFrame);
  EXPECT_FALSE(Arrow(0).pointerRectTransform->gameObject()->activeSelf());
}

// Height plays no part: (0, 5, 2) is still 90. Straight back is 270 and not -90, and a zero vector
// gives 0.
TEST(QuestPointerAngle, HeadingRunsFromXTowardZInDegrees) {
  EXPECT_FLOAT_EQ(QuestPointer::GetAngleFromVectorFloat({1, 0, 0}), 0);
  EXPECT_FLOAT_EQ(QuestPointer::GetAngleFromVectorFloat({0, 5, 2}), 90);
  EXPECT_FLOAT_EQ(QuestPointer::GetAngleFromVectorFloat({0, 0, -1}), 270);
  EXPECT_FLOAT_EQ(QuestPointer::GetAngleFromVectorFloat({0, 0, 0}), 0);
}

}  // namespace
