#include <gtest/gtest.h>

#include "platform/core/Instantiate.h"
#include "platform/core/Reflection.h"
#include "platform/input/Input.h"
#include "platform/input/InputTimeline.h"
#include "platform/ui/MethodRegistry.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace mf;
using namespace mf::test;

namespace {

class ClickLog : public Behaviour {
 public:
  int clicks = 0;
  std::string mode;
  void OnContinue() { ++clicks; }
  void Choose(std::string m) { mode = std::move(m); }
};

void RegisterClickLog() {
  TypeRegistry::Instance().Component<ClickLog>("ClickLog");
  MethodRegistry::Register<ClickLog>("OnContinue", &ClickLog::OnContinue);
  MethodRegistry::Register<ClickLog>("Choose", &ClickLog::Choose);
}

const Vector2 kMid{0.5f, 0.5f};

class ButtonTest : public UiGlTest {
 protected:
  void SetUp() override {
    UiGlTest::SetUp();
    RegisterClickLog();
    // A pixel canvas: canvas units are screen pixels.
    canvas = MakeCanvas(*engine, {1, 1}, 0, ScaleMode::ConstantPixelSize);
  }
  Button* MakeButton(const char* name, Vector2 pos, Vector2 size = {100, 60}) {
    Image* img = MakeImage(*engine, canvas, name, {{0, 0}, {0, 0}, kMid, pos, size});
    return img->gameObject()->AddComponent<Button>();
  }
  void Finger(InputEvent::Type type, Vector2 p, int finger = 0) {
    InputEvent e;
    e.type = type;
    e.finger = finger;
    e.position = p;
    engine->GetSystem<InputSystem>().Enqueue(e);
  }
  void Tap(Vector2 down, Vector2 up) {
    Finger(InputEvent::Type::FingerDown, down);
    engine->Step(1.f / 60);
    Finger(InputEvent::Type::FingerUp, up);
    engine->Step(1.f / 60);
  }
  GameObject* canvas = nullptr;
};

}  // namespace

// A click is a press and a release of the same finger over the same
// interactable button, with nothing above it catching the ray.
TEST_F(ButtonTest, InjectedFingersClickOnlyAPressAndReleaseOverTheButton) {
  struct Case {
    const char* what;
    Vector2 down, up;
    bool interactable, shielded, onLabel;
    int clicks;
  };
  const Case cases[] = {
      {"press and release on it", {100, 100}, {110, 95}, true, false, false, 1},
      {"released outside", {100, 100}, {200, 100}, true, false, false, 0},
      {"pressed outside, released on it", {200, 100}, {100, 100}, true, false, false, 0},
      {"not interactable", {100, 100}, {100, 100}, false, false, false, 0},
      {"a panel above it", {100, 100}, {100, 100}, true, true, false, 0},
      {"on its label (a child target)", {100, 100}, {100, 100}, true, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Button* b = MakeButton("Continue", {100, 100});
    auto* log = b->gameObject()->AddComponent<ClickLog>();
    int listened = 0;
    b->onClick().AddListener([&] { ++listened; });
    b->onClick().persistentCalls().push_back({nullptr, "OnContinue", {}});
    b->interactable(c.interactable);
    GameObject* shield = nullptr;
    if (c.shielded) shield = MakeImage(*engine, canvas, "Shield", {{0, 0}, {1, 1}, kMid, {0, 0}, {0, 0}})->gameObject();
    if (c.onLabel) {
      auto* label = MakeRect(*engine, b->gameObject(), "Label", {kMid, kMid, kMid, {0, 0}, {80, 40}});
      label->gameObject()->AddComponent<Text>()->text("Go");
    }
    Tap(c.down, c.up);
    EXPECT_EQ(log->clicks, c.clicks);
    EXPECT_EQ(listened, c.clicks);
    EXPECT_FALSE(b->isPressed());
    engine->DestroyImmediate(b->gameObject());
    if (shield) engine->DestroyImmediate(shield);
  }
}

// Two fingers on two buttons click each their own; a listener removed in a
// click no longer runs.
TEST_F(ButtonTest, FingersArePairedWithTheButtonTheyPressed) {
  Button* a = MakeButton("A", {60, 60});
  Button* b = MakeButton("B", {250, 60});
  int ca = 0, cb = 0;
  a->onClick().AddListener([&] { ++ca; });
  int token = 0;
  token = b->onClick().AddListener([&] {
    ++cb;
    b->onClick().RemoveListener(token);
  });
  Finger(InputEvent::Type::FingerDown, {60, 60}, 0);
  Finger(InputEvent::Type::FingerDown, {250, 60}, 1);
  engine->Step(1.f / 60);
  EXPECT_TRUE(a->isPressed());
  EXPECT_TRUE(b->isPressed());
  Finger(InputEvent::Type::FingerUp, {250, 60}, 1);
  Finger(InputEvent::Type::FingerUp, {60, 60}, 0);
  engine->Step(1.f / 60);
  EXPECT_EQ(ca, 1);
  EXPECT_EQ(cb, 1);
  Tap({250, 60}, {250, 60});
  EXPECT_EQ(cb, 1);
}

namespace {
// A panel template: a button whose click calls a method of a child, by name.
Template PanelTemplate(const nlohmann::json& onClick) {
  auto comp = [](const char* type, nlohmann::json fields) {
    ComponentDesc d;
    d.type = TypeRegistry::Instance().Find(type);
    d.fields = std::move(fields);
    d.jsonPath = std::string("/components/") + type;
    return d;
  };
  Template t;
  t.name = "panel";
  t.file = "test/panel.json";
  t.root.name = "Panel";
  t.root.components.push_back(comp("RectTransform", {{"anchorMin", {0, 0}}, {"anchorMax", {0, 0}},
                                                     {"anchoredPosition", {100, 100}}, {"sizeDelta", {100, 60}}}));
  t.root.components.push_back(comp("Image", {{"sprite", "sprite:panel"}, {"imageType", "Sliced"}}));
  t.root.components.push_back(comp("Button", {{"onClick", onClick}}));
  TemplateNode logic;
  logic.name = "Logic";
  logic.components.push_back(comp("ClickLog", nlohmann::json::object()));
  t.root.children.push_back(logic);
  return t;
}
}  // namespace

TEST_F(ButtonTest, ClickBoundByMethodNameInTheTemplate) {
  Template t = PanelTemplate({{{"target", "@Logic"}, {"method", "Choose"}, {"argument", "firerate"}},
                              {{"target", "@Logic"}, {"method", "OnContinue"}}});
  GameObject* panel = Instantiate(t, canvas->transform());
  ASSERT_NE(panel, nullptr);
  auto* log = panel->transform()->Find("Logic")->gameObject()->GetComponent<ClickLog>();
  Tap({100, 100}, {100, 100});
  EXPECT_EQ(log->mode, "firerate");
  EXPECT_EQ(log->clicks, 1);

  // A copy binds to its own child.
  GameObject* copy = Instantiate(*panel, canvas->transform());
  copy->GetComponent<RectTransform>()->anchoredPosition({250, 100});
  Tap({250, 100}, {250, 100});
  EXPECT_EQ(copy->transform()->Find("Logic")->gameObject()->GetComponent<ClickLog>()->clicks, 1);
  EXPECT_EQ(log->clicks, 1);

  // The input timeline taps an element by its path through the same path.
  InputTimeline::SetTargetLocator([this](const std::string& path) { return engine->GetSystem<UiSystem>().CenterOf(path); });
  InputTimeline& timeline = engine->GetSystem<InputTimeline>();
  timeline.SetEvents(InputTimeline::Parse(R"([{"t": 0, "type": "tap", "target": "Canvas/Panel"}])", "tap.json"));
  engine->Step(1.f / 60);
  engine->Step(1.f / 60);
  EXPECT_EQ(log->clicks, 2);
  InputTimeline::SetTargetLocator(nullptr);
}

TEST_F(ButtonTest, BadBindingsStopTheLoadWithThePathAndReason) {
  struct Case {
    nlohmann::json call;
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {{{"target", "@Logic"}, {"method", "OnContinu"}}, "/onClick/0/method", "unknown method \"OnContinu\""},
      {{{"target", "@Logic"}, {"method", "Choose"}, {"argument", 3}}, "/onClick/0/method", "takes a string argument"},
      {{{"target", "@"}, {"method", "OnContinue"}}, "/onClick/0/target", "has no component with the method"},
      {{{"target", "@Nope"}, {"method", "OnContinue"}}, "/onClick/0/target", "unresolved reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call.dump());
    Template t = PanelTemplate(nlohmann::json::array({c.call}));
    try {
      BuildTemplateTree(*engine, t, nullptr);
      ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
      EXPECT_NE(e.path().find(c.path), std::string::npos) << e.path();
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
    }
  }
}

// The interactable look: the target graphic is tinted grey and half clear
// when not interactable, grey while pressed.
TEST_F(ButtonTest, InteractableLookTintsTheTargetGraphic) {
  Button* b = MakeButton("B", {100, 100});
  auto shade = [&] { return Frame().At(100, 100).r; };
  EXPECT_NEAR(shade(), 1.f, 0.02f);
  b->interactable(false);
  EXPECT_NEAR(shade(), 0.78f * 0.5f, 0.03f);  // over the black background
  b->interactable(true);
  Finger(InputEvent::Type::FingerDown, {100, 100});
  EXPECT_NEAR(shade(), 0.78f, 0.03f);
  Finger(InputEvent::Type::FingerUp, {100, 100});
  EXPECT_NEAR(shade(), 1.f, 0.02f);
}
