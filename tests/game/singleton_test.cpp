#include "game/Singleton.h"

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

using namespace mf;

namespace {

class SceneService : public Singleton<SceneService> {
 public:
  static inline SceneService* _instance = nullptr;
};

// Named the other way, as some of the game's services are.
class RunService : public Singleton<RunService, SingletonLifetime::Persistent> {
 public:
  static inline RunService* _Instance = nullptr;
  int awakeWork = 0;
  void Awake() override {
    if (!Claim()) return;
    ++awakeWork;
  }
};

TEST(Singleton, SceneSingletonIsTheLatestCreatedAndOnlyItselfClearsTheField) {
  Engine engine;
  auto* a = engine.CreateGameObject("A")->AddComponent<SceneService>();
  EXPECT_EQ(SceneService::_instance, a);
  auto* b = engine.CreateGameObject("B")->AddComponent<SceneService>();
  EXPECT_EQ(SceneService::_instance, b);
  EXPECT_FALSE(a->gameObject()->IsDontDestroyOnLoad());

  engine.DestroyImmediate(a->gameObject());
  EXPECT_EQ(SceneService::_instance, b) << "a stale copy going leaves the live one";
  engine.DestroyImmediate(b->gameObject());
  EXPECT_EQ(SceneService::_instance, nullptr);
}

TEST(Singleton, PersistentKeepsTheFirstCopyAcrossSceneChanges) {
  Engine engine;
  auto* first = engine.CreateGameObject("First")->AddComponent<RunService>();
  EXPECT_EQ(RunService::_Instance, first);
  EXPECT_TRUE(first->gameObject()->IsDontDestroyOnLoad());

  // The next scene brings its own copy: it goes, its own work undone.
  auto* second = engine.CreateGameObject("Second")->AddComponent<RunService>();
  Ref<GameObject> secondObject = second->gameObject();
  EXPECT_EQ(RunService::_Instance, first);
  EXPECT_EQ(second->awakeWork, 0);
  engine.Step(0.02f);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(RunService::_Instance, first);

  Ref<GameObject> firstObject = first->gameObject();
  engine.UnloadSceneObjects();
  EXPECT_TRUE(firstObject);
  EXPECT_EQ(RunService::_Instance, first);
  EXPECT_EQ(first->awakeWork, 1);

  engine.DestroyImmediate(first->gameObject());
  EXPECT_EQ(RunService::_Instance, nullptr);
}

}  // namespace
