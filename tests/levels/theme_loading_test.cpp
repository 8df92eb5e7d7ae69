#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "game/GameTypes.h"
#include "levels/Loading.h"
#include "levels/ThemeManager.h"
#include "platform/app/Registration.h"
#include "platform/content/ContentDatabase.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Graphic.h"
#include "progress/GameMaster.h"

using namespace mf;

namespace {

class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformTypes();
    RegisterGameTypes();
    GameMaster::ResetRecord();
    const char* names[] = {"LevelsTestBg", "LevelsTestStatic", "LevelsTestDynamic", "LevelsTestEndFloor"};
    for (int i = 0; i < 4; ++i) {
      mats[i] = std::make_shared<Material>(names[i]);
      MaterialLibrary::Register(mats[i]);
    }
    GameObject* go = engine.CreateGameObject("Themes");
    backdrop = engine.CreateGameObject("EndBG")->AddComponent<SpriteRenderer>();
    tm = go->AddComponent<ThemeManager>();
    tm->bgMat.name = names[0];
    tm->staticMat.name = names[1];
    tm->dynamicMat.name = names[2];
    tm->endFloorMat.name = names[3];
    tm->endBG = backdrop;
    const char* sprites[] = {"circle", "ring", "arrow"};
    for (int t = 0; t < 3; ++t) {
      Theme theme;
      theme.bgColor = {0.1f * t, 0, 0, 1};
      theme.staticColor = {0, 0.1f * t, 0, 1};
      theme.dynamicColor = {0, 0, 0.1f * t, 1};
      theme.endFloorColor = {0.1f * t, 0.1f * t, 0, 1};
      theme.endBG.name = sprites[t];
      tm->themes.push_back(theme);
    }
  }
  void TearDown() override { GameMaster::ResetRecord(); }

  Engine engine;
  std::shared_ptr<Material> mats[4];
  SpriteRenderer* backdrop = nullptr;
  ThemeManager* tm = nullptr;
};

TEST_F(ThemeTest, FiveLevelsPerThemeInRotation) {
  const struct {
    int level, theme;
  } cases[] = {{1, 0}, {4, 0}, {5, 1}, {9, 1}, {10, 2}, {14, 2}, {15, 0}, {29, 2}};
  for (auto& c : cases) {
    GameMaster::level = c.level;
    tm->SetTheme();
    const Theme& want = tm->themes[c.theme];
    EXPECT_EQ(tm->iteration, c.theme) << "level " << c.level;
    EXPECT_EQ(mats[0]->color(), want.bgColor) << "level " << c.level;
    EXPECT_EQ(mats[1]->color(), want.staticColor);
    EXPECT_EQ(mats[2]->color(), want.dynamicColor);
    EXPECT_EQ(mats[3]->color(), want.endFloorColor);
    ASSERT_NE(backdrop->sprite(), nullptr);
    EXPECT_EQ(backdrop->sprite()->name, want.endBG.name);
  }
}

TEST_F(ThemeTest, AppliedAtStartAndAnEmptyListChangesNothing) {
  GameMaster::level = 7;
  engine.Step(0.02f);
  EXPECT_EQ(tm->iteration, 1);
  EXPECT_EQ(mats[0]->color(), tm->themes[1].bgColor);

  tm->themes.clear();
  GameMaster::level = 12;
  LogCapture log;
  tm->SetTheme();
  EXPECT_TRUE(log.Contains("no themes are authored")) << log.Text();
  EXPECT_EQ(tm->iteration, 1);
  tm->SetTheme(0);
  EXPECT_TRUE(log.Contains("there is no theme 0"));
  EXPECT_EQ(mats[0]->color(), Color(0.1f, 0, 0, 1));
}

// The loading scene: a 2 s wait, then the game scene loads in the background
// once. The bar fills steadily over the wait and finishes with the load.
TEST(LoadingTest, WaitsTwoSecondsThenLoadsTheGameSceneOnce) {
  RegisterPlatformTypes();
  RegisterGameTypes();
  auto db = ContentDatabase::Load(std::filesystem::path(MF_FIXTURES_DIR) / "levels");
  Engine engine;
  GameObject* go = engine.CreateGameObject("Loading");
  // Kept across the swap, so that a second load would show.
  engine.DontDestroyOnLoad(go);
  Image* bar = engine.CreateGameObject("Bar", go->transform())->AddComponent<Image>();
  bar->fillAmount(0);
  Loading* loading = go->AddComponent<Loading>();
  loading->progressBar = bar;

  LogCapture log;
  engine.Step(0.1f);  // Start asks for the load
  loading->LoadTheGame(nullptr);
  float last = bar->fillAmount();
  EXPECT_GT(last, 0) << "the bar moves from the first frame";
  for (int i = 0; i < 18; ++i) {  // 1.9 s after the start
    engine.Step(0.1f);
    EXPECT_GT(bar->fillAmount(), last) << "frame " << i;
    last = bar->fillAmount();
  }
  EXPECT_FALSE(SceneManager::Get().IsLoading());
  EXPECT_NEAR(bar->fillAmount(), Loading::kWaitShare * 1.9f / 2, 1e-3f);
  engine.Step(0.1f);
  engine.Step(0.1f);  // 2.1 s after the start
  EXPECT_TRUE(SceneManager::Get().IsLoading());

  bool sawPartial = false;
  for (int i = 0; i < 30 && SceneManager::Get().GetActiveScene().name != "game"; ++i) {
    engine.Step(0.1f);
    EXPECT_GE(bar->fillAmount(), last);
    last = bar->fillAmount();
    sawPartial |= last > Loading::kWaitShare && last < 1;
  }
  EXPECT_EQ(SceneManager::Get().GetActiveScene().name, "game");
  EXPECT_TRUE(sawPartial);
  engine.Step(0.1f);
  EXPECT_EQ(bar->fillAmount(), 1);

  loading->LoadTheGame(nullptr);
  for (int i = 0; i < 40; ++i) engine.Step(0.1f);
  int roots = 0;
  for (GameObject* r : engine.RootObjects()) roots += r->name == "GameRoot1";
  EXPECT_EQ(roots, 1);
  EXPECT_FALSE(SceneManager::Get().IsLoading());
  EXPECT_FALSE(log.Contains("refused")) << log.Text();
}

}  // namespace
