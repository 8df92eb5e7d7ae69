#include "levels/LevelController.h"

#include <gtest/gtest.h>

#include "levels/CaveScript.h"
#include "levels/LevelScript.h"
#include "levels/ThemeManager.h"
#include "level_world.h"
#include "motion/SineRotate.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "player/FollowCamera.h"
#include "player/PlayerController.h"
#include "player/PlayerTouchMovement.h"
#include "world/CarLevelScript.h"
#include "world/EnemyScript.h"

using namespace mf;

namespace levels_test {
namespace {

using LevelControllerTest = LevelWorld;

TEST_F(LevelControllerTest, LevelNumberChoosesTheTemplate) {
  const struct {
    int level;
    const char* name;
  } cases[] = {
      {1, "tutorial"},  {2, "car"}, {3, "village_a"}, {4, "car"},      {5, "village_b"},
      {6, "car"},       {7, "village_c"}, {8, "car"}, {9, "village_a"}, {11, "village_b"},
      // A damaged record never indexes outside the list.
      {0, "tutorial"},  {-1, "tutorial"}, {-4, "tutorial"},
  };
  LogCapture log;
  for (auto& c : cases) EXPECT_EQ(lc->LevelTemplateFor(c.level).name, c.name) << "level " << c.level;
}

TEST_F(LevelControllerTest, SpawnsTheLevelAtItsOwnOriginAndReplacesTheOldOne) {
  LevelScript* village = StartLevel(3);
  ASSERT_NE(village, nullptr);
  EXPECT_NE(dynamic_cast<LevelSmallVillage*>(village), nullptr);
  EXPECT_EQ(village->transform()->parent(), lc->transform());
  ExpectNear(village->transform()->position(), kControllerAt);  // the template says (7, 0, 7)
  EXPECT_EQ(lc->currentPlayer.Get(), static_cast<LevelSmallVillage*>(village)->mainPlayer.Get());

  Ref<GameObject> old = village->gameObject();
  GameMaster::level = 4;
  lc->ShowCurrentLevel();
  Step(2);
  EXPECT_FALSE(old);
  auto* car = dynamic_cast<CarLevelScript*>(lc->currentLevel.Get());
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(lc->currentPlayer.Get(), car->player.Get());
}

// The theme follows the level: a spawn in a new five-level band recolours the
// shared materials; one in the same band leaves them alone.
TEST_F(LevelControllerTest, ASpawnInANewThemeBandAppliesItsTheme) {
  auto bg = std::make_shared<Material>("LevelControllerTestBg");
  MaterialLibrary::Register(bg);
  auto* themes = engine->CreateGameObject("Themes")->AddComponent<ThemeManager>();
  themes->bgMat.name = bg->name();
  for (float red : {0.1f, 0.5f}) {
    Theme t;
    t.bgColor = {red, 0, 0, 1};
    themes->themes.push_back(t);
  }
  StartLevel(3);
  EXPECT_EQ(bg->color(), Color(0.1f, 0, 0, 1));

  const struct {
    int level;
    float red;
  } spawns[] = {{4, 0.1f}, {5, 0.5f}, {6, 0.5f}, {10, 0.1f}};
  for (auto& s : spawns) {
    bg->color({0, 1, 0, 1});  // marks what a spawn left untouched
    GameMaster::level = s.level;
    lc->ShowCurrentLevel();
    const bool newBand = s.level == 5 || s.level == 10;
    EXPECT_EQ(bg->color(), newBand ? Color(s.red, 0, 0, 1) : Color(0, 1, 0, 1)) << "level " << s.level;
    EXPECT_EQ(themes->iteration, s.level / 5 % 2);
  }
}

TEST_F(LevelControllerTest, NoVillageTemplatesSpawnsNothingAndSaysSo) {
  lc->levels.clear();
  LogCapture log;
  EXPECT_EQ(StartLevel(3), nullptr);
  EXPECT_TRUE(log.Contains("no village levels are authored")) << log.Text();
}

TEST_F(LevelControllerTest, DeveloperKeyCompletesTheLevelAndGoingOnStartsTheNext) {
  LevelScript* village = StartLevel(5);
  ASSERT_NE(village, nullptr);
  GameMaster::currentKill = 7;
  GameMaster::openPos->assign({1, 2});
  (*GameMaster::fuelPilePos)[0] = 40;
  GameMaster::caveDone = true;
  GameMaster::currentFuelAmount = 90;
  GameMaster::backPackFuelAmount = 20;
  lc->currentPlayer->fuelCollectAmount = 9;

  PressKey(KeyCode::N);
  EXPECT_EQ(GameMaster::level, 6);
  EXPECT_EQ(GameMaster::currentKill, 0);
  EXPECT_TRUE(GameMaster::openPos->empty());
  EXPECT_TRUE(GameMaster::fuelPilePos->empty());
  EXPECT_FALSE(GameMaster::caveDone);
  EXPECT_EQ(GameMaster::currentFuelAmount, 0);
  EXPECT_EQ(GameMaster::backPackFuelAmount, 20);
  EXPECT_EQ(lc->currentPlayer->fuelCollectAmount, 0);
  EXPECT_FALSE(GameController::_instance->playerCanMove);
  EXPECT_TRUE(completePanel->activeSelf()) << "the key shows the panel at once";
  EXPECT_EQ(DesignEvents(), std::vector<std::string>{"Level_Complete_5"});

  lc->GoToNextLevel();
  EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"Level_Complete_5", "Level_Start_6"}));
  EXPECT_TRUE(GameController::_instance->playerCanMove);
  Step(2);
  EXPECT_FALSE(completePanel->activeSelf());
  EXPECT_NE(dynamic_cast<CarLevelScript*>(lc->currentLevel.Get()), nullptr);
}

TEST_F(LevelControllerTest, CelebrationShowsThePanelOneSecondLater) {
  StartLevel(3);
  lc->LevelCompleteWithParticle();
  EXPECT_EQ(GameMaster::level, 4) << "the record moves on at once";
  EXPECT_FALSE(GameController::_instance->playerCanMove);
  Step(3);  // 0.75 s
  EXPECT_FALSE(completePanel->activeSelf());
  Step(2);  // 1.25 s
  EXPECT_TRUE(completePanel->activeSelf());
  EXPECT_EQ(DesignEvents(), std::vector<std::string>{"Level_Complete_3"});
}

TEST_F(LevelControllerTest, PowerUpsLastThirtySecondsAndEitherEndStopsTheShake) {
  LevelScript* village = StartLevel(3);
  ASSERT_NE(village, nullptr);
  SineRotate* shaker = village->cam->shakerSin.Get();
  ASSERT_NE(shaker, nullptr);

  lc->OnGetPowerup(PowerUpModel::firerate, {0, 0, 0});
  EXPECT_TRUE(lc->onFireRate);
  EXPECT_EQ(shaker->amount, 1);
  Step(80);  // 20 s, then taken again: its 30 s start over
  lc->OnGetPowerup(PowerUpModel::firerate, {0, 0, 0});
  Step(80);
  EXPECT_TRUE(lc->onFireRate) << "40 s after the first pick-up, 20 s after the second";

  lc->OnGetPowerup(PowerUpModel::miniGun, {0, 0, 0});  // both on now
  Step(40);  // fire rate at exactly 30 s
  EXPECT_TRUE(lc->onFireRate);
  Step(1);
  EXPECT_FALSE(lc->onFireRate);
  EXPECT_TRUE(lc->onMiniGun);
  EXPECT_EQ(shaker->amount, 0) << "the end of one stops the shake while the other runs";
  Step(80);  // minigun at 30.25 s
  EXPECT_FALSE(lc->onMiniGun);
  EXPECT_EQ(lc->onMiniGunTimer, 0);
}

TEST_F(LevelControllerTest, HealthFillsUpAndMineOnlyLogs) {
  StartLevel(3);
  GameMaster::healthLevel = 5;
  lc->currentPlayer->health = 3;
  lc->OnGetPowerup(PowerUpModel::health, {1, 0, 1});
  EXPECT_EQ(lc->currentPlayer->health, GameController::_instance->GetMaxHealth(0));

  LogCapture log;
  lc->OnGetPowerup(PowerUpModel::mine, {1, 0, 1});
  EXPECT_TRUE(log.Contains("Mine Generate"));
  EXPECT_FALSE(lc->onFireRate || lc->onMiniGun);
}

TEST_F(LevelControllerTest, CaveReplacesTheLevelAndTheReturnAfterDeathBringsItBack) {
  auto* village = dynamic_cast<LevelSmallVillage*>(StartLevel(3));
  ASSERT_NE(village, nullptr);
  PlayerController* player = village->mainPlayer.Get();

  LogCapture log;
  lc->GoToCave();
  EXPECT_FALSE(pointerQuest->activeSelf());
  EXPECT_FALSE(village->gameObject()->activeSelf());
  ASSERT_TRUE(lc->currentCave);
  EXPECT_EQ(lc->currentCave->transform()->parent(), lc->transform());
  ExpectNear(lc->currentCave->transform()->position(), kControllerAt);
  EXPECT_TRUE(log.Contains("interstitial advert requested"));

  Step(4);
  player->transform()->position({3, 0, 3});
  GameController::_instance->playerCanMove = false;
  Ref<GameObject> cave = lc->currentCave->gameObject();

  lc->GoToLevel(true);
  EXPECT_TRUE(pointerQuest->activeSelf());
  Step(1, 0.05f);
  EXPECT_FALSE(village->gameObject()->activeSelf()) << "the fade runs 0.1 s first";
  Step(1, 0.07f);
  EXPECT_TRUE(village->gameObject()->activeSelf());
  EXPECT_FALSE(cave);
  EXPECT_FALSE(lc->currentCave);
  EXPECT_EQ(lc->currentPlayer.Get(), player);
  ExpectNear(player->transform()->position(), village->diePosition->position());
  // The village's character took up its touch handling afresh; a finger that
  // goes down now is still let go when the return ends.
  EXPECT_EQ(player->touchMgmt->movementFinger, 0u);
  player->touchMgmt->movementFinger = 7;
  Step(1, 0.07f);
  EXPECT_EQ(player->touchMgmt->movementFinger, 0u);
  EXPECT_TRUE(GameController::_instance->playerCanMove);
}

TEST_F(LevelControllerTest, DeathDropsAndResetsOnlyInTheVillage) {
  auto* village = dynamic_cast<LevelSmallVillage*>(StartLevel(3));
  ASSERT_NE(village, nullptr);
  GameObject* zombie = engine->CreateGameObject("Zombie", village->transform());
  auto* idle = zombie->AddComponent<EnemyScript>();
  idle->tmpPosTimer = 5;
  idle->enabled(false);  // its own idle step would draw a new timer at once
  village->enemyPool.emplace_back(zombie);
  std::vector<Ref<GameObject>> lying;
  for (int i = 0; i < 45; ++i) {
    lying.emplace_back(engine->CreateGameObject("Coin", village->transform()));
    village->collectiblePool.push_back(lying.back());
  }

  lc->GoToCave();
  lc->OnPlayerDie();
  Step();
  EXPECT_EQ(zombie->GetComponent<EnemyScript>()->tmpPosTimer, 5);
  EXPECT_EQ(village->collectiblePool.size(), 45u);

  lc->GoToLevel(false);
  Step(2);
  ASSERT_TRUE(village->gameObject()->activeSelf());
  lc->OnPlayerDie();
  Step();
  EXPECT_EQ(zombie->GetComponent<EnemyScript>()->tmpPosTimer, 0);
  ASSERT_EQ(village->collectiblePool.size(), 40u);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(static_cast<bool>(lying[i]), i >= 5) << "collectible " << i;
  EXPECT_EQ(village->collectiblePool.front(), lying[5]);

  // Without a cave the return only brings the pointers back; the player
  // controller moves the character itself.
  pointerQuest->SetActive(false);
  Vector3 at = village->mainPlayer->transform()->position();
  lc->GoToLevel(true);
  Step(4);
  EXPECT_TRUE(pointerQuest->activeSelf());
  ExpectNear(village->mainPlayer->transform()->position(), at);
}

}  // namespace
}  // namespace levels_test
