#include <gtest/gtest.h>

#include "tests/ui/ui_scene.h"

using namespace mf;
using namespace mf::test;

namespace {

using LevelCompletePanelTest = UiScene;

// 12 kills with the record already on level 4: 12 x (4 + 9) = 156.
TEST_F(LevelCompletePanelTest, LevelCompletePaysItsEarningsOnceAndMovesOn) {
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

TEST_F(LevelCompletePanelTest, LevelCompleteWithoutALevelCountsNoKills) {
  lc->currentLevel = nullptr;
  LogCapture log;
  wm->ShowLevelCompletePanel();
  EXPECT_EQ(complete->amount(), 0);
  EXPECT_EQ(complete->earningTxt->text(), "0");
  EXPECT_TRUE(log.Contains("no current level"));
}

}  // namespace
