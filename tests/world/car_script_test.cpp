// The car: ramming, the combo and the grinder, drag steering and its limits.
#include <gtest/gtest.h>

#include "car_scene.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Graphic.h"
#include "ui/ComboTextScript.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace car_test {
namespace {

// Adds kills on demand to the car scene. Ram works only after StartCarLevel, which sets the level
// and the car it uses.
class CarTest : public CarScene {
 protected:
  // A walker beside the car, rammed through the car's trigger callback.
  EnemyScript* Ram() {
    // Close to the car, but the callback is called directly, so the kill happens inside this call
    // without a physics step. Tests set the time between kills by stepping in between.
    Vector3 at = car->carPosition->position() + Vector3{1, 0, 2};
    GameObject* z = Instantiate(Template("Walker"), at, Quaternion{1, 0, 0, 0}, level->transform());
    car->OnTriggerEnter(*z->GetComponent<Collider>());
    return z->GetComponent<EnemyScript>();
  }
  bool GrinderOn() const { return car->grinder->activeSelf(); }
  std::string Kills() const { return wm->carPanel->killTxt->text(); }
};

// Here the hit comes from real driving, not from Ram. The car covers about 10 m a second, so it
// reaches a walker 12 m ahead after some 1.2 s, within the 1.5 s run.
TEST_F(CarTest, DrivingIntoAZombieRagdollsItAndCountsTheKill) {
  StartCarLevel(2);
  StepSeconds(1);
  Vector3 ahead = car->carPosition->position() + Vector3{0, 0, 12};
  GameObject* z = Instantiate(Template("Walker"), ahead, Quaternion{1, 0, 0, 0}, level->transform());
  auto* e = z->GetComponent<EnemyScript>();
  StepSeconds(1.5f);
  EXPECT_TRUE(e->IsDead());
  EXPECT_FALSE(e->rigids[0]->isKinematic()) << "a real ragdoll";
  EXPECT_GT(glm::length(e->rigids[0]->velocity()), 3.f) << "thrown";
  EXPECT_EQ(e->transform()->parent(), nullptr) << "left behind on the road";
  EXPECT_EQ(level->enemyDieCount, 1);
  EXPECT_EQ(Kills(), "1");
  EXPECT_EQ(car->combo, 1);
}

TEST_F(CarTest, TheTenthKillStartsTheGrinderAndALaterOneDoesNotRestartIt) {
  StartCarLevel(4);
  for (int i = 1; i <= 9; ++i) {
    Ram();
    Step(5);  // 0.1 s apart: one combo
  }
  EXPECT_EQ(car->combo, 9);
  EXPECT_FALSE(GrinderOn());
  Ram();
  EXPECT_TRUE(GrinderOn());
  EXPECT_FLOAT_EQ(car->grinderTimer, 10);
  // Half a second keeps the combo alive and takes the timer from 10 to 9.5, so a restart by the
  // eleventh kill would show as 10.
  StepSeconds(0.5f);
  Ram();
  EXPECT_EQ(car->combo, 11);
  EXPECT_NEAR(car->grinderTimer, 9.5f, 0.03f) << "a running grinder is not restarted";
  EXPECT_NEAR(wm->carPanel->furyBar->fillAmount(), car->grinderTimer / 10, 0.01f);

  // Keep the combo alive until the grinder runs out: the next kill restarts it.
  while (GrinderOn()) {
    // 25 steps are 0.5 s, within the one second a combo lasts. The grinder is checked again before
    // ramming, since a kill just after it ran out would restart it and the loop would never end.
    Step(25);
    if (GrinderOn()) Ram();
  }
  // The combo is well past ten by now, so the restart below shows that a kill starts an idle
  // grinder at any combo from ten up, not only on the tenth.
  EXPECT_GE(car->combo, 10);
  EXPECT_EQ(car->grinderTimer, 0);
  Ram();
  EXPECT_TRUE(GrinderOn());
  EXPECT_FLOAT_EQ(car->grinderTimer, 10);
}

TEST_F(CarTest, TheComboEndsAfterASecondWithoutAKill) {
  StartCarLevel(4);
  Ram();
  EXPECT_FALSE(wm->carPanel->comboTxt->pos->gameObject()->activeSelf()) << "a single kill shows no combo";
  Ram();
  EXPECT_TRUE(wm->carPanel->comboTxt->pos->gameObject()->activeSelf());
  EXPECT_EQ(wm->carPanel->comboTxt->comboTxt->text(), "x2");
  Step();
  EXPECT_FLOAT_EQ(wm->carPanel->furyBar->fillAmount(), 1) << "full from the first kill";
  // With the step above this makes 0.9 s since the last kill, and the combo still stands. The next
  // 0.2 s brings it to 1.1 s, past the limit.
  StepSeconds(0.88f);
  EXPECT_EQ(car->combo, 2);
  StepSeconds(0.2f);
  EXPECT_EQ(car->combo, 0);
  StepSeconds(0.3f);
  EXPECT_FALSE(wm->carPanel->comboTxt->pos->gameObject()->activeSelf()) << "faded out";
  EXPECT_FLOAT_EQ(wm->carPanel->furyBar->fillAmount(), 0);
}

TEST_F(CarTest, KillsAfterTheTimeOutKillButCountNothingForTheCombo) {
  StartCarLevel(2);
  Ram();
  StepSeconds(20);
  ASSERT_EQ(level->fuelAmount, 0);
  // The car must still be rolling to the roadside, otherwise this would test a ram by a parked
  // car.
  ASSERT_GT(car->maxSpeed, 0);
  // Read after the time-out, so the checks below see only what the late kill changes.
  const int combo = car->combo;
  const std::string shown = Kills();
  const int kills = GameMaster::currentKill;  // the completion cleared it
  EnemyScript* late = Ram();
  EXPECT_TRUE(late->IsDead());
  EXPECT_EQ(car->combo, combo);
  EXPECT_EQ(Kills(), shown) << "the label is not refreshed";
  EXPECT_EQ(GameMaster::currentKill, kills + 1) << "the kill itself counts";
}

TEST_F(CarTest, ADragOfHeightOverWidthTimesPixelAmountSpansTheLateralHalfRange) {
  // Set before the level starts, so the car never sees the default size; the scene's TearDown puts
  // that back.
  Screen::width = 1080;
  Screen::height = 1920;
  StartCarLevel(4);
  ASSERT_FLOAT_EQ(car->pixelAmount, 200);
  const float full = 1920.f / 1080.f * 200;  // about 356 pixels
  Finger(InputEvent::Type::FingerDown, 300);
  Step();
  // 1920 / 1080 * 200 is about 355.6 pixels for the whole 10 units, so this drag of about 178
  // moves the target by 5. A drag to the right lowers z.
  Finger(InputEvent::Type::FingerMove, 300 + full / 2);
  Step();
  EXPECT_NEAR(car->posToGo.z, -5, 1e-3) << "half the drag, half the range";
  Finger(InputEvent::Type::FingerMove, 300 + full);
  Step();
  EXPECT_NEAR(car->posToGo.z, -10, 1e-3);

  // Beyond the limit the target stops there; the steering value is not limited.
  Finger(InputEvent::Type::FingerMove, 300 + 3 * full);
  Step();
  EXPECT_FLOAT_EQ(car->posToGo.z, -10);
  EXPECT_GT(car->tmpSteering, 1);
  // Local angles read back between 0 and 360, so a turn of -30 would come out as 330. DeltaAngle
  // turns it into a signed angle, needed as the steering wheel turns the negative way.
  EXPECT_NEAR(math::DeltaAngle(0, car->frontTiers[0]->localEulerAngles().y), car->maxSteering, 1e-3);
  EXPECT_NEAR(math::DeltaAngle(0, car->steeringWheel->localEulerAngles().z), -car->maxSteeringWheel, 1e-3);

  // Back to the left past the other limit.
  Finger(InputEvent::Type::FingerMove, 300 - 2 * full);
  Step();
  EXPECT_FLOAT_EQ(car->posToGo.z, 10);
  Finger(InputEvent::Type::FingerUp, 300 - 2 * full);
  StepSeconds(3);
  EXPECT_NEAR(car->carPosition->localPosition().z, 10, 0.01f) << "the body follows the target";
  EXPECT_NEAR(car->tmpSteering, 0, 1e-3) << "the steering decays";
}

TEST_F(CarTest, AGrinderPickUpStartsTheGrinderAndIsGone) {
  StartCarLevel(4);
  GameObject* pickUp = Instantiate(Template("RoadTileGrinder"), level->transform());
  pickUp->transform()->localPosition(car->transform()->localPosition() + Vector3{0, 0, 12});
  Ref<GameObject> grinderPickUp = pickUp->transform()->Find("Grinder")->gameObject();
  grinderPickUp->transform()->localPosition({0, 0, 0});  // on the car's lane
  // Long enough to cover the 12 m at about 10 m a second.
  StepSeconds(1.5f);
  EXPECT_FALSE(grinderPickUp);
  EXPECT_TRUE(GrinderOn());
  // The timer starts at 10, so even a pick-up on the very first step would leave about 8.5 after
  // 1.5 s.
  EXPECT_GT(car->grinderTimer, 8.5f);
}

}  // namespace
}  // namespace car_test
