#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "content_test_types.h"
#include "platform/content/ContentDatabase.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

using namespace mf;
using namespace mf::test;
using ::testing::ElementsAre;

namespace {

constexpr float kFrame = 1.f / 60.f;

class SceneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    ContentLoadResult r = ContentDatabase::LoadAll(Fixture("good"));
    ASSERT_TRUE(r) << r.error;
    db = std::move(r.database);
    Journal::Lines().clear();
  }
  void TearDown() override { ClearAssetLookups(); }

  std::vector<std::string> RootNames() const {
    std::vector<std::string> names;
    for (GameObject* r : engine.RootObjects()) names.push_back(r->name);
    return names;
  }
  static bool Logged(const std::string& line) {
    auto& l = Journal::Lines();
    return std::find(l.begin(), l.end(), line) != l.end();
  }

  std::unique_ptr<ContentDatabase> db;  // outlives the engine's objects
  Engine engine;
  SceneManager& scenes = engine.GetSystem<SceneManager>();
};

TEST_F(SceneManagerTest, LoadSceneReplacesTheSceneAndKeepsDontDestroyOnLoadObjects) {
  EXPECT_FALSE(scenes.GetActiveScene().IsValid());
  EXPECT_EQ(scenes.sceneCountInBuildSettings(), 2);

  ASSERT_TRUE(scenes.LoadScene(0));
  EXPECT_EQ(scenes.GetActiveScene().name, "boot");
  EXPECT_EQ(scenes.GetActiveScene().buildIndex, 0);
  EXPECT_THAT(RootNames(), ElementsAre("Services", "Splash"));
  GameObject* services = engine.Find("Services");
  ASSERT_NE(services, nullptr);
  EXPECT_TRUE(services->IsDontDestroyOnLoad());
  engine.Step(kFrame);

  ASSERT_TRUE(scenes.LoadScene("arena"));
  EXPECT_EQ(scenes.GetActiveScene().name, "arena");
  EXPECT_EQ(scenes.GetActiveScene().buildIndex, 1);
  EXPECT_THAT(RootNames(), ElementsAre("Services", "Ground", "Z", "Spawner"));
  EXPECT_EQ(engine.Find("Services"), services);
  EXPECT_TRUE(Logged("Splash:OnDestroy"));
  EXPECT_FALSE(Logged("Services:OnDestroy"));
  auto* spawner = engine.Find("Spawner")->GetComponent<Probe>();
  EXPECT_EQ(spawner->tr.Get(), engine.Find("Spawner/Muzzle")->transform());
  EXPECT_EQ(spawner->spawn.get(), db->FindTemplate("brute"));
  EXPECT_NEAR(engine.Find("Z")->transform()->position().z, 5, 1e-5);

  // A scene outside the build index loads by name.
  ASSERT_TRUE(scenes.LoadScene("menu"));
  EXPECT_EQ(scenes.GetActiveScene().buildIndex, -1);
  EXPECT_THAT(RootNames(), ElementsAre("Services", "Switch"));

  LogCapture log;
  EXPECT_FALSE(scenes.LoadScene("nowhere"));
  EXPECT_FALSE(scenes.LoadScene(2));
  EXPECT_TRUE(log.Contains("LoadScene: no scene named \"nowhere\"")) << log.Text();
  EXPECT_TRUE(log.Contains("LoadScene: no scene with build index 2 (good/scenes/index.json lists 2)")) << log.Text();
  EXPECT_EQ(scenes.GetActiveScene().name, "menu");
}

TEST_F(SceneManagerTest, AsyncLoadBuildsOverFramesAndSwapsOnlyAtTheEnd) {
  ASSERT_TRUE(scenes.LoadScene("boot"));
  engine.Step(kFrame);
  GameObject* splash = engine.Find("Splash");
  const size_t before = engine.ObjectCount();

  AsyncOperation op = scenes.LoadSceneAsync(1);  // arena: three root objects, one per frame
  ASSERT_TRUE(op.valid());
  EXPECT_FALSE(op.isDone());
  EXPECT_EQ(op.progress(), 0);

  std::vector<float> progress;
  {
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame) {
      engine.Step(kFrame);
      progress.push_back(op.progress());
      // Still the old scene: it keeps running, the new one is built but asleep.
      EXPECT_FALSE(op.isDone());
      EXPECT_EQ(engine.Find("Splash"), splash);
      EXPECT_EQ(scenes.GetActiveScene().name, "boot");
      EXPECT_EQ(engine.Find("Ground"), nullptr);
      EXPECT_FALSE(Logged("Ground:Awake"));
      EXPECT_GT(engine.ObjectCount(), before);
      // One load at a time.
      EXPECT_FALSE(scenes.LoadSceneAsync("boot").valid());
      EXPECT_TRUE(scenes.LoadSceneAsync("boot").isDone());
      EXPECT_FALSE(scenes.LoadScene("menu"));
    }
    EXPECT_TRUE(log.Contains("LoadScene: \"boot\" refused: \"arena\" is still loading")) << log.Text();
    EXPECT_TRUE(log.Contains("LoadScene: \"menu\" refused: \"arena\" is still loading")) << log.Text();
  }
  EXPECT_THAT(progress, ElementsAre(0.25f, 0.5f, 0.75f));

  engine.Step(kFrame);
  EXPECT_TRUE(op.isDone());
  EXPECT_EQ(op.progress(), 1);
  EXPECT_EQ(scenes.GetActiveScene().name, "arena");
  EXPECT_THAT(RootNames(), ElementsAre("Services", "Ground", "Z", "Spawner"));
  EXPECT_NE(engine.Find("Ground"), nullptr);
  EXPECT_NE(engine.Find("Z/Head/Eye"), nullptr);
  // The old scene went before the new one woke.
  auto& lines = Journal::Lines();
  auto gone = std::find(lines.begin(), lines.end(), "Splash:OnDestroy");
  auto woke = std::find(lines.begin(), lines.end(), "Ground:Awake");
  ASSERT_NE(gone, lines.end());
  ASSERT_NE(woke, lines.end());
  EXPECT_LT(gone, woke);
  EXPECT_FALSE(Logged("Services:OnDestroy"));

  // Done: a new load is accepted again.
  EXPECT_TRUE(scenes.LoadSceneAsync("boot").valid());
}

TEST_F(SceneManagerTest, ABehaviourLoadingASceneFinishesItsFrameFirst) {
  ASSERT_TRUE(scenes.LoadScene("menu"));
  auto* switcher = engine.Find("Switch")->GetComponent<SceneSwitcher>();
  Ref<SceneSwitcher> handle(switcher);
  engine.Step(kFrame);  // Update asks for "arena": the swap waits for the frame's end
  EXPECT_FALSE(handle);
  EXPECT_EQ(scenes.GetActiveScene().name, "arena");
  EXPECT_THAT(RootNames(), ElementsAre("Ground", "Z", "Spawner"));
  EXPECT_FALSE(scenes.IsLoading());
}

}  // namespace
