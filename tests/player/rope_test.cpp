// Rope crossings and jump-off points on the game's own character and the
// crossings template.
#include <gtest/gtest.h>

#include "platform/anim/Animation.h"
#include "platform/nav/Navigation.h"
#include "platform/render/Renderer.h"
#include "player/JumpOff.h"
#include "player/RopeJumpScript.h"
#include "player/RopeScript.h"
#include "player_world.h"

using namespace mf;

namespace player_test {
namespace {

class RopeTest : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    crossings = Instantiate(Template("Crossings"));
    rope = crossings->transform()->Find("Rope")->gameObject()->GetComponent<RopeJumpScript>();
    jump = crossings->transform()->Find("JumpOff")->gameObject()->GetComponent<JumpOff>();
    player->transform()->position({0, 0, -4});
    Step();
  }
  // The character walks (is put) into a volume.
  void WalkInto(Component* volume) {
    player->transform()->position(volume->transform()->position());
    Step();
  }
  void WalkOut() {
    player->transform()->position({-6, 0, -6});
    Step(2);
  }
  Vector3 At() const { return player->transform()->position(); }
  bool CanMove() const { return gc->playerCanMove; }
  std::string State() const { return player->touchMgmt->anim->CurrentState(0); }

  GameObject* crossings = nullptr;
  RopeJumpScript* rope = nullptr;
  JumpOff* jump = nullptr;
};

float Distance(const Vector3& a, const Vector3& b) { return glm::distance(a, b); }

TEST_F(RopeTest, TheRopeCarriesTheCharacterHangingAcrossAndSetsItDownOnTheFarFloor) {
  EnemyScript* near = Zombie("Near", {1.5f, 0, -3});
  Step(2);
  ASSERT_EQ(TargetName(), "Near") << "a zombie in reach before the crossing";

  WalkInto(rope);
  EXPECT_FALSE(CanMove());
  EXPECT_EQ(TargetName(), "none") << "the zombies in reach are dropped";
  EXPECT_TRUE(player->enemies.empty());
  EXPECT_FALSE(player->GetComponent<NavMeshAgent>()->enabled());
  EXPECT_EQ(State(), "ropeon");

  const Vector3 hang{0, RopeJumpScript::kHang, 0};
  Run(0.72f);
  EXPECT_LT(Distance(At(), rope->startPos->position() - hang), 0.05f) << "hanging under the start";
  Run(1.0f);
  EXPECT_GT(At().z, rope->startPos->position().z + 2) << "on the way";
  EXPECT_NEAR(At().y, rope->startPos->position().y - RopeJumpScript::kHang, 0.3f);
  Run(0.98f);
  EXPECT_LT(Distance(At(), rope->endPos->position() - hang), 0.05f) << "hanging under the far end";
  EXPECT_FALSE(CanMove());
  Run(0.42f);
  EXPECT_LT(Distance(At(), rope->endFloorPos->position()), 0.02f);
  EXPECT_TRUE(CanMove()) << "control is back after about 3.1 s";
  EXPECT_TRUE(player->GetComponent<NavMeshAgent>()->enabled());
  EXPECT_NE(State(), "ropeon");
  (void)near;
}

TEST_F(RopeTest, TheRopeIsDrawnOnceThroughItsPoints) {
  auto* drawn = crossings->transform()->Find("Rope/Line")->gameObject()->GetComponent<RopeScript>();
  ASSERT_EQ(drawn->line->positionCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(drawn->line->GetPosition(i), drawn->points[size_t(i)]->position());
  const Vector3 first = drawn->line->GetPosition(0);
  drawn->points[0]->position(first + Vector3{0, 5, 0});
  Step();
  EXPECT_EQ(drawn->line->GetPosition(0), first) << "later movement is not followed";
}

TEST_F(RopeTest, ARopeWithOnePointSaysSoAndDrawsNothingToFollow) {
  GameObject* go = engine->CreateGameObject("ShortRope");
  go->SetActive(false);
  auto* line = go->AddComponent<LineRenderer>();
  auto* r = go->AddComponent<RopeScript>();
  r->line = line;
  r->points = {crossings->transform()};
  go->SetActive(true);
  quiet.Clear();
  Step();
  EXPECT_EQ(line->positionCount(), 1);
  EXPECT_TRUE(quiet.Contains("a rope needs two")) << quiet.Text();
}

TEST_F(RopeTest, AJumpWithHeightTwoRisesOneMetreAtItsMiddle) {
  ASSERT_FLOAT_EQ(jump->jumpHeight, 2);
  const Vector3 from = jump->transform()->position();
  const Vector3 to = jump->endPos->position();
  WalkInto(jump);
  EXPECT_FALSE(CanMove());
  float highest = 0;
  Vector3 atTop{};
  for (int i = 0; i < 40; ++i) {
    Step();
    if (At().y > highest) highest = At().y, atTop = At();
  }
  EXPECT_NEAR(highest, 1, 0.03f);
  EXPECT_NEAR(glm::distance(Vector3(atTop.x, 0, atTop.z), (from + to) * 0.5f), 0, 0.15f) << "the top is midway";
  EXPECT_LT(Distance(At(), to), 0.02f);
  EXPECT_TRUE(CanMove());
}

// A panel or a tour holds the player: walking in then does nothing, not even
// once control returns while still inside; the next entry counts.
TEST_F(RopeTest, AVolumeEnteredWhileThePlayerCannotMoveWaitsForTheNextEntry) {
  struct Case {
    const char* name;
    Component* volume;
  } cases[] = {{"rope", rope}, {"jump-off", jump}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WalkOut();
    gc->playerCanMove = false;
    WalkInto(c.volume);
    const Vector3 entered = At();
    gc->playerCanMove = true;
    Run(1);
    EXPECT_EQ(At(), entered);
    EXPECT_TRUE(CanMove());

    WalkOut();
    WalkInto(c.volume);
    EXPECT_FALSE(CanMove()) << "the next entry starts it";
    Run(3.5f);
    EXPECT_TRUE(CanMove());
  }
}

}  // namespace
}  // namespace player_test
