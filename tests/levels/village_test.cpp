#include <gtest/gtest.h>

#include "levels/LevelScript.h"
#include "level_world.h"
#include "platform/core/Log.h"
#include "progress/PlayerDataFile.h"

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

}  // namespace
}  // namespace levels_test
