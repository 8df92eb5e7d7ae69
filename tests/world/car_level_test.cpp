// The car level: driving time, completion and pulling over, the road parts
// and their zombies, a level without road parts.
#include <gtest/gtest.h>

#include "car_scene.h"
#include "platform/core/Log.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/Graphic.h"
#include "world/EnemyScript.h"
#include "world/RoadPartScript.h"

using namespace mf;

namespace car_test {
namespace {

using CarLevelTest = CarScene;

// Counts direct children only, so a zombie that has been rammed and taken off its part no longer
// counts.
int Zombies(GameObject* part) {
  int n = 0;
  for (Transform* c : part->transform()->children())
    if (c->gameObject()->GetComponent<EnemyScript>()) ++n;
  return n;
}

// Level 2 drives for 20 s and the other levels tried for 30 s. At half time the bar must stand at
// half: for level 2 that is 499 steps of 0.02 s plus the one StartCarLevel has already run, 10 s
// in all.
TEST_F(CarLevelTest, DrivingTimeFollowsTheLevelAndTheBarFallsLinearly) {
  const struct {
    int levelNumber;
    float seconds;
  } cases[] = {{2, 20}, {4, 30}, {6, 30}, {8, 30}, {12, 30}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.levelNumber);
    StartCarLevel(c.levelNumber);
    EXPECT_FLOAT_EQ(level->maxFuelAmount, c.seconds);
    EXPECT_GT(wm->carPanel->gameObject()->activeSelf(), 0) << "the car panel is shown";
    EXPECT_EQ(lc->currentLevel.Get(), level);
    StepSeconds(c.seconds / 2 - Time::fixedDeltaTime);  // the start frame counted one step
    EXPECT_NEAR(wm->carPanel->bar->fillAmount(), 0.5f, 0.01f);
    EXPECT_NEAR(level->fuelAmount, c.seconds / 2, 0.03f);
    // The old level goes, and one step runs, before the next case spawns its own under the same
    // controller.
    Destroy(level->gameObject());
    Step();
  }
}

// The level number in the record counts completions: it goes from 2 to 3 at the time-out, and a
// second completion would move it on again. The start step and 19.9 s make 19.92 s, just short of
// the 20 s limit, and the next 0.2 s crosses it.
TEST_F(CarLevelTest, TimeOutCompletesOnceThenTheCarPullsOverAndStops) {
  StartCarLevel(2);
  StepSeconds(19.9f);
  EXPECT_EQ(GameMaster::level, 2);
  EXPECT_GT(level->fuelAmount, 0);
  StepSeconds(0.2f);
  EXPECT_EQ(level->fuelAmount, 0);
  EXPECT_EQ(GameMaster::level, 3) << "completed at the time-out";
  EXPECT_FALSE(game->playerCanMove);

  // Pulling over: 2 / 0.5 = 4 s to a standstill, drifting to the roadside.
  StepSeconds(4.1f);
  EXPECT_LE(car->maxSpeed, 0);
  EXPECT_LT(car->posToGo.z, -8);
  EXPECT_GT(car->posToGo.x, 3);
  // Both are compared exactly later. The car's own transform carries the travel along the road and
  // carPosition the sideways shift, so a drag that still worked would show in the second.
  const Vector3 stopped = car->transform()->localPosition();
  const Vector3 body = car->carPosition->localPosition();
  // Stopped: no motion, and drags do nothing.
  Finger(InputEvent::Type::FingerDown, 100);
  Step();
  Finger(InputEvent::Type::FingerMove, 900);
  StepSeconds(3);
  EXPECT_EQ(car->transform()->localPosition(), stopped);
  EXPECT_EQ(car->carPosition->localPosition(), body);
  EXPECT_EQ(GameMaster::level, 3) << "completed once only";
}

TEST_F(CarLevelTest, TheRoadKeepsFourPartsAndTheFirstTwoHaveNoZombies) {
  StartCarLevel(4);
  EXPECT_EQ(level->road.size(), 3u) << "two bare parts at the start, then one part per frame";
  Step();
  ASSERT_EQ(level->road.size(), 4u);
  // Held as Ref, not as plain pointers, so that they read as empty once the road has destroyed the
  // parts.
  Ref<GameObject> first = level->road[0], second = level->road[1];
  EXPECT_EQ(Zombies(first.Get()), 0);
  EXPECT_EQ(Zombies(second.Get()), 0);
  EXPECT_EQ(Zombies(level->road[2].Get()), RoadPartScript::kZombies);
  EXPECT_EQ(Zombies(level->road[3].Get()), RoadPartScript::kZombies);
  for (int i = 0; i < 4; ++i)
    EXPECT_FLOAT_EQ(level->road[size_t(i)]->transform()->localPosition().z, 40.f * float(i));

  // Each part is walkable once its frame ends.
  Step();
  for (auto& part : level->road) EXPECT_TRUE(part->GetComponent<NavMeshSurface>()->HasNavMesh());

  // The largest size seen after any step; it must come out at exactly four, so the road never
  // grows past that while parts are swapped.
  size_t most = 0;
  for (int frame = 0; frame < 1000; ++frame) {  // 20 s: about 200 m
    Step();
    most = std::max(most, level->road.size());
    // Parts stand 40 apart, so 20 is half a part: with the car at 70 the oldest part may be at 80,
    // but not at 120.
    const float carZ = car->transform()->localPosition().z;
    // The car stands on the oldest part's successor or the oldest part itself.
    EXPECT_LE(level->road.front()->transform()->localPosition().z, carZ + 20) << frame;
  }
  EXPECT_EQ(most, 4u);
  EXPECT_FALSE(first) << "the oldest part is destroyed with everything on it";
  EXPECT_FALSE(second);
  // About 200 m over 40 m parts is some five parts passed, hence a lower bound and not an exact
  // index.
  EXPECT_GE(level->currentIndex, 8);
  // Rammed zombies leave their part: count what each part placed.
  for (auto& part : level->road)
    EXPECT_EQ(part->GetComponent<RoadPartScript>()->enemies.size(), size_t(RoadPartScript::kZombies));
}

TEST_F(CarLevelTest, RoadZombiesSetOffAcrossTheRoadAfterTwoSeconds) {
  StartCarLevel(4);
  auto* part = level->road[2]->GetComponent<RoadPartScript>();
  ASSERT_EQ(part->enemies.size(), size_t(RoadPartScript::kZombies));
  // 99 steps, just short of two seconds. The two steps further down cross the mark, which pins the
  // wait to within a few frames.
  StepSeconds(1.98f);
  std::vector<float> xs;
  for (auto& e : part->enemies) {
    EXPECT_FALSE(e->inRoad);
    xs.push_back(e->transform()->position().x);
  }
  StepSeconds(0.04f);
  for (size_t i = 0; i < xs.size(); ++i) {
    EnemyScript* e = part->enemies[i].Get();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->inRoad);
    // Toward the other side of the road.
    const float x = xs[i];
    // A zombie at x = -4 must head for a point beyond -1, and one at x = 4 for a point below 1.
    // One at exactly 0 counts as being on the negative side.
    const float to = e->agent->destination().x;
    EXPECT_GT(std::abs(to - x), 3.f);
    EXPECT_EQ(to > x, x <= 0);
  }
}

// Spawned by hand because StartCarLevel runs the first step itself, and the templates must be
// cleared before that step.
TEST_F(CarLevelTest, ALevelWithoutRoadPartsSaysSoAndStillCompletes) {
  GameMaster::level = 2;
  GameObject* go = Instantiate(Template("CarLevel"), lc->transform());
  level = go->GetComponent<CarLevelScript>();
  level->prefabs.clear();
  StepSeconds(20.1f);
  EXPECT_TRUE(level->road.empty());
  EXPECT_EQ(GameMaster::level, 3);
  // Counts matching lines, so a message repeated on every frame would fail as surely as a missing
  // one.
  int said = 0;
  for (auto& line : log.Lines()) said += line.find("no road-part templates") != std::string::npos;
  EXPECT_EQ(said, 1) << log.Text();
}

}  // namespace
}  // namespace car_test
