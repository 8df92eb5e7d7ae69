#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/input/Input.h"
#include "tests/ui/ui_scene.h"

using namespace mf;
using namespace mf::test;

namespace {

using WindowManagerTest = UiScene;

struct PanelCase {
  const char* name;
  void (*show)(WindowManager&);
  void (*close)(WindowManager&);
  Behaviour* (*panel)(UiScene&);
  bool returnsCamera;  // DefaultFollow on close
  bool givesControls;  // playerCanMove on close
  bool showsHolders;   // the gun holders are refreshed on close
};

const PanelCase kPanels[] = {
    {"gun upgrade", [](WindowManager& w) { w.ShowGunUpgradePanel(); },
     [](WindowManager& w) { w.CloseGunUpgradePanel(); }, [](UiScene& s) -> Behaviour* { return s.gunUpgrade; }, true,
     false, true},
    {"health", [](WindowManager& w) { w.ShowHealthPanel(); }, [](WindowManager& w) { w.CloseHealthPanel(); },
     [](UiScene& s) -> Behaviour* { return s.health; }, true, false, true},
    {"armory", [](WindowManager& w) { w.ShowArmoryPanel(); }, [](WindowManager& w) { w.CloseArmoryPanel(); },
     [](UiScene& s) -> Behaviour* { return s.armory; }, true, true, true},
    {"power-up", [](WindowManager& w) { w.ShowPowerUp(nullptr); }, [](WindowManager& w) { w.ClosePowerUp(); },
     [](UiScene& s) -> Behaviour* { return s.powerUp; }, false, false, false},
    {"level complete", [](WindowManager& w) { w.ShowLevelCompletePanel(); },
     [](WindowManager& w) { w.CloseLevelCompletePanel(); }, [](UiScene& s) -> Behaviour* { return s.complete; },
     false, false, true},
};

void ExpectAt(Behaviour* panel, Vector2 where) {
  Vector2 p = UiScene::Pos(panel);
  EXPECT_NEAR(p.x, where.x, 1e-3);
  EXPECT_NEAR(p.y, where.y, 1e-3);
}

}  // namespace

// Every panel rests after 0.25 s of sliding in (higher on tall screens) and is
// hidden and inactive after 0.2 s of sliding out, not earlier.
TEST_F(WindowManagerTest, PanelsSlideInAndOutOnTime) {
  for (bool isX : {false, true}) {
    cam->isX = isX;
    const Vector2 rest = isX ? Vector2(0, 70) : Vector2(0, 0);
    for (const PanelCase& c : kPanels) {
      SCOPED_TRACE(std::string(c.name) + (isX ? " on a tall screen" : ""));
      Behaviour* panel = c.panel(*this);
      c.show(*wm);
      EXPECT_TRUE(panel->gameObject()->activeSelf());
      ExpectAt(panel, {0, WindowManager::kHiddenY});
      Run(0.2f);
      EXPECT_LT(Pos(panel).y, rest.y - 1);
      EXPECT_GT(Pos(panel).y, WindowManager::kHiddenY);
      Run(0.05f);
      ExpectAt(panel, rest);

      c.close(*wm);
      Run(0.15f);
      EXPECT_TRUE(panel->gameObject()->activeSelf());
      EXPECT_GT(Pos(panel).y, WindowManager::kHiddenY + 1);
      Run(0.05f);
      ExpectAt(panel, {0, WindowManager::kHiddenY});
      EXPECT_FALSE(panel->gameObject()->activeSelf());
    }
  }
}

TEST_F(WindowManagerTest, InterruptedSlidesTakeOverFromEachOther) {
  // A close right after a show slides down from where the panel got to.
  wm->ShowHealthPanel();
  Run(0.1f);
  const float reached = Pos(health).y;
  ASSERT_GT(reached, WindowManager::kHiddenY + 100);
  wm->CloseHealthPanel();
  Run(kFrame);
  EXPECT_LE(Pos(health).y, reached);
  EXPECT_GT(Pos(health).y, reached - 50);
  Run(0.2f);
  ExpectAt(health, {0, WindowManager::kHiddenY});
  EXPECT_FALSE(health->gameObject()->activeSelf());

  // Closed and reopened within 0.2 s: the pending deactivation never runs,
  // and the show starts again from below.
  wm->ShowHealthPanel();
  Run(0.25f);
  wm->CloseHealthPanel();
  Run(0.1f);
  wm->ShowHealthPanel();
  ExpectAt(health, {0, WindowManager::kHiddenY});
  Run(0.5f);
  EXPECT_TRUE(health->gameObject()->activeSelf());
  ExpectAt(health, {0, 0});
}

// Shows hide the holders (except the power-up's); closes show them again only
// with two guns in hand (the power-up's close leaves them as they are).
TEST_F(WindowManagerTest, GunHoldersFollowTheGunsInHand) {
  SetGuns(0, -1);
  Run(kFrame);  // scene start
  EXPECT_FALSE(holders->activeSelf());
  SetGuns(0, 3);
  wm->ShowInGameGunHolders();
  EXPECT_TRUE(holders->activeSelf());

  for (int second : {-1, 2}) {
    for (const PanelCase& c : kPanels) {
      SCOPED_TRACE(std::string(c.name) + (second < 0 ? ", one gun" : ", two guns"));
      SetGuns(1, second);
      holders->SetActive(true);
      c.show(*wm);
      EXPECT_EQ(holders->activeSelf(), !c.showsHolders);
      Run(0.25f);
      c.close(*wm);
      Run(0.2f);
      EXPECT_EQ(holders->activeSelf(), c.showsHolders ? second >= 0 : true);
    }
  }
}

TEST_F(WindowManagerTest, ClosingStationsReturnsTheCameraAndTheArmoryTheControls) {
  for (const PanelCase& c : kPanels) {
    SCOPED_TRACE(c.name);
    c.show(*wm);
    Run(0.25f);
    cam->stopFollow = true;
    gc->playerCanMove = false;
    c.close(*wm);
    // At once, before the slide-out has run.
    EXPECT_EQ(cam->stopFollow, !c.returnsCamera);
    EXPECT_EQ(gc->playerCanMove, c.givesControls);
    Run(0.2f);
  }
  // A level without a camera: closes still work.
  level->cam = nullptr;
  wm->ShowGunUpgradePanel();
  wm->CloseGunUpgradePanel();
  Run(0.25f);
  EXPECT_FALSE(gunUpgrade->gameObject()->activeSelf());
}

TEST_F(WindowManagerTest, FadeInClearsOverOneSecondThenStopsBlockingTouches) {
  wm->FadeIn();
  EXPECT_TRUE(fader->gameObject()->activeSelf());
  EXPECT_EQ(wm->FaderColor(), Color(0, 0, 0, 1));
  Run(0.5f);
  EXPECT_NEAR(wm->FaderColor().a, 0.5f, 0.02f);
  EXPECT_TRUE(fader->gameObject()->activeSelf());
  Run(0.5f);
  EXPECT_EQ(wm->FaderColor(), Color(0, 0, 0, 0));
  EXPECT_FALSE(fader->gameObject()->activeSelf());
}

// The death fade: clear for 2.85 s, dark at 3.85 s, clear and gone at 4.85 s.
TEST_F(WindowManagerTest, FadeOutInHoldsDarkensThenClears) {
  wm->FadeOutIn(2.85f, 1);
  EXPECT_TRUE(fader->gameObject()->activeSelf());
  Run(2.85f);
  EXPECT_LT(wm->FaderColor().a, 0.01f);
  Run(0.5f);
  EXPECT_NEAR(wm->FaderColor().a, 0.5f, 0.02f);
  Run(0.5f);
  EXPECT_EQ(wm->FaderColor(), Color(0, 0, 0, 1));
  Run(0.5f);
  EXPECT_NEAR(wm->FaderColor().a, 0.5f, 0.03f);
  EXPECT_TRUE(fader->gameObject()->activeSelf());
  Run(0.5f);
  EXPECT_EQ(wm->FaderColor(), Color(0, 0, 0, 0));
  EXPECT_FALSE(fader->gameObject()->activeSelf());
}

TEST_F(WindowManagerTest, FadeInCutsARunningFadeOutInShort) {
  wm->FadeOutIn(2.85f, 1);
  Run(1);
  wm->FadeIn();
  Run(1);
  EXPECT_FALSE(fader->gameObject()->activeSelf());
  // Had the cut fade run on, it would darken from 2.85 s and fade in again.
  for (int i = 0; i < 240; ++i) {
    engine.Step(kFrame);
    ASSERT_FALSE(fader->gameObject()->activeSelf()) << "frame " << i;
  }
  EXPECT_EQ(wm->FaderColor().a, 0);
}

TEST_F(WindowManagerTest, LevelCaptionSharesANumberBetweenVillageAndCarLevel) {
  const std::pair<int, const char*> cases[] = {{1, "Level 1"},
                                               {2, "Level 1"},
                                               {3, "Level 2"},
                                               {5, "Level 3"},
                                               {std::numeric_limits<int>::max(), "Level 1073741824"}};
  for (auto [lvl, caption] : cases) {
    GameMaster::level = lvl;
    wm->SetLevelText();
    EXPECT_EQ(levelTxt->text(), caption) << "level " << lvl;
  }
}

// The fader covers the screen while a fade runs: touches land on the interface.
TEST_F(WindowManagerTest, PointerOverTheFaderCountsAsOverTheInterface) {
  auto* rt = fader->GetComponent<RectTransform>();
  rt->anchorMin({0, 0});
  rt->anchorMax({1, 1});
  rt->sizeDelta({0, 0});
  auto& input = engine.GetSystem<InputSystem>();
  input.Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 0, {100, 100}});
  Run(kFrame);
  EXPECT_FALSE(wm->IsPointerOverUIObject());
  wm->FadeIn();
  EXPECT_TRUE(wm->IsPointerOverUIObject());
  EXPECT_TRUE(wm->IsPointerOverUI());
  Run(1);
  EXPECT_FALSE(wm->IsPointerOverUIObject());
}

TEST_F(WindowManagerTest, MissingAuthoredPartsAreLoggedAndSkipped) {
  LogCapture log;
  GameObject* bare = engine.CreateGameObject("BareInterface");
  WindowManager* w = bare->AddComponent<WindowManager>();
  gc->playerCanMove = false;
  w->ShowInGameGunHolders();
  w->FadeIn();
  w->FadeOutIn(0, 0.2f);
  w->SetLevelText();
  w->ShowVillagePanel();
  w->ShowCarPanel();
  w->ShowFailedPanel();
  w->ShowNotif(nullptr);
  for (const PanelCase& c : kPanels) {
    c.show(*w);
    c.close(*w);
  }
  Run(1.5f);
  // Even without its panel, the armory's close gives the controls back.
  EXPECT_TRUE(gc->playerCanMove);
  for (const char* field : {"inGameGunHolders", "fader", "levelTxt", "villagePanel", "carPanel", "failedPanel",
                            "notif", "gunUpgradePanel", "healthPanel", "armoryPanel", "powerUpPanel",
                            "completePanel"})
    EXPECT_TRUE(log.Contains(std::string("'") + field + "' is not set")) << field;
  EXPECT_EQ(w->FaderColor(), Color(0, 0, 0, 0));
}
