#include "ui/LevelCompletePanel.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/ui/ui_scene.h"

using namespace mf;
using namespace mf::test;

namespace {

class LevelCompletePanelTest : public UiScene {
 protected:
  void ExpectAtRest() {
    EXPECT_TRUE(complete->gameObject()->activeSelf());
    EXPECT_NEAR(Pos(complete).y, 0, 1e-3);
  }
};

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

// Continue, then the next completion while the panel still slides away: the
// show enables nothing, yet it is a new showing that pays once and goes on.
TEST_F(LevelCompletePanelTest, ReshownWhileSlidingAwayItPaysOnceMoreAndGoesOn) {
  LogCapture log;  // the level flow has no level templates here and says so
  auto* first = Add<LevelScript>(lc->gameObject(), "FirstLevel");
  first->enemyDieCount = 2;
  lc->currentLevel = first;
  GameMaster::level = 3;
  GameMaster::money = 0;
  lc->LevelComplete();  // on to level 4: 2 x 13
  Run(0.25f);
  complete->GoToNextLevel();
  EXPECT_EQ(GameMaster::money, 26);
  Run(0.1f);
  ASSERT_TRUE(complete->gameObject()->activeSelf()) << "still sliding away";

  auto* second = Add<LevelScript>(lc->gameObject(), "SecondLevel");
  second->enemyDieCount = 5;
  lc->currentLevel = second;
  lc->LevelComplete();  // on to level 5: 5 x 14
  EXPECT_EQ(complete->amount(), 70);
  EXPECT_EQ(complete->earningTxt->text(), "70");
  Run(0.25f);
  ExpectAtRest();
  complete->GoToNextLevel();
  EXPECT_EQ(GameMaster::money, 96);
  complete->GoToNextLevel();
  EXPECT_EQ(GameMaster::money, 96) << "once per showing";
  Run(0.2f);
  EXPECT_FALSE(complete->gameObject()->activeSelf()) << "going on closes the panel";
}

// A record at the int32 limits (kills and level from a save) pays the most
// money there is, and the labels say so.
TEST_F(LevelCompletePanelTest, EarningsSaturateAtTheIntLimit) {
  LogCapture log;
  constexpr int kMax = std::numeric_limits<int>::max();
  auto* played = Add<LevelScript>(lc->gameObject(), "PlayedLevel");
  played->enemyDieCount = kMax;
  lc->currentLevel = played;
  GameMaster::level = kMax;
  GameMaster::money = 5;
  lc->LevelComplete();
  EXPECT_EQ(GameMaster::level, kMax) << "the level number stays at the limit";
  EXPECT_EQ(complete->amount(), kMax);
  EXPECT_EQ(complete->earningTxt->text(), "2B");
  EXPECT_EQ(complete->earningx3Txt->text(), "2B");
  Run(0.25f);
  complete->GetDouble();
  EXPECT_EQ(GameMaster::money, kMax);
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
