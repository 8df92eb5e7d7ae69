#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/InputTimeline.h"

using namespace mf;

namespace {

TEST(InputTest, TimelineEventsArriveInOrderThroughTheFingerHandlers) {
  Engine engine;
  auto& input = engine.GetSystem<InputSystem>();
  std::vector<std::string> seen;
  auto describe = [&](const char* what) {
    return [&seen, what](const Finger& f) {
      seen.push_back(std::string(what) + std::to_string(f.index) + "@" + std::to_string(int(f.screenPosition.x)) +
                     "," + std::to_string(int(f.screenPosition.y)));
    };
  };
  input.OnFingerDown(describe("down"));
  input.OnFingerMove(describe("move"));
  input.OnFingerUp(describe("up"));
  engine.GetSystem<InputTimeline>().SetEvents(InputTimeline::Parse(R"({"events": [
      // comments are allowed
      {"t": 0.1, "type": "finger_down", "finger": 0, "x": 10, "y": 20},
      {"t": 0.1, "type": "finger_down", "finger": 1, "x": 50, "y": 60},
      {"t": 0.2, "type": "finger_move", "finger": 0, "x": 15, "y": 25},
      {"t": 0.3, "type": "finger_up", "finger": 1, "x": 55, "y": 65},
      {"t": 0.3, "type": "finger_up", "finger": 0, "x": 15, "y": 25},
      {"t": 0.4, "type": "tap", "x": 5, "y": 5},
      {"t": 0.4, "type": "key_press", "key": "N"}
  ]})", "t.json"));
  bool nDown = false, nUpLater = false, pointerDown = false;
  for (int i = 0; i < 8; ++i) {
    engine.Step(0.1f);
    nDown |= Input::GetKeyDown(KeyCode::N);
    nUpLater |= nDown && Input::GetKeyUp(KeyCode::N);
    pointerDown |= Input::GetMouseButtonDown(0);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"down0@10,20", "down1@50,60", "move0@15,25", "up1@55,65", "up0@15,25", "down0@5,5",
                                            "up0@5,5"}));
  EXPECT_TRUE(nDown);
  EXPECT_TRUE(nUpLater);
  EXPECT_TRUE(pointerDown);
  EXPECT_EQ(input.touchCount(), 0);
}

TEST(InputTest, PrimaryPointerIsTheFirstFingerDown) {
  Engine engine;
  auto& input = engine.GetSystem<InputSystem>();
  input.Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 2, {100, 100}});
  input.Enqueue({InputEvent::Type::FingerDown, KeyCode::None, 3, {300, 300}});
  engine.Step(0.01f);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector2(100, 100));
  input.Enqueue({InputEvent::Type::FingerMove, KeyCode::None, 3, {310, 300}});
  input.Enqueue({InputEvent::Type::FingerMove, KeyCode::None, 2, {120, 100}});
  engine.Step(0.01f);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vector2(120, 100));
  input.Enqueue({InputEvent::Type::FingerUp, KeyCode::None, 2, {120, 100}});
  engine.Step(0.01f);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST(InputTest, BadTimelinesGetAClearError) {
  struct Case {
    const char* text;
    const char* expect;
  };
  const Case cases[] = {
      {"[{\"t\": 1, \"type\": \"key_down\", \"key\": \"Banana\"}]", "t.json: /events/0: unknown key \"Banana\""},
      {"[{\"t\": -1, \"type\": \"tap\", \"x\": 1, \"y\": 1}]", "/events/0: \"t\" must be a number >= 0"},
      {"[{\"t\": 1, \"type\": \"finger_down\"}]", "/events/0: \"x\" and \"y\" pixel positions are needed"},
      {"[{\"t\": 1, \"type\": \"wave\"}]", "/events/0: unknown event type \"wave\""},
      {"[{\"t\": 1,", "t.json: [json.exception.parse_error"},
      {"{\"nope\": 1}", "t.json: expected an array of events"},
  };
  for (auto& c : cases) {
    try {
      InputTimeline::Parse(c.text, "t.json");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
  }
}

}  // namespace
