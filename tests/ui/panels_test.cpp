#include <gtest/gtest.h>

#include "platform/render/Sprite.h"
#include "tests/ui/ui_scene.h"

using namespace mf;
using namespace mf::test;

namespace {

using PanelsTest = UiScene;

// 12 kills with the record already on level 4: 12 x (4 + 9) = 156.
TEST_F(PanelsTest, LevelCompletePaysItsEarningsOnceAndMovesOn) {
  struct Case {
    const char* button;
    void (*press)(LevelCompletePanel&);
    int paid;
  };
  const Case cases[] = {{"continue", [](LevelCompletePanel& p) { p.GoToNextLevel(); }, 156},
                        {"triple after the advert", [](LevelCompletePanel& p) { p.GetDouble(); }, 468}};
  LogCapture log;  // the level flow has no level templates here and says so
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto* played = Add<LevelScript>(lc->gameObject(), "PlayedLevel");
    played->enemyDieCount = 12;
    lc->currentLevel = played;
    GameMaster::level = 4;
    GameMaster::money = 1000;

    wm->ShowLevelCompletePanel();
    EXPECT_EQ(complete->amount(), 156);
    EXPECT_EQ(complete->zombieKillTxt->text(), "12");
    EXPECT_EQ(complete->earningTxt->text(), "156");
    EXPECT_EQ(complete->earningx3Txt->text(), "468");
    Run(0.25f);

    c.press(*complete);
    c.press(*complete);  // a second tap while the panel slides away
    complete->GoToNextLevel();
    EXPECT_EQ(GameMaster::money, 1000 + c.paid);
    Run(0.2f);
    EXPECT_FALSE(complete->gameObject()->activeSelf());
  }
}

TEST_F(PanelsTest, LevelCompleteWithoutALevelCountsNoKills) {
  lc->currentLevel = nullptr;
  LogCapture log;
  wm->ShowLevelCompletePanel();
  EXPECT_EQ(complete->amount(), 0);
  EXPECT_EQ(complete->earningTxt->text(), "0");
  EXPECT_TRUE(log.Contains("no current level"));
}

// The slot holding the gun in hand shows its frame and rises.
TEST_F(PanelsTest, GunHolderMarksTheSlotOfTheGunInHand) {
  *GameMaster::inHandGuns = {2, 5, -1};
  GameMaster::currentGunNumber = 5;
  auto sprite = SpriteLibrary::Find("white");
  ASSERT_TRUE(sprite);
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    GameObject* go = engine.CreateGameObject("Holder", wm->transform());
    go->AddComponent<RectTransform>();
    auto* btn = go->AddComponent<GunHolderButton>();
    btn->holderNum = slot;
    btn->pic = Add<Image>(go, "Pic");
    btn->holderTrans = engine.CreateGameObject("Rise", go->transform())->transform();
    btn->holderTrans->localPosition({0, 15, 0});
    btn->selectBorder = engine.CreateGameObject("Border", go->transform());
    btn->SetBtn(sprite);
    Run(0.25f);
    const bool selected = slot == 1;
    EXPECT_EQ(btn->pic->sprite(), sprite);
    EXPECT_EQ(btn->selectBorder->activeSelf(), selected);
    EXPECT_NEAR(btn->holderTrans->localPosition().y, selected ? 30 : 0, 1e-3);
  }
}

}  // namespace
