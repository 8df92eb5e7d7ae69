/*
 * Drives two kinds of reward: a trigger station that opens after thirty seconds of standing in it
 * or at once after an advert, and power-ups that take effect on touch or through a panel that
 * offers them free or for an advert. The power-up fixture extends the station one, so both use the
 * same advert provider and manager. An advert needs a fixed order: about three seconds to load, a
 * request from the station or panel, steps until the provider can be closed, then Close. Time
 * scale and the analytics service outlive a test, so they are put back after it.
 */
#include <gtest/gtest.h>

#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalAdvertProvider.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "services/AdvertisementManager.h"
#include "tests/world/world_scene.h"
#include "ui/PowerUpObject.h"
#include "ui/PowerUpPanel.h"
#include "ui/RVObjectClass.h"
#include "ui/WindowManager.h"

using namespace mf;

namespace world_test {
namespace {

// A village with a reward station at (5, 0, 5) and the advert services.
class RewardsTest : public WorldScene {
 protected:
  void SetUp() override {
    WorldScene::SetUp();
    AnalyticsService::Instance().Reset();
    GameObject* ads = engine->CreateGameObject("AdvertCanvas");
    ads->AddComponent<RectTransform>();
    provider = ads->AddComponent<LocalAdvertProvider>();
    manager = engine->CreateGameObject("Adverts")->AddComponent<AdvertisementManager>();

    GameObject* go = engine->CreateGameObject("Station", level->transform());
    // The station stays off until its fields are filled in, so its start-up does not run with
    // empty references.
    go->SetActive(false);
    go->transform()->position(kAt);
    auto* box = go->AddComponent<BoxCollider>();
    box->isTrigger = true;
    // Centred on (5, 0, 5), the trigger spans 4 to 6 in x and z; Away puts the player far outside
    // it.
    box->size = {2, 2, 2};
    station = go->AddComponent<RVObjectToggle>();
    station->objName = "Gate";
    station->timerHolder = engine->CreateGameObject("Timer", go->transform());
    station->mat = engine->CreateGameObject("Ring", go->transform())->AddComponent<MeshRenderer>();
    station->lockObj = engine->CreateGameObject("Locked", go->transform());
    station->unlockObj = engine->CreateGameObject("Unlocked", go->transform());
    station->unlockObj->SetActive(false);
    go->SetActive(true);
    Away();
  }
  void TearDown() override {
    Time::timeScale = 1;
    AnalyticsService::Instance().Reset();
    WorldScene::TearDown();
  }
  void Inside() { playerObject->transform()->position(kAt); }
  void Away() { playerObject->transform()->position({40, 0, 40}); }
  bool Unlocked() const { return station->unlockObj->activeSelf() && !station->lockObj->activeSelf(); }

  static constexpr Vector3 kAt{5, 0, 5};
  LocalAdvertProvider* provider = nullptr;
  AdvertisementManager* manager = nullptr;
  RVObjectToggle* station = nullptr;
};

TEST_F(RewardsTest, ATimerStationOpensAfterThirtySecondsAcrossVisitsCallingZombiesAtFifteenAndThirty) {
  Inside();
  StepSeconds(10);
  Away();
  StepSeconds(20);
  // openTimer counts down from 30: ten seconds inside leave 20, and the twenty seconds away take
  // nothing off.
  EXPECT_NEAR(station->openTimer, 20, 0.05f) << "the timers wait while the player is away";
  EXPECT_TRUE(level->called.empty());
  Inside();
  StepSeconds(5.1f);
  ASSERT_EQ(level->called.size(), 1u) << "at 15 s of standing";
  EXPECT_EQ(level->called[0], kAt);
  // 5.1 s more makes 15.1 of 30, a fill of 0.503. The next steps reach 29.9, still shut, and then
  // 30.1, open.
  EXPECT_NEAR(station->mat->material()->GetFloat("_Fillpercentage"), 0.5f, 0.01f);
  StepSeconds(14.8f);
  EXPECT_FALSE(Unlocked());
  StepSeconds(0.2f);
  EXPECT_TRUE(Unlocked());
  EXPECT_EQ(level->called.size(), 2u) << "again at 30 s, as it opens";
  EXPECT_FALSE(station->timerHolder->activeSelf());
}

TEST_F(RewardsTest, AnAdvertOpensTheStationAtOnce) {
  StepSeconds(3);
  ASSERT_TRUE(manager->isRVReady);
  station->OnTapReward();
  EXPECT_EQ(provider->Showing(), "Rewarded_Android");
  for (int i = 0; i < 400 && !provider->CanClose(); ++i) Step();
  // Close hands out the reward before it returns, so the checks follow without another step. The
  // player is still away: an advert does not ask for standing inside.
  provider->Close();
  EXPECT_TRUE(Unlocked());
  EXPECT_FALSE(manager->rvObj);
}

// The power-up panel on a bare window manager.
class PowerUpTest : public RewardsTest {
 protected:
  void SetUp() override {
    RewardsTest::SetUp();
    GameObject* canvas = engine->CreateGameObject("Canvas");
    canvas->AddComponent<RectTransform>();
    wm = canvas->AddComponent<WindowManager>();
    GameObject* p = engine->CreateGameObject("PowerUpPanel", canvas->transform());
    p->SetActive(false);
    p->AddComponent<RectTransform>()->anchoredPosition({0, WindowManager::kHiddenY});
    panel = p->AddComponent<PowerUpPanel>();
    auto label = [&](const char* name) {
      GameObject* go = engine->CreateGameObject(name, p->transform());
      go->AddComponent<RectTransform>();
      return go->AddComponent<Text>();
    };
    panel->btnTxt = label("Take");
    panel->titleTxt = label("Title");
    panel->descTxt = label("Desc");
    panel->ad = engine->CreateGameObject("Ad", p->transform());
    panel->free = engine->CreateGameObject("Free", p->transform());
    wm->powerUpPanel = panel;
  }
  PowerUpObject* PowerUp(PowerUpModel model, bool showRV, Vector3 at) {
    GameObject* go = engine->CreateGameObject("PowerUp", level->transform());
    // Model, advert flag and texts have to be set before the object starts, so it is switched on
    // last.
    go->SetActive(false);
    go->transform()->position(at);
    auto* s = go->AddComponent<SphereCollider>();
    s->isTrigger = true;
    s->radius(1);
    auto* p = go->AddComponent<PowerUpObject>();
    p->model = model;
    p->showRV = showRV;
    p->title = "Minigun";
    p->desc = "Fires without pause";
    go->SetActive(true);
    return p;
  }
  WindowManager* wm = nullptr;
  PowerUpPanel* panel = nullptr;
};

TEST_F(PowerUpTest, TheFirstMinigunIsFreeAndTheSecondAsksForAnAdvert) {
  StepSeconds(3);
  // A Ref turns false once its object is destroyed, which is how the test sees that the power-up
  // was used up. The step after ShowReward gives the destruction time to happen.
  Ref<PowerUpObject> first = PowerUp(PowerUpModel::miniGun, true, {-5, 0, 5});
  playerObject->transform()->position({-5, 0, 5});
  StepSeconds(0.5f);
  ASSERT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_EQ(panel->btnTxt->text(), "FREE");
  EXPECT_EQ(panel->titleTxt->text(), "Minigun");
  EXPECT_TRUE(panel->free->activeSelf());
  EXPECT_FALSE(panel->ad->activeSelf());
  panel->ShowReward();
  EXPECT_EQ(provider->Showing(), "") << "no advert for the first";
  EXPECT_EQ(GameMaster::minigunCount, 1);
  EXPECT_TRUE(lc->onMiniGun);
  Step();
  EXPECT_FALSE(first);

  // The first minigun is still running, so its flag is cleared by hand. The player also leaves the
  // spot, so that the second power-up gets a fresh touch.
  lc->onMiniGun = false;
  Away();
  StepSeconds(1);
  Ref<PowerUpObject> second = PowerUp(PowerUpModel::miniGun, true, {-5, 0, 5});
  playerObject->transform()->position({-5, 0, 5});
  StepSeconds(0.5f);
  ASSERT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_EQ(panel->btnTxt->text(), "FREE") << "the caption never changes";
  // One minigun has been taken by now, so the offer switches from the free mark to the advert
  // mark.
  EXPECT_TRUE(panel->ad->activeSelf());
  EXPECT_FALSE(panel->free->activeSelf());
  panel->ShowReward();
  EXPECT_EQ(provider->Showing(), "Rewarded_Android");
  EXPECT_TRUE(second) << "it waits for the advert";
  for (int i = 0; i < 400 && !provider->CanClose(); ++i) Step();
  provider->Close();
  EXPECT_EQ(GameMaster::minigunCount, 2);
  EXPECT_TRUE(lc->onMiniGun);
}

TEST_F(PowerUpTest, APowerUpWithoutAdvertTakesEffectOnTouchWithoutThePanel) {
  // With showRV off, the touch itself applies the effect and uses up the object.
  Ref<PowerUpObject> p = PowerUp(PowerUpModel::firerate, false, {-5, 0, 5});
  playerObject->transform()->position({-5, 0, 5});
  StepSeconds(0.2f);
  EXPECT_FALSE(p);
  EXPECT_TRUE(lc->onFireRate);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_EQ(provider->Showing(), "");
}

}  // namespace
}  // namespace world_test
