#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"

using namespace mf;

namespace {

std::vector<std::string> g_heard;

// Subscribes in OnEnable and never unsubscribes: ownership does that.
class Listener : public Behaviour {
 public:
  std::string label = "listener";
  void OnEnable() override {
    Input::System().OnFingerDown(*this, [this](const Finger&) { g_heard.push_back(label); });
  }
};

class FingerHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_heard.clear(); }
  // One press and release of finger 0, delivered at the start of a frame.
  void Tap() {
    input.Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 0, {10, 10}});
    input.Enqueue({InputEvent::Type::FingerUp, KeyCode::None, 0, {10, 10}});
    engine.Step(0.01f);
  }
  Engine engine;
  InputSystem& input = engine.GetSystem<InputSystem>();
};

TEST_F(FingerHandlerTest, OwnedHandlersAreDroppedWhenTheOwnerStopsAndComeBackOnceWithIt) {
  struct Case {
    const char* name;
    void (*stop)(Engine&, Listener&);
    void (*resume)(Listener&);  // null: the owner is gone
  };
  const Case cases[] = {
      {"disable", [](Engine&, Listener& l) { l.enabled(false); }, [](Listener& l) { l.enabled(true); }},
      {"deactivate", [](Engine&, Listener& l) { l.gameObject()->SetActive(false); },
       [](Listener& l) { l.gameObject()->SetActive(true); }},
      {"deactivate parent", [](Engine&, Listener& l) { l.transform()->parent()->gameObject()->SetActive(false); },
       [](Listener& l) { l.transform()->parent()->gameObject()->SetActive(true); }},
      {"destroy object", [](Engine& e, Listener& l) { e.Destroy(l.gameObject()); }, nullptr},
      {"destroy component", [](Engine& e, Listener& l) { e.Destroy(&l); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_heard.clear();
    GameObject* parent = engine.CreateGameObject("parent");
    Ref<Listener> listener = engine.CreateGameObject("child", parent->transform())->AddComponent<Listener>();
    Tap();
    EXPECT_EQ(g_heard, std::vector<std::string>{"listener"});
    EXPECT_EQ(input.HandlerCount(), 1u);

    c.stop(engine, *listener);
    engine.Step(0.01f);  // a destroy takes effect at the end of the frame
    Tap();
    EXPECT_EQ(g_heard, std::vector<std::string>{"listener"}) << "not called once its owner stopped";
    EXPECT_EQ(input.HandlerCount(), 0u) << "dropped, not kept for later";
    if (c.resume) {
      c.resume(*listener);  // OnEnable subscribes again
      Tap();
      EXPECT_EQ(g_heard, (std::vector<std::string>{"listener", "listener"})) << "heard once, not twice";
    }
    engine.DestroyImmediate(parent);
  }
  EXPECT_EQ(input.HandlerCount(), 0u);
}

TEST_F(FingerHandlerTest, AHandlerSubscribedWhileItsOwnerIsDisabledStartsAtItsNextEnable) {
  GameObject* go = engine.CreateGameObject("go");
  go->SetActive(false);
  auto* owner = go->AddComponent<Behaviour>();
  int token = input.OnFingerDown(*owner, [](const Finger&) { g_heard.push_back("owned"); });
  Tap();
  EXPECT_TRUE(g_heard.empty());
  go->SetActive(true);
  Tap();
  EXPECT_EQ(g_heard, std::vector<std::string>{"owned"});
  input.Unsubscribe(token);  // the token still ends it early
  Tap();
  EXPECT_EQ(g_heard, std::vector<std::string>{"owned"});
  EXPECT_EQ(input.HandlerCount(), 0u);
}

// Changes made by a handler take effect at once for the rest of the dispatch:
// what it removes (or whose owner it disables) is not called, what it adds
// hears the next event. Adding many forces the list to grow under the walk.
TEST_F(FingerHandlerTest, HandlersAddedOrRemovedDuringADispatchAreSafe) {
  GameObject* go = engine.CreateGameObject("go");
  auto* owner = go->AddComponent<Behaviour>();
  int later = 0;
  int self = 0;
  self = input.OnFingerDown([&](const Finger&) {
    g_heard.push_back("self");
    input.Unsubscribe(self);
  });
  input.OnFingerDown([&](const Finger&) {
    g_heard.push_back("changer");
    input.Unsubscribe(later);
    owner->enabled(false);
    for (int i = 0; i < 100; ++i) input.OnFingerDown([i](const Finger&) {
      if (i == 0) g_heard.push_back("added");
    });
  });
  later = input.OnFingerDown([](const Finger&) { g_heard.push_back("removed"); });
  input.OnFingerDown(*owner, [](const Finger&) { g_heard.push_back("disabled owner"); });
  input.OnFingerDown([](const Finger&) { g_heard.push_back("last"); });
  Tap();
  EXPECT_EQ(g_heard, (std::vector<std::string>{"self", "changer", "last"}));
  g_heard.clear();
  Tap();
  EXPECT_EQ(g_heard, (std::vector<std::string>{"changer", "last", "added"}))
      << "the handlers added by the first event hear this one; those added now, the next";
}

}  // namespace
