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

// A behaviour created inside a walk joins that list once the walk ends: the
// walk neither repeats the spawner nor skips the one after it, whichever phase
// the spawner creates it from, even when the newcomer sorts before the spawner.
enum class Phase { FixedUpdate, Update, LateUpdate };

struct Newcomer : Probe {
  Newcomer() { label = "new"; }
};
struct After : Probe {
  After() {
    ExecutionOrder(10);
    label = "after";
  }
};
class PhaseSpawner : public Behaviour {
 public:
  PhaseSpawner() { ExecutionOrder(10); }
  Phase phase = Phase::Update;
  bool armed = false;
  void FixedUpdate() override { Run(Phase::FixedUpdate, "FixedUpdate"); }
  void Update() override { Run(Phase::Update, "Update"); }
  void LateUpdate() override { Run(Phase::LateUpdate, "LateUpdate"); }

 private:
  void Run(Phase p, const char* callback) {
    g_log.push_back(std::string("spawner.") + callback);
    if (p != phase || !armed) return;
    armed = false;
    gameObject()->engine().CreateGameObject("new")->AddComponent<Newcomer>();
  }
};

std::vector<std::string> CallsOf(const std::string& callback) {
  std::vector<std::string> out;
  for (auto& e : g_log)
    if (e.size() > callback.size() && e.compare(e.size() - callback.size(), callback.size(), callback) == 0 &&
        e[e.size() - callback.size() - 1] == '.')
      out.push_back(e);
  return out;
}

TEST_F(LifecycleTest, BehavioursCreatedDuringAWalkJoinItWhenItEnds) {
  struct Case {
    Phase phase;
    std::string callback;
  };
  for (const Case& c : {Case{Phase::FixedUpdate, "FixedUpdate"}, Case{Phase::Update, "Update"},
                        Case{Phase::LateUpdate, "LateUpdate"}}) {
    SCOPED_TRACE(c.callback);
    Engine e;
    e.CreateGameObject("first")->AddComponent<Probe>()->label = "first";
    auto* spawner = e.CreateGameObject("spawner")->AddComponent<PhaseSpawner>();
    spawner->phase = c.phase;
    e.CreateGameObject("after")->AddComponent<After>();
    e.Step(0.02f);  // one fixed step per frame
    spawner->armed = true;
    g_log.clear();
    e.Step(0.02f);
    EXPECT_EQ(CallsOf(c.callback),
              (std::vector<std::string>{"first." + c.callback, "spawner." + c.callback, "after." + c.callback}));
    g_log.clear();
    e.Step(0.02f);
    EXPECT_EQ(CallsOf(c.callback), (std::vector<std::string>{"first." + c.callback, "new." + c.callback,
                                                             "spawner." + c.callback, "after." + c.callback}));
  }
}

// DestroyImmediate called back from a deletion (OnDisable or OnDestroy of an
// object being destroyed) waits for that deletion to finish, then removes its
// object before control returns: nothing in use is freed under the deletion.
class Mortal : public Behaviour {
 public:
  std::string label = "m";
  void OnDisable() override { g_log.push_back(label + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(label + ".OnDestroy"); }
};
class Killer : public Mortal {
 public:
  enum class When { OnDisable, OnDestroy };
  When when = When::OnDisable;
  Ref<GameObject> victim;
  void OnDisable() override {
    Mortal::OnDisable();
    if (when == When::OnDisable) Kill();
  }
  void OnDestroy() override {
    Mortal::OnDestroy();
    if (when == When::OnDestroy) Kill();
  }

 private:
  void Kill() {
    if (GameObject* v = victim.Get()) gameObject()->engine().DestroyImmediate(v);
  }
};

TEST_F(LifecycleTest, DestroyImmediateFromADeletionWaitsForItToFinish) {
  enum class Start { DestroyRoot, DestroyImmediateRoot, DestroyKillerComponent };
  enum class Victim { Child, Root, Other };
  struct Case {
    const char* name;
    Start start;
    Killer::When when;
    Victim victim;
    std::vector<std::string> log;
  };
  const std::vector<std::string> plain{"k.OnDisable", "child.OnDisable", "k.OnDestroy", "child.OnDestroy"};
  const std::vector<Case> cases{
      {"sweep, child from OnDisable", Start::DestroyRoot, Killer::When::OnDisable, Victim::Child, plain},
      {"sweep, root from OnDisable", Start::DestroyRoot, Killer::When::OnDisable, Victim::Root, plain},
      {"sweep, root from OnDestroy", Start::DestroyRoot, Killer::When::OnDestroy, Victim::Root, plain},
      {"sweep, other object from OnDestroy", Start::DestroyRoot, Killer::When::OnDestroy, Victim::Other,
       {"k.OnDisable", "child.OnDisable", "k.OnDestroy", "child.OnDestroy", "other.OnDisable", "other.OnDestroy"}},
      {"immediate, child from OnDisable", Start::DestroyImmediateRoot, Killer::When::OnDisable, Victim::Child,
       plain},
      {"immediate, other object from OnDisable", Start::DestroyImmediateRoot, Killer::When::OnDisable,
       Victim::Other,
       {"k.OnDisable", "child.OnDisable", "k.OnDestroy", "child.OnDestroy", "other.OnDisable", "other.OnDestroy"}},
      {"component, own object from OnDisable", Start::DestroyKillerComponent, Killer::When::OnDisable,
       Victim::Root, {"k.OnDisable", "k.OnDestroy", "child.OnDisable", "child.OnDestroy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject* root = e.CreateGameObject("Root");
    auto* killer = root->AddComponent<Killer>();
    killer->label = "k";
    killer->when = c.when;
    GameObject* child = e.CreateGameObject("Child", root->transform());
    child->AddComponent<Mortal>()->label = "child";
    GameObject* other = e.CreateGameObject("Other");
    other->AddComponent<Mortal>()->label = "other";
    killer->victim = c.victim == Victim::Child ? child : c.victim == Victim::Root ? root : other;
    Ref<GameObject> rootRef = root, childRef = child, otherRef = other;
    e.Step(0.001f);
    g_log.clear();

    switch (c.start) {
      case Start::DestroyRoot:
        e.Destroy(root);
        e.Step(0.001f);
        break;
      case Start::DestroyImmediateRoot:
        e.DestroyImmediate(root);
        break;
      case Start::DestroyKillerComponent:
        e.Destroy(killer);
        e.Step(0.001f);
        break;
    }
    EXPECT_EQ(g_log, c.log);
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(bool(otherRef), c.victim != Victim::Other);
    EXPECT_EQ(e.ObjectCount(), c.victim == Victim::Other ? 0u : 1u);
  }
}

// Activation and Start walk their behaviours by handle, so a callback may
// remove an object of the walk at once.
class SelfRemover : public Behaviour {
 public:
  enum class When { OnEnable, Start };
  When when = When::OnEnable;
  Ref<GameObject> victim;
  void OnEnable() override {
    g_log.push_back("remover.OnEnable");
    if (when == When::OnEnable) Kill();
  }
  void Start() override {
    g_log.push_back("remover.Start");
    if (when == When::Start) Kill();
  }

 private:
  void Kill() {
    if (GameObject* v = victim.Get()) gameObject()->engine().DestroyImmediate(v);
  }
};

TEST_F(LifecycleTest, DestroyImmediateFromOnEnableOrStartSkipsWhatItRemoved) {
  {
    SCOPED_TRACE("OnEnable removes its own object, which has a later behaviour and a child");
    GameObject* go = engine.CreateGameObject("go");
    go->SetActive(false);
    auto* r = go->AddComponent<SelfRemover>();
    r->victim = go;
    go->AddComponent<Probe>()->label = "sibling";
    engine.CreateGameObject("child", go->transform())->AddComponent<Probe>()->label = "child";
    Ref<GameObject> ref = go;
    g_log.clear();
    go->SetActive(true);
    EXPECT_FALSE(ref);
    EXPECT_EQ(g_log, (std::vector<std::string>{"remover.OnEnable"})) << "the sibling and the child never awoke";
  }
  {
    SCOPED_TRACE("Start removes an object whose behaviour waits to start in the same pass");
    g_log.clear();
    auto* r = engine.CreateGameObject("remover")->AddComponent<SelfRemover>();
    r->when = SelfRemover::When::Start;
    GameObject* victim = engine.CreateGameObject("victim");
    victim->AddComponent<Probe>()->label = "victim";
    r->victim = victim;
    g_log.clear();
    engine.Step(0.001f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"remover.Start", "victim.OnDisable", "victim.OnDestroy"}));
  }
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
