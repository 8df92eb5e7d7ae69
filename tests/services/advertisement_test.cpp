/*
 * Drives AdvertisementManager against a local advert provider inside a real engine, frame by frame
 * at 60 per second. Run() is the clock: adverts load, end and retry as frames pass, so the waits
 * in the tests are chosen to fall on one side of a delay. Rewards are seen through a station that
 * counts them, and pausing through Time::timeScale.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/GameTypes.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalAdvertProvider.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "services/AdvertisementManager.h"
#include "ui/RVObjectClass.h"

using namespace mf;

namespace {

constexpr float kFrame = 1.f / 60;

struct CountingStation : RVObjectClass {
  int rewards = 0;
  void OnGetReward() override { ++rewards; }
};

class AdvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformTypes();
    RegisterGameTypes();
    AnalyticsService::Instance().Reset();
    GameObject* canvas = engine.CreateGameObject("AdvertCanvas");
    canvas->AddComponent<RectTransform>();
    provider = canvas->AddComponent<LocalAdvertProvider>();
    // The two delays add up to 1.5 s from start to a loaded advert, so nothing is ready after 0.1
    // s and both placements are after 2 s.
    provider->initDelay = 0.5f;
    provider->loadDelay = 1;
    manager = engine.CreateGameObject("Adverts")->AddComponent<AdvertisementManager>();
    station = engine.CreateGameObject("Station")->AddComponent<CountingStation>();
    station->objName = "Crate";
  }
  void TearDown() override {
    // timeScale is global, and a rewarded advert sets it to 0; a test that stops halfway would
    // leave later ones paused.
    Time::timeScale = 1;
    AnalyticsService::Instance().Reset();
  }
  void Run(float seconds) {
    // Rounds, since 0.1 s over a 60th of a second may come out just under 6 and truncation would
    // lose a frame.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) engine.Step(kFrame);
  }
  // Plays the shown advert to its end and closes it, as a player would.
  void WatchToTheEnd() {
    Run(provider->advertLength + 0.1f);
    ASSERT_TRUE(provider->CanClose());
    provider->Close();
  }

  Engine engine;
  LocalAdvertProvider* provider = nullptr;
  AdvertisementManager* manager = nullptr;
  CountingStation* station = nullptr;
};

TEST_F(AdvertTest, StartLoadsBothPlacementsAndShowsTheBanner) {
  EXPECT_EQ(manager->gameId, "marrowfell-local");
  Run(0.1f);
  EXPECT_FALSE(manager->isRVReady || manager->isFSReady);
  Run(2);
  EXPECT_TRUE(manager->isRVReady);
  EXPECT_TRUE(manager->isFSReady);
  EXPECT_TRUE(manager->showBanner);
  GameObject* banner = provider->transform()->Find("Banner") ? provider->transform()->Find("Banner")->gameObject() : nullptr;
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->activeSelf());
}

TEST_F(AdvertTest, ARewardGoesToTheStationThatAskedExactlyOnceEvenWhenSkipped) {
  Run(2);
  manager->ShowReward(station);
  EXPECT_EQ(Time::timeScale, 0) << "a rewarded advert pauses the game";
  EXPECT_EQ(provider->Showing(), "Rewarded_Android");
  // timeScale is 0 here, so the advert has to count real frame time; on scaled time CanSkip would
  // stay false.
  Run(provider->skipAfter + 0.1f);
  ASSERT_TRUE(provider->CanSkip());
  provider->Skip();
  EXPECT_EQ(station->rewards, 1);
  EXPECT_EQ(Time::timeScale, 1);
  EXPECT_FALSE(manager->rvObj) << "the manager forgets the station";
  // A stray completion, and a second close, pay nothing more.
  manager->OnShowComplete("Rewarded_Android", AdvertShowCompletion::Completed);
  provider->Close();
  EXPECT_EQ(station->rewards, 1);
  EXPECT_EQ(manager->modeString, "");
}

TEST_F(AdvertTest, ARequestWithNoAdvertLoadedDoesNothingAndIsReplacedByTheNext) {
  // Asked before the first load is done: no advert, no pause, and no payment when the advert for
  // "other" is watched later.
  manager->ShowReward(station);
  EXPECT_EQ(provider->Showing(), "");
  EXPECT_EQ(Time::timeScale, 1);
  Run(2);
  manager->ShowReward("other");
  EXPECT_EQ(manager->modeString, "other");
  WatchToTheEnd();
  EXPECT_EQ(station->rewards, 0) << "the earlier request was replaced";
}

TEST_F(AdvertTest, AStationDestroyedDuringItsAdvertGetsNothingAndItIsLogged) {
  Run(2);
  manager->ShowReward(station);
  // The request is still open at this point, so closing the advert has to cope with a target that
  // is gone.
  engine.DestroyImmediate(station->gameObject());
  LogCapture log;
  WatchToTheEnd();
  EXPECT_TRUE(log.Contains("reward station that asked was destroyed"));
  EXPECT_EQ(Time::timeScale, 1);
}

TEST_F(AdvertTest, InterstitialsWaitNinetySecondsAfterStartAnotherAdvertOrAReward) {
  Run(2);
  manager->ShowInterstitialAd("");
  EXPECT_EQ(provider->Showing(), "") << "too soon after start";
  // Adds the full gap to the 2 s already run, so the wait since the start is over.
  Run(AdvertisementManager::kInterstitialGap);
  manager->ShowInterstitialAd("");
  EXPECT_EQ(provider->Showing(), "Interstitial_Android");
  EXPECT_EQ(Time::timeScale, 1) << "an interstitial does not pause";
  WatchToTheEnd();
  Run(10);
  manager->ShowInterstitialAd("");
  EXPECT_EQ(provider->Showing(), "") << "a second chance within 90 s";

  Run(AdvertisementManager::kInterstitialGap);
  manager->ShowReward("completex3");
  WatchToTheEnd();
  Run(30);
  manager->ShowInterstitialAd("");
  EXPECT_EQ(provider->Showing(), "") << "within 90 s of a rewarded advert";
  // 30 s and 61 s make 91 s since the rewarded advert closed, just past the limit.
  Run(61);
  manager->ShowInterstitialAd("");
  EXPECT_EQ(provider->Showing(), "Interstitial_Android");
}

TEST_F(AdvertTest, RewardButtonsFollowTheRewardedPlacementWithinThreeSeconds) {
  GameObject* go = engine.CreateGameObject("RewardButton");
  go->AddComponent<RectTransform>();
  go->AddComponent<Image>();
  auto* button = go->AddComponent<Button>();
  go->AddComponent<RVButton>();
  EXPECT_FALSE(button->interactable());
  Run(3.1f);
  EXPECT_TRUE(button->interactable());
  manager->OnShowFailure("Rewarded_Android", "test");
  EXPECT_FALSE(manager->isRVReady) << "a show failure reloads";
  // 3.1 s covers both the 1 s reload and the button's next look at the placement.
  Run(3.1f);
  EXPECT_TRUE(button->interactable()) << "the reload came in 1 s";
  go->SetActive(false);
  EXPECT_TRUE(manager->buttons.empty());
}

TEST_F(AdvertTest, NoFillReloadsUntilAFillComes) {
  provider->noFillRate = 1;
  Run(5);
  EXPECT_FALSE(manager->isRVReady);
  EXPECT_FALSE(manager->isFSReady);
  // Nothing here asks for a load, so the manager must still be retrying by itself; 1.1 s is just
  // over loadDelay.
  provider->noFillRate = 0;
  Run(1.1f);
  EXPECT_TRUE(manager->isRVReady);
  EXPECT_TRUE(manager->isFSReady);
}

}  // namespace
