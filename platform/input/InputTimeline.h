#pragma once
// A recorded input timeline (--input FILE): events at game time t, fed into
// the InputSystem queue through the same path as real devices.
//
// File format (JSON, comments allowed), an array or {"events": [...]}:
//   {"t": 1.0, "type": "key_down", "key": "N"}
//   {"t": 1.1, "type": "key_up",   "key": "N"}
//   {"t": 1.0, "type": "key_press", "key": "N"}          down now, up one frame later
//   {"t": 2.0, "type": "finger_down", "finger": 0, "x": 270, "y": 480}
//   {"t": 2.1, "type": "finger_move", "finger": 0, "x": 300, "y": 480}
//   {"t": 2.5, "type": "finger_up",   "finger": 0, "x": 300, "y": 480}
//   {"t": 3.0, "type": "tap", "x": 270, "y": 480}          finger 0 down, up one frame later
//   {"t": 3.0, "type": "tap", "target": "Canvas/Panel/Continue"}   at the centre of a UI element
// t is seconds of unscaled game time (frames × frame time in a fixed-step run), so
// input still arrives while the game is paused. Positions are pixels, origin bottom-left.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/Input.h"

namespace mf {

struct TimelineEvent {
  float t = 0;
  InputEvent event;
  std::string target;  // for taps on a named interface element
  bool releaseNextFrame = false;
};

class InputTimeline : public EngineSystem {
 public:
  // Finds the pixel centre of an interface element by its path (installed by the UI).
  using TargetLocator = std::function<std::optional<Vector2>(const std::string& path)>;

  explicit InputTimeline(Engine& engine) : engine_(engine) {}
  int Priority() const override { return SystemOrder::InputTimeline; }
  void BeginFrame() override;

  // Throws std::runtime_error with a message naming the file and the event.
  static std::vector<TimelineEvent> Parse(const std::string& text, const std::string& fileName);
  static std::vector<TimelineEvent> Load(const std::string& path);
  void SetEvents(std::vector<TimelineEvent> events);
  bool Finished() const { return next_ >= events_.size() && releases_.empty(); }
  static void SetTargetLocator(TargetLocator locator);

 private:
  Engine& engine_;
  std::vector<TimelineEvent> events_;
  size_t next_ = 0;
  std::vector<InputEvent> releases_;
};

}  // namespace mf
