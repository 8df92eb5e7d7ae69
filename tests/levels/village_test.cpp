#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "levels/CaveScript.h"
#include "levels/LevelScript.h"
#include "level_world.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "player/FollowCamera.h"
#include "player/PlayerController.h"
#include "progress/PlayerDataFile.h"
#include "world/Collectible.h"
#include "world/FuelPileScript.h"

using namespace mf;

namespace levels_test {
namespace {

using VillageTest = LevelWorld;

TEST_F(VillageTest, RecordIsWrittenEveryThreeSecondsButNotWhileACaveIsPlayed) {
  StartLevel(3);  // the village has had one frame of 0.25 s
  const fs::path file = dir / "Marrowfell.dat";
  fs::remove(file);
  GameMaster::money = 1234;

  Step(11);  // 3.0 s: not yet over 3
  GameMaster::_Instance->WaitForSaves();
  EXPECT_FALSE(fs::exists(file));
  Step(1);
  GameMaster::_Instance->WaitForSaves();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(LoadPlayerDataFile(file).money, 1234);

  lc->GoToCave();
  fs::remove(file);
  Step(40);  // 10 s in the cave
  GameMaster::_Instance->WaitForSaves();
  EXPECT_FALSE(fs::exists(file));
}

// With the files removed (and the record's owner gone) the village writes
// nothing back, and says so once rather than every 3 s.
TEST_F(VillageTest, WithoutAGameMasterTheSaveIsSkippedWithOneLogLine) {
  StartLevel(3);
  ASSERT_NE(GameMaster::_Instance, nullptr);
  engine->DestroyImmediate(GameMaster::_Instance->gameObject());
  ASSERT_EQ(GameMaster::_Instance, nullptr);
  const fs::path file = dir / "Marrowfell.dat";
  fs::remove(file);

  LogCapture log;
  Step(40);  // 10 s: three save times
  EXPECT_FALSE(fs::exists(file));
  int lines = 0;
  for (auto& l : log.Lines()) lines += l.find("no GameMaster") != std::string::npos;
  EXPECT_EQ(lines, 1) << log.Text();
}

TEST_F(VillageTest, LevelCompletedInTheVillageIsSavedBehindThePanel) {
  StartLevel(3);
  lc->LevelComplete();
  Step(13);
  GameMaster::_Instance->WaitForSaves();
  EXPECT_EQ(LoadPlayerDataFile(dir / "Marrowfell.dat").level, 4);
}

TEST_F(VillageTest, CaveEntranceIsOpenOnEveryFourthLevel) {
  auto* village = dynamic_cast<LevelSmallVillage*>(StartLevel(3));
  ASSERT_NE(village, nullptr);
  GameObject* entrance = village->caveEnterance.Get();
  ASSERT_NE(entrance, nullptr);
  const struct {
    int level;
    bool open;
  } cases[] = {{3, true}, {7, true}, {11, true}, {5, false}, {9, false}, {13, false}};
  for (auto& c : cases) {
    GameMaster::level = c.level;
    village->gameObject()->SetActive(false);
    village->gameObject()->SetActive(true);
    EXPECT_EQ(entrance->activeSelf(), c.open) << "level " << c.level;
  }
}

TEST_F(VillageTest, PlayFieldIsTheOpenRectangleBetweenTheCorners) {
  LevelScript* village = StartLevel(3);
  ASSERT_NE(village, nullptr);
  Vector3 min = village->minPosTransform->position();
  Vector3 max = village->maxPosTransform->position();
  const struct {
    Vector3 pos;
    bool inside;
  } cases[] = {
      {(min + max) * 0.5f, true},
      {{min.x, 0, (min.z + max.z) * 0.5f}, false},  // on an edge
      {{(min.x + max.x) * 0.5f, 0, max.z + 1}, false},
      {{max.x - 0.1f, 50, max.z - 0.1f}, true},  // height does not count
  };
  for (auto& c : cases) EXPECT_EQ(village->CheckIfPositionInPlayField(c.pos), c.inside);

  village->minPosTransform.Reset();
  EXPECT_TRUE(village->CheckIfPositionInPlayField({1e6f, 0, 1e6f})) << "without corners everywhere is inside";
}


// --- a village with zombies, piles and pick-ups ------------------------------------

// The parts of a village that spawning and placing talk to, with a ground for
// the power-up's ray casts. Piles guard nothing here: their guards are not the
// level's zombies.
constexpr const char* kHamlet = R"({
  "name": "Hamlet",
  "components": [
    {"type": "LevelSmallVillage", "mainPlayer": "@Player", "minPosTransform": "@Min", "maxPosTransform": "@Max",
     "collectibles": ["template:Coin"], "fuelPiles": ["@Pile0", "@Pile1", "@Pile2"], "cam": "@Cam"}
  ],
  "children": [
    {"name": "Ground", "position": [0, -0.51, 0], "components": [{"type": "BoxCollider", "size": [16, 1, 16]}]},
    {"name": "Player", "tag": "Player", "components": [{"type": "PlayerController"}]},
    {"name": "Min", "position": [-8, 0, -8]},
    {"name": "Max", "position": [8, 0, 8]},
    {"name": "Pile0", "position": [-6, 0, 6], "components": [{"type": "FuelPileScript", "number": 7, "zombieCount": 0}]},
    {"name": "Pile1", "position": [6, 0, 6], "components": [{"type": "FuelPileScript", "number": 7, "zombieCount": 0}]},
    {"name": "Pile2", "position": [0, 0, -6], "components": [{"type": "FuelPileScript", "number": 7, "zombieCount": 0}]},
    {"name": "Point", "position": [4, 0, -4], "components": [{"type": "FuelPoint"}]},
    {"name": "Cam", "components": [{"type": "FollowCamera"}]}
  ]})";

constexpr const char* kGrunt = R"({"name": "Grunt", "tag": "enemy", "components": [{"type": "EnemyScript"}]})";
constexpr const char* kBoss = R"({"name": "Boss", "tag": "enemy", "components": [{"type": "EnemyScript"}]})";
constexpr const char* kCoin = R"({"name": "Coin", "tag": "collectible", "components": [
  {"type": "Collectible"}, {"type": "SphereCollider", "isTrigger": true, "radius": 0.35}]})";
constexpr const char* kPowerUp = R"({"name": "PowerUp"})";
constexpr const char* kMinigun = R"({"name": "MinigunPickup"})";

class HamletTest : public LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    Load(nlohmann::json::object());
  }

  // The hamlet with some of its parts changed by `patch` (a JSON merge patch
  // on the root object).
  void Load(const nlohmann::json& patch) {
    auto hamlet = nlohmann::json::parse(kHamlet);
    hamlet.merge_patch(patch);
    mf::ContentDatabase::Sources sources;
    for (auto [file, text] : {std::pair{"hamlet.json", hamlet.dump()}, {"grunt.json", std::string(kGrunt)},
                              {"boss.json", std::string(kBoss)}, {"coin.json", std::string(kCoin)},
                              {"powerup.json", std::string(kPowerUp)}, {"minigun.json", std::string(kMinigun)}})
      sources.templates.push_back({file, text});
    content = mf::ContentDatabase::Load(sources);
    ASSERT_NE(content, nullptr);
    lc->levels = {Own("Hamlet")};
    lc->powerUps = {Own("PowerUp")};
    lc->minigun = Own("MinigunPickup");
    GameController::_instance->enemyPrefab = {Own("Grunt")};
    GameController::_instance->bigEnemyPrefab = {Own("Boss")};
  }

  mf::TemplateRef Own(const std::string& name) const {
    mf::TemplateRef r;
    r.name = name;
    r.ptr = content->FindTemplate(name);
    EXPECT_NE(r.ptr, nullptr) << name;
    return r;
  }

  LevelSmallVillage* StartHamlet() {
    auto* v = dynamic_cast<LevelSmallVillage*>(StartLevel(3));
    EXPECT_NE(v, nullptr);
    return v;
  }

  // Kills the whole pool; the next frame refills it.
  void KillAll(LevelSmallVillage* v) {
    for (auto& z : v->enemyPool) engine->Destroy(z.Get());
    Step(2, 0.02f);
  }

  std::unique_ptr<mf::ContentDatabase> content;
};

TEST_F(HamletTest, RefillSpawnsThirtyInGroupsOfTenAwayFromThePlayer) {
  LevelSmallVillage* v = StartHamlet();
  const Vector3 player = v->mainPlayer->transform()->position();
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(v->enemyPool.size(), 30u) << "round " << round;
    // Each group of 10 lies within 3 m (per axis) of one spot: the spots that
    // fit are a rectangle, and one of them must be more than 5 m from the player.
    for (size_t g = 0; g < 3; ++g) {
      float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
      for (size_t i = g * 10; i < g * 10 + 10; ++i) {
        Vector3 p = v->enemyPool[i]->transform()->position();
        EXPECT_NEAR(p.y, LevelSmallVillage::kSpawnHeight, 1e-5f);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
      }
      ASSERT_LE(maxX - minX, 6.001f) << "round " << round << " group " << g;
      ASSERT_LE(maxZ - minZ, 6.001f) << "round " << round << " group " << g;
      float farX = std::max(std::abs(maxX - 3 - player.x), std::abs(minX + 3 - player.x));
      float farZ = std::max(std::abs(maxZ - 3 - player.z), std::abs(minZ + 3 - player.z));
      EXPECT_GT(std::hypot(farX, farZ), 5.f) << "round " << round << " group " << g;
    }
    KillAll(v);
  }
  // A single kill is made good on the next frame.
  engine->Destroy(v->enemyPool[4].Get());
  Step(1, 0.02f);
  Step(1, 0.02f);
  EXPECT_EQ(v->enemyPool.size(), 30u);
}

TEST_F(HamletTest, BossesOnlyWhereTheVillageHasThem) {
  for (bool haveBoss : {false, true}) {
    SCOPED_TRACE(haveBoss ? "haveBoss" : "no boss");
    LevelSmallVillage* v = StartHamlet();
    v->haveBoss = haveBoss;
    KillAll(v);
    int bosses = 0;
    for (int round = 0; round < 10; ++round) {
      for (auto& z : v->enemyPool) bosses += z->name == "Boss";
      KillAll(v);
    }
    // 300 draws at 4 %: about 12 bosses.
    if (haveBoss) EXPECT_GT(bosses, 0);
    else EXPECT_EQ(bosses, 0);
    lc->ShowCurrentLevel();
  }
}

TEST_F(HamletTest, DropTrimsTheOldestToFortyFirst) {
  LevelSmallVillage* v = StartHamlet();
  for (int i = 0; i < 45; ++i) v->collectiblePool.emplace_back(Instantiate(Own("Coin"), v->transform()));
  std::vector<Ref<GameObject>> oldest(v->collectiblePool.begin(), v->collectiblePool.begin() + 5);
  std::vector<Ref<GameObject>> kept(v->collectiblePool.begin() + 5, v->collectiblePool.end());

  v->GenerateCollectibles({2, 0, 2}, 4);
  Step(1, 0.02f);
  for (auto& c : oldest) EXPECT_FALSE(c) << "an old collectible survived the trim";
  ASSERT_GE(v->collectiblePool.size(), 42u);
  ASSERT_LE(v->collectiblePool.size(), 43u);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), v->collectiblePool.begin()));
  for (size_t i = 40; i < v->collectiblePool.size(); ++i) {
    GameObject* c = v->collectiblePool[i].Get();
    EXPECT_EQ(c->name, "Coin");
    EXPECT_EQ(c->transform()->parent(), v->transform());
  }

  // In a cave the drop lies in the cave.
  lc->GoToCave();
  ASSERT_TRUE(lc->currentCave);
  v->GenerateCollectibles({2, 0, 2}, 3);
  EXPECT_EQ(v->collectiblePool.back()->transform()->parent(), lc->currentCave->transform());
}

TEST_F(HamletTest, PilesAreNumberedByTheirPlaceAndShareTheGoal) {
  const struct {
    int level, min;
  } cases[] = {{1, 100}, {3, 233}};
  for (auto& c : cases) {
    GameMaster::level = c.level;
    lc->tutorial = Own("Hamlet");
    lc->ShowCurrentLevel();
    auto* v = static_cast<LevelSmallVillage*>(lc->currentLevel.Get());
    EXPECT_EQ(v->MinFuelAmount(), c.min) << "level " << c.level;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v->fuelPiles[size_t(i)]->number, i);
  }
}

TEST_F(HamletTest, PowerUpTimerStandsStillUnderTheFireRatePowerUp) {
  LevelSmallVillage* v = StartHamlet();
  Step(115);  // 29.25 s
  EXPECT_FALSE(v->currentPowerup);
  lc->OnGetPowerup(PowerUpModel::firerate, {0, 0, 0});
  const float before = v->powerUpTimer;
  Step(40);  // 10 s under the power-up
  EXPECT_FLOAT_EQ(v->powerUpTimer, before);
  EXPECT_FALSE(v->currentPowerup);

  lc->onFireRate = false;
  Step(4);
  ASSERT_TRUE(v->currentPowerup);
  Ref<GameObject> first = v->currentPowerup;
  EXPECT_EQ(first->transform()->parent(), v->transform());
  Vector3 at = first->transform()->position();
  EXPECT_EQ(at.y, 0);
  EXPECT_TRUE(v->CheckIfPositionInPlayField(at));

  // Nobody took it: the next fill replaces it at a new spot.
  Step(120);
  ASSERT_TRUE(v->currentPowerup);
  EXPECT_FALSE(first) << "the old one is gone";
  EXPECT_TRUE(v->currentPowerup->transform()->position() != at);
}

// A power-up lies on open ground: never inside what stands on the field (a
// mound over most of it here, a house, a fence), where nobody could see or
// reach it.
TEST_F(HamletTest, PowerUpsLieOnOpenGroundOnly) {
  nlohmann::json mound = nlohmann::json::parse(
      R"({"name": "Mound", "position": [0, 1, -1.5], "components": [{"type": "BoxCollider", "size": [16, 2, 13]}]})");
  nlohmann::json patch = {{"children", nlohmann::json::parse(kHamlet)["children"]}};
  patch["children"].push_back(mound);
  Load(patch);
  LevelSmallVillage* v = StartHamlet();
  int placed = 0;
  for (int round = 0; round < 12; ++round) {
    Step(121);  // past the 30 s fill
    if (!v->currentPowerup) continue;
    ++placed;
    const Vector3 at = v->currentPowerup->transform()->position();
    EXPECT_GT(at.z, 5.f) << "inside the mound at " << at.x << ", " << at.z;
    EXPECT_EQ(at.y, 0);
  }
  EXPECT_GE(placed, 10) << "the open strip is found";
}

TEST_F(HamletTest, MinigunComesEveryFiftySecondsAtItsPointWhenNoneLies) {
  LevelSmallVillage* v = StartHamlet();
  Step(199);  // 49.75 s
  EXPECT_FALSE(v->currentMinigun);
  Step(2);
  ASSERT_TRUE(v->currentMinigun);
  ExpectNear(v->currentMinigun->transform()->position(), LevelSmallVillage::kMinigunAt);
  GameObject* first = v->currentMinigun.Get();
  Step(400);  // 100 s with it lying: no second one
  EXPECT_EQ(v->currentMinigun.Get(), first);
  int lying = 0;
  for (Transform* t : v->transform()->children()) lying += t->gameObject()->name == "MinigunPickup";
  EXPECT_EQ(lying, 1);

  engine->Destroy(first);  // taken
  Step(201);
  EXPECT_FALSE(v->currentMinigun);
  Step(2);
  EXPECT_TRUE(v->currentMinigun);
}

TEST_F(HamletTest, EarlyLevelsTourTheCameraAndGuideThePlayer) {
  const Vector3 none{0, 0, 0};
  const struct {
    int level, fuel, secondGun;
    std::vector<Vector3> tour;
    float delay;
    Vector3 guide;
  } cases[] = {
      // The piles where the level stands, in list order; the other points are fixed in the world.
      {1, 0, -1, {kControllerAt + Vector3{-6, 0, 6}, kControllerAt + Vector3{6, 0, 6}, kControllerAt + Vector3{0, 0, -6}}, 3, none},
      {1, 5, -1, {}, 0, none},
      {3, 0, -1, {{-6.75f, 0, -10.75f}}, 3, {-6.75f, 0, -10.75f}},
      {3, 0, 2, {}, 0, none},
      {5, 0, -1, {{4, 0, -11}}, 4, {4, 0, -11}},
      {5, 9, -1, {}, 0, none},
      {7, 0, -1, {{3.7f, 1.73f, 37}}, 3, none},
      {9, 0, -1, {}, 0, none},
  };
  lc->tutorial = Own("Hamlet");
  Step(1, 0.02f);
  for (auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", fuel " + std::to_string(c.fuel));
    GameMaster::level = c.level;
    GameMaster::currentFuelAmount = c.fuel;
    (*GameMaster::inHandGuns)[1] = c.secondGun;
    GameController::_instance->playerCanMove = true;
    lc->ShowCurrentLevel();
    Step(1, 0.02f);  // the level starts
    auto* v = static_cast<LevelSmallVillage*>(lc->currentLevel.Get());
    ExpectNear(v->mainPlayer->guidePos, c.guide);
    EXPECT_EQ(GameController::_instance->playerCanMove, c.tour.empty());
    if (c.tour.empty()) continue;
    Step(int((c.delay + FollowCamera::kTourLeg) / 0.25f) + 1);
    ExpectNear(v->cam->transform()->position(), c.tour[0]);
    Step(int(FollowCamera::kTourStop * float(c.tour.size()) / 0.25f));
    EXPECT_TRUE(GameController::_instance->playerCanMove) << "the tour should be over";
  }
}

// A village the author left incomplete still plays: it says what is missing,
// once, and goes on (here: the record is still saved).
TEST_F(HamletTest, IncompleteVillageSaysWhatIsMissingAndStaysPlayable) {
  const struct {
    const char* name;
    nlohmann::json patch;
    const char* said;
  } cases[] = {
      {"no piles", {{"components", {{{"type", "LevelSmallVillage"}, {"mainPlayer", "@Player"},
                                     {"minPosTransform", "@Min"}, {"maxPosTransform", "@Max"}}}}},
       "no fuel piles"},
      {"no fuel point", nullptr, "no fuel point"},
      {"field too small", nullptr, "no room more than 5 m from the player"},
      {"stray opened crate", nullptr, "opened crate 99 is not in this level"},
  };
  Step(1, 0.02f);  // the level controller's own first spawn
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto patch = c.patch;
    auto children = nlohmann::json::parse(kHamlet)["children"];
    if (std::string(c.name) == "no fuel point")
      for (size_t i = 0; i < children.size(); ++i)
        if (children[i]["name"] == "Point") children.erase(i);
    if (std::string(c.name) == "field too small") {
      children[2]["position"] = {-3, 0, -3};
      children[3]["position"] = {3, 0, 3};
    }
    if (patch.is_null()) patch = nlohmann::json::object();
    patch["children"] = children;
    Load(patch);
    LogCapture log;
    fs::remove(dir / "Marrowfell.dat");
    GameMaster::level = 3;
    GameMaster::openPos = std::make_shared<std::vector<std::int32_t>>();
    if (std::string(c.name) == "stray opened crate") GameMaster::openPos->push_back(99);
    lc->ShowCurrentLevel();
    Step(20);  // 5 s
    ASSERT_NE(lc->currentLevel.Get(), nullptr);
    int said = 0;
    for (auto& l : log.Lines()) said += l.find("'Hamlet'") != std::string::npos && l.find(c.said) != std::string::npos;
    EXPECT_EQ(said, 1) << log.Text();
    GameMaster::_Instance->WaitForSaves();
    EXPECT_TRUE(fs::exists(dir / "Marrowfell.dat"));
  }
}

}  // namespace
}  // namespace levels_test
