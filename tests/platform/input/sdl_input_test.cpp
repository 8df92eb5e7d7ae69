#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputTimeline.h"
#include "platform/input/SdlInput.h"

using namespace mf;

namespace {

// Records what the game's finger handlers and key states see, in order.
struct Recorder {
  std::vector<std::string> log;
  explicit Recorder(InputSystem& in) : input(in) {
    auto fmt = [](const char* what, const Finger& f) {
      std::ostringstream s;
      s << what << " " << f.index << " " << f.screenPosition.x << "," << f.screenPosition.y;
      return s.str();
    };
    in.OnFingerDown([this, fmt](const Finger& f) { log.push_back(fmt("down", f)); });
    in.OnFingerMove([this, fmt](const Finger& f) { log.push_back(fmt("move", f)); });
    in.OnFingerUp([this, fmt](const Finger& f) { log.push_back(fmt("up", f)); });
  }
  void Keys() {
    if (input.GetKeyDown(KeyCode::P)) log.push_back("key P");
  }
  InputSystem& input;
};

SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

SDL_Event Touch(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode k, int repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = k;
  e.key.repeat = Uint8(repeat);
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SdlInput::ConfigureHints();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
};

}  // namespace

// Real SDL events through SDL's queue come out as finger events in order:
// window coordinates become drawable pixels (a 2x high-DPI window here) with
// the origin at the bottom-left; touches SDL mirrors as mouse events, and the
// mouse mirrored as touches, reach the game once.
TEST_F(SdlInputTest, EventsBecomeFingerEventsInOrder) {
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
  Engine engine;
  InputSystem& input = engine.GetSystem<InputSystem>();
  Recorder rec(input);
  SdlInput sdl(input);
  sdl.SetWindowSize(100, 200, 200, 400);

  const SDL_Event events[] = {
      Mouse(SDL_MOUSEMOTION, 5, 5),                      // hover: not a finger
      Mouse(SDL_MOUSEBUTTONDOWN, 10, 20),                // finger 0
      Touch(SDL_FINGERDOWN, 7, 0.25f, 0.75f),            // finger 1 (0 is held by the mouse)
      Mouse(SDL_MOUSEBUTTONDOWN, 25, 150, SDL_TOUCH_MOUSEID),  // the same touch as a mouse: dropped
      Touch(SDL_FINGERDOWN, 0, 0.1f, 0.1f, SDL_MOUSE_TOUCHID), // the mouse as a touch: dropped
      Mouse(SDL_MOUSEMOTION, 30, 40),
      Touch(SDL_FINGERMOTION, 7, 0.5f, 0.5f),
      Mouse(SDL_MOUSEBUTTONUP, 30, 40),
      Touch(SDL_FINGERUP, 7, 0.5f, 0.5f),
      Touch(SDL_FINGERDOWN, 9, 1.f, 0.f),                // reuses index 0
      Touch(SDL_FINGERUP, 9, 1.f, 0.f),
      Key(SDL_KEYDOWN, SDLK_p),
      Key(SDL_KEYDOWN, SDLK_p, 1),                       // auto-repeat: ignored
  };
  for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  SDL_Event e;
  while (SDL_PollEvent(&e)) sdl.Handle(e);
  engine.Step(1.f / 60);
  rec.Keys();

  const std::vector<std::string> expected = {
      "down 0 20,358", "down 1 50,100", "move 0 60,318", "move 1 100,200", "up 0 60,318",
      "up 1 100,200",  "down 0 200,400", "up 0 200,400", "key P",
  };
  EXPECT_EQ(rec.log, expected);
}

// The --input timeline feeds the same queue: the same gestures give the same
// handler calls.
TEST_F(SdlInputTest, TimelineTakesTheSamePath) {
  auto run = [](bool fromTimeline) {
    Engine engine;
    InputSystem& input = engine.GetSystem<InputSystem>();
    Recorder rec(input);
    if (fromTimeline) {
      engine.GetSystem<InputTimeline>().SetEvents(InputTimeline::Parse(R"([
        {"t": 0, "type": "finger_down", "finger": 0, "x": 20, "y": 358},
        {"t": 0, "type": "finger_move", "finger": 0, "x": 60, "y": 318},
        {"t": 0, "type": "finger_up", "finger": 0, "x": 60, "y": 318}])", "t.json"));
    } else {
      SdlInput sdl(input);
      sdl.SetWindowSize(100, 200, 200, 400);
      sdl.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
      sdl.Handle(Mouse(SDL_MOUSEMOTION, 30, 40));
      sdl.Handle(Mouse(SDL_MOUSEBUTTONUP, 30, 40));
    }
    engine.Step(1.f / 60);
    return rec.log;
  };
  EXPECT_EQ(run(true), run(false));
  EXPECT_EQ(run(true).size(), 3u);
}
