// The reward stations of the game's own village template with their advert
// buttons: each button stands over its station on screen, follows the
// camera, is interactable only while a rewarded advert is loaded, and a tap
// through the finger queue opens the station after the advert.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Instantiate.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalAdvertProvider.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "services/AdvertisementManager.h"
#include "services/AnalyticsManager.h"
#include "tests/world/world_scene.h"
#include "ui/RVObjectClass.h"
#include "ui/WorldButton.h"

using namespace mf;

namespace world_test {
namespace {

// Ad events by placement name, instead of the local log.
struct AdEvents : AnalyticsSdk {
  std::vector<std::string> placements;
  void Initialize() override {}
  void NewDesignEvent(const std::string&) override {}
  // Keeps the placement name, the last argument, and drops the rest; Count then tells how often a
  // placement was reported.
  void NewAdEvent(const std::string&, const std::string&, const std::string&, const std::string& p) override {
    placements.push_back(p);
  }
  long Count(const std::string& p) const { return std::count(placements.begin(), placements.end(), p); }
};

class RewardStationButtonTest : public WorldScene {
 protected:
  void SetUp() override {
    WorldScene::SetUp();
    // The recorder goes in before the AnalyticsManager is added, so whatever that component sends
    // from its start on reaches it.
    AnalyticsSdk::Install(&events);
    engine->CreateGameObject("Analytics")->AddComponent<AnalyticsManager>();
    GameObject* ads = engine->CreateGameObject("AdvertCanvas");
    ads->AddComponent<RectTransform>();
    provider = ads->AddComponent<LocalAdvertProvider>();
    manager = engine->CreateGameObject("Adverts")->AddComponent<AdvertisementManager>();
    cam = engine->CreateGameObject("Camera")->AddComponent<Camera>();
    cam->gameObject()->tag = "MainCamera";

    db = ContentDatabase::Load(ContentDatabase::DefaultFolder());
    GameObject* stations = Instantiate(Template("VillageStations"), level->transform());
    ASSERT_NE(stations, nullptr);
    gate = stations->transform()->Find("GateStation")->gameObject()->GetComponent<RVObjectToggle>();
    supply = stations->transform()->Find("SupplyStation")->gameObject()->GetComponent<RVObjectClass>();
    ASSERT_TRUE(gate && supply && gate->adButton && supply->adButton);
    button = gate->adButton->transform()->Find("Button")->gameObject()->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    playerObject->transform()->position({40, 0, 40});  // in no station
    Facing(gate);
  }
  // A test may end while an advert holds the game at time scale 0, which is static and would stop
  // the next one. The recorder is a member of this fixture, so it is uninstalled before it goes
  // away.
  void TearDown() override {
    Time::timeScale = 1;
    AnalyticsSdk::Install(nullptr);
    WorldScene::TearDown();
  }

  // The camera 10 m in front of a station, looking at its advert button.
  void Facing(RVObjectClass* station) {
    Vector3 at = station->adButton->transform()->position();
    cam->transform()->position(at + Vector3{0, 4, -10});
    cam->transform()->LookAt(at, {0, 1, 0});
  }
  RectTransform* Rect() const { return button->GetComponent<RectTransform>(); }
  // Asks the whole chain of parents, so it is false both when the button itself is off and when
  // the station has switched off the adButton object above it.
  bool Shown() const { return button->gameObject()->activeInHierarchy(); }
  bool Unlocked() const { return gate->unlockObj->activeSelf() && !gate->lockObj->activeSelf(); }
  // Down and up are queued in separate frames, so a tap advances the game by two steps.
  void Tap(Vector2 at) {
    auto& input = engine->GetSystem<InputSystem>();
    input.Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 0, at});
    Step();
    input.Enqueue({InputEvent::Type::FingerUp, KeyCode::None, 0, at});
    Step();
  }
  // The step limit makes an advert that never finishes fail the assertion and not hang. The advert
  // runs with the time scale at 0, so its countdown has to go on regardless of it. The last step
  // lets the closing take effect before the caller looks.
  void WatchToTheEnd() {
    for (int i = 0; i < 600 && !provider->CanClose(); ++i) Step();
    ASSERT_TRUE(provider->CanClose());
    provider->Close();
    Step();
  }

  AdEvents events;
  LocalAdvertProvider* provider = nullptr;
  AdvertisementManager* manager = nullptr;
  Camera* cam = nullptr;
  RVObjectToggle* gate = nullptr;
  RVObjectClass* supply = nullptr;
  Button* button = nullptr;
};

TEST_F(RewardStationButtonTest, TheButtonStandsOverItsStationAndHidesOffScreenOrBehindTheCamera) {
  const Vector3 anchor = gate->adButton->transform()->position();
  EXPECT_GT(anchor.y, 2) << "above the station";
  // The camera stays at (0, 4, -10) from the anchor. Looking at (0, 4, -20) turns it straight
  // back, at (20, 4, -10) along +x, at right angles to the button, and at (3.3, 0, 0) a little to
  // the right, which moves the button's point to the left of the screen. The last case proves that
  // a hidden button comes back.
  struct Case {
    const char* name;
    Vector3 lookAt;  // relative to the anchor
    bool shown;
    bool atEdge;  // the point lies within half a button of the left edge
  } cases[] = {
      {"looking at it", {0, 0, 0}, true, false},
      {"turned away: the point is behind the camera", {0, 4, -20}, false, false},
      {"turned aside: the point is off the screen's edge", {20, 4, -10}, false, false},
      {"the point just inside the left edge: the button is pushed in whole", {3.3f, 0, 0}, true, true},
      {"looking at it again", {0, 0, 0}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Facing(gate);
    cam->transform()->LookAt(anchor + c.lookAt, {0, 1, 0});
    Step();
    ASSERT_EQ(Shown(), c.shown);
    if (!c.shown) continue;
    const Vector3 p = cam->WorldToScreenPoint(anchor);
    const Vector3 pivot = Rect()->position();
    const mf::Rect r = Rect()->GetScreenRect();
    EXPECT_NEAR(pivot.y, p.y, 0.5f);
    EXPECT_NEAR(r.y, p.y, 0.5f) << "the button's bottom edge sits on the point";
    // The point is on screen but nearer to the left side than half the button's width. Say the
    // button is 200 wide and the point at x = 60: centred, its left side would be at -40, so it is
    // moved to 0 and no longer centred on the point.
    if (c.atEdge) {
      ASSERT_GT(p.x, 0);
      ASSERT_LT(p.x, r.width / 2);
      EXPECT_NEAR(r.x, 0, 0.5f);
    } else {
      EXPECT_NEAR(pivot.x, p.x, 0.5f);
    }
  }
  // A camera that moves late in the frame, as the follow camera does, created
  // after the button: the button still follows the view of this frame.
  struct Dolly : Behaviour {
    void LateUpdate() override { transform()->position(transform()->position() + Vector3{0.2f, 0, 0}); }
  };
  cam->gameObject()->AddComponent<Dolly>();
  for (int i = 0; i < 3; ++i) {
    Step();
    // The point is projected after the step, with the camera already moved, so a button placed
    // from the view before that 0.2 move would be off.
    EXPECT_NEAR(Rect()->position().x, cam->WorldToScreenPoint(anchor).x, 0.5f) << "frame " << i;
  }
}

TEST_F(RewardStationButtonTest, ATapOpensTheStationAfterTheAdvertOnceAndTheButtonGoes) {
  Step();
  ASSERT_TRUE(Shown());
  EXPECT_FALSE(manager->isRVReady);
  EXPECT_FALSE(button->interactable()) << "no rewarded advert loaded yet";
  Tap(Rect()->GetScreenRect().center());
  EXPECT_EQ(provider->Showing(), "") << "a tap on the disabled button asks for nothing";

  StepSeconds(3.1f);  // the advert loads; the manager refreshes its buttons every 3 s
  ASSERT_TRUE(manager->isRVReady);
  ASSERT_TRUE(button->interactable());
  Tap(Rect()->GetScreenRect().center());
  EXPECT_EQ(provider->Showing(), "Rewarded_Android");
  EXPECT_EQ(Time::timeScale, 0) << "the game waits for the advert";
  EXPECT_FALSE(Unlocked());
  WatchToTheEnd();

  EXPECT_TRUE(Unlocked());
  EXPECT_FALSE(gate->adButton->activeSelf()) << "an open station offers no advert";
  EXPECT_FALSE(gate->timerHolder->activeSelf());
  EXPECT_EQ(events.Count("RV_Gate"), 1);
  // One event in all, so neither the tap on the disabled button nor the closing of the advert was
  // reported as another.
  EXPECT_EQ(events.placements.size(), 1u);
  EXPECT_TRUE(supply->adButton->activeSelf()) << "the other station still offers its own";
}

TEST_F(RewardStationButtonTest, AStationOpenedByStandingInsideOrAuthoredDoneShowsNoButton) {
  Facing(supply);
  Step();
  ASSERT_TRUE(supply->adButton->activeSelf());
  playerObject->transform()->position(supply->transform()->position());
  // The extra 0.1 s carries the timer past its end despite rounding in the frame steps. No advert
  // is involved here.
  StepSeconds(supply->startOpenTimer + 0.1f);
  EXPECT_FALSE(supply->adButton->activeSelf());
  EXPECT_FALSE(supply->timerHolder->activeSelf());

  // Set before its start, as an author would.
  auto* done = Instantiate(*gate->gameObject(), level->transform())->GetComponent<RVObjectToggle>();
  done->isDone = true;
  Step();
  ASSERT_TRUE(done->adButton);
  EXPECT_NE(done->adButton.Get(), gate->adButton.Get()) << "the copy has its own button";
  // The gate it was copied from has not been opened in this test, so the hidden button is due to
  // isDone alone.
  EXPECT_FALSE(done->adButton->activeSelf());
}

}  // namespace
}  // namespace world_test
