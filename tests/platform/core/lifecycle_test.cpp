#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"

using namespace mf;

namespace {

std::vector<std::string> g_log;

class Probe : public Behaviour {
 public:
  std::string label = "p";
  void Awake() override { g_log.push_back(label + ".Awake"); }
  void OnEnable() override { g_log.push_back(label + ".OnEnable"); }
  void Start() override { g_log.push_back(label + ".Start"); }
  void Update() override { g_log.push_back(label + ".Update"); }
  void FixedUpdate() override { g_log.push_back(label + ".FixedUpdate"); }
  void LateUpdate() override { g_log.push_back(label + ".LateUpdate"); }
  void OnDisable() override { g_log.push_back(label + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(label + ".OnDestroy"); }
};

struct LateProbe : Probe {
  LateProbe() { label = "late"; }
};

class Spawner : public Behaviour {
 public:
  void Update() override {
    if (spawned) return;
    spawned = true;
    gameObject()->engine().CreateGameObject("late")->AddComponent<LateProbe>();
  }
  bool spawned = false;
};

void RegisterProbe() {
  TypeRegistry::Instance().Component<Probe>("Probe").Field("label", &Probe::label);
}

Template TwoLevelTemplate() {
  Template t;
  t.name = "pair";
  t.root.name = "Parent";
  ComponentDesc c;
  c.type = TypeRegistry::Instance().Find("Probe");
  c.fields = {{"label", "parent"}};
  t.root.components.push_back(c);
  TemplateNode child;
  child.name = "Child";
  c.fields = {{"label", "child"}};
  child.components.push_back(c);
  t.root.children.push_back(child);
  return t;
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProbe();
    g_log.clear();
  }
  Engine engine;
};

TEST_F(LifecycleTest, InstantiateAwakensAndEnablesAtOnceParentsFirst) {
  Template t = TwoLevelTemplate();
  GameObject* root = Instantiate(t);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"parent.Awake", "parent.OnEnable", "child.Awake", "child.OnEnable"}));
  g_log.clear();
  engine.Step(0.02f);
  // Start comes before the first FixedUpdate and Update; one fixed step of 0.02.
  EXPECT_EQ(g_log, (std::vector<std::string>{"parent.Start", "child.Start", "parent.FixedUpdate", "child.FixedUpdate",
                                             "parent.Update", "child.Update", "parent.LateUpdate", "child.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectAwakensOnFirstActivationAndDisablesOnDeactivation) {
  GameObject* go = engine.CreateGameObject("go");
  go->SetActive(false);
  go->AddComponent<Probe>();
  EXPECT_TRUE(g_log.empty());
  engine.Step(0.01f);
  EXPECT_TRUE(g_log.empty()) << "inactive objects get no calls";
  go->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  g_log.clear();
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"p.OnDisable", "p.OnEnable"})) << "Awake runs once";
}

TEST_F(LifecycleTest, DisabledBehaviourGetsNoFrameCallsAndStartWaitsForEnable) {
  GameObject* go = engine.CreateGameObject("go");
  auto* p = go->AddComponent<Probe>();
  p->enabled(false);
  g_log.clear();
  engine.Step(0.01f);
  EXPECT_TRUE(g_log.empty());
  p->enabled(true);
  engine.Step(0.01f);  // the second 0.01 completes a fixed step
  EXPECT_EQ(g_log, (std::vector<std::string>{"p.OnEnable", "p.Start", "p.FixedUpdate", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, ObjectsCreatedDuringAFrameActFromTheNextOne) {
  engine.CreateGameObject("spawner")->AddComponent<Spawner>();
  engine.Step(0.001f);  // Spawner starts and spawns "late" during its Update
  EXPECT_EQ(g_log, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
  g_log.clear();
  engine.Step(0.001f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndTakesChildren) {
  Template t = TwoLevelTemplate();
  GameObject* root = Instantiate(t);
  Ref<GameObject> parent = root;
  Ref<GameObject> child = root->transform()->GetChild(0)->gameObject();
  engine.Step(0.001f);
  g_log.clear();

  Destroy(root);
  EXPECT_TRUE(parent) << "still there until the end of the frame";
  EXPECT_TRUE(root->IsDestroying());
  engine.Step(0.001f);
  EXPECT_FALSE(parent);
  EXPECT_FALSE(child);
  EXPECT_EQ(g_log, (std::vector<std::string>{"parent.Update", "child.Update", "parent.LateUpdate",
                                             "child.LateUpdate", "parent.OnDisable", "child.OnDisable",
                                             "parent.OnDestroy", "child.OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyWithDelayRunsOnScaledTime) {
  GameObject* go = engine.CreateGameObject("go");
  Ref<GameObject> ref = go;
  Destroy(go, 0.5f);
  for (int i = 0; i < 4; ++i) engine.Step(0.1f);
  EXPECT_TRUE(ref);
  Time::timeScale = 0;
  for (int i = 0; i < 10; ++i) engine.Step(0.1f);
  EXPECT_TRUE(ref) << "paused time holds the delay";
  Time::timeScale = 1;
  engine.Step(0.1f);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, HandlesCompareFalseAfterDestroyEvenWhenTheSlotIsReused) {
  GameObject* a = engine.CreateGameObject("a");
  Ref<GameObject> ra = a;
  uint32_t slot = ra.Index();
  engine.DestroyImmediate(a);
  EXPECT_FALSE(ra);
  EXPECT_TRUE(ra == nullptr);
  // The freed slot is taken by the next object; the old handle must not see it.
  GameObject* b = nullptr;
  for (int i = 0; i < 4 && (!b || Ref<GameObject>(b).Index() != slot); ++i) b = engine.CreateGameObject("b");
  ASSERT_EQ(Ref<GameObject>(b).Index(), slot);
  EXPECT_FALSE(ra);
  EXPECT_NE(ra.Get(), b);
  Ref<GameObject> none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none.IsNull());
}

TEST_F(LifecycleTest, CallbacksFollowExecutionOrderThenCreationOrder) {
  struct Early : Probe {
    Early() {
      ExecutionOrder(-10);
      label = "early";
    }
  };
  engine.CreateGameObject("a")->AddComponent<Probe>()->label = "first";
  engine.CreateGameObject("b")->AddComponent<Probe>()->label = "second";
  engine.CreateGameObject("c")->AddComponent<Early>();
  engine.Step(0.001f);
  g_log.clear();
  engine.Step(0.001f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"early.Update", "first.Update", "second.Update", "early.LateUpdate",
                                             "first.LateUpdate", "second.LateUpdate"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheSubtreeAndReactivationRestoresIt) {
  Template t = TwoLevelTemplate();
  GameObject* root = Instantiate(t);
  GameObject* child = root->transform()->GetChild(0)->gameObject();
  child->SetActive(false);
  g_log.clear();
  root->SetActive(false);
  EXPECT_EQ(g_log, (std::vector<std::string>{"parent.OnDisable"})) << "the inactive child was already disabled";
  EXPECT_FALSE(child->activeInHierarchy());
  g_log.clear();
  root->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"parent.OnEnable"}));
  EXPECT_FALSE(child->activeInHierarchy()) << "activeSelf false keeps it off";
  child->SetActive(true);
  EXPECT_TRUE(child->activeInHierarchy());
}

// A system first asked for inside a phase joins from the next phase: the
// system that asked runs once, and the newcomer, though it sorts first, is
// not skipped or doubled.
struct LoggingSystem : EngineSystem {
  explicit LoggingSystem(Engine&) {}
  virtual const char* Name() const = 0;
  void BeginFrame() override { g_log.push_back(std::string(Name()) + ".BeginFrame"); }
  void EndFrame() override { g_log.push_back(std::string(Name()) + ".EndFrame"); }
};
struct EarlySystem : LoggingSystem {
  using LoggingSystem::LoggingSystem;
  int Priority() const override { return -100; }
  const char* Name() const override { return "early"; }
};
struct AskingSystem : LoggingSystem {
  Engine& engine;
  explicit AskingSystem(Engine& e) : LoggingSystem(e), engine(e) {}
  const char* Name() const override { return "asking"; }
  void BeginFrame() override {
    LoggingSystem::BeginFrame();
    engine.GetSystem<EarlySystem>();
  }
};

TEST_F(LifecycleTest, ASystemCreatedDuringAPhaseJoinsFromTheNextPhase) {
  engine.GetSystem<AskingSystem>();
  engine.Step(0.001f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"asking.BeginFrame", "early.EndFrame", "asking.EndFrame"}));
  g_log.clear();
  engine.Step(0.001f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"early.BeginFrame", "asking.BeginFrame", "early.EndFrame",
                                             "asking.EndFrame"}));
}

}  // namespace
