#pragma once
// Input: queued events (from the window, the --input timeline, tests or the
// bot) delivered at the start of each frame, in the order they arrived, so
// that recorded input replays exactly. Fingers carry pixel positions with the
// origin at the bottom-left; the mouse acts as finger 0 on desktop.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace mf {

enum class KeyCode : int {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Space, Return, Escape, Tab, Backspace, LeftArrow, RightArrow, UpArrow, DownArrow,
  LeftShift, RightShift, LeftControl, RightControl,
  Count
};
// Names as written in timelines: "A".."Z", "0".."9", "F1".."F12", "Space",
// "Return", "Escape", "Tab", "Backspace", "Left", "Right", "Up", "Down", "LeftShift", ...
std::optional<KeyCode> KeyFromName(std::string_view name);
std::string_view KeyName(KeyCode key);

struct Finger {
  int index = -1;     // 0 for the mouse; touch fingers by their order of arrival
  uint64_t id = 0;    // unique per press: the handle game code keeps (0: none)
  Vector2 screenPosition{0, 0};
  Vector2 lastScreenPosition{0, 0};
  Vector2 startScreenPosition{0, 0};
  bool set = false;   // held down
  float age = 0;      // seconds (unscaled) since it went down
  Vector2 ScreenDelta() const { return screenPosition - lastScreenPosition; }
};

struct InputEvent {
  enum class Type { KeyDown, KeyUp, FingerDown, FingerMove, FingerUp };
  Type type = Type::KeyDown;
  KeyCode key = KeyCode::None;
  int finger = 0;
  Vector2 position{0, 0};  // pixels, origin bottom-left
};

class InputSystem : public EngineSystem {
 public:
  using FingerHandler = std::function<void(const Finger&)>;

  explicit InputSystem(Engine& engine) : engine_(engine) {}
  int Priority() const override { return SystemOrder::Input; }
  void BeginFrame() override;

  void Enqueue(const InputEvent& e) { queue_.push_back(e); }
  // Delivers the queue now (tests that drive input outside a frame).
  void Deliver();

  // Finger handlers run in subscription order; the token unsubscribes. A
  // handler added during a dispatch hears the next event; one removed during
  // a dispatch is not called again, not even for the current event.
  int OnFingerDown(FingerHandler h) { return Subscribe(downHandlers_, nullptr, std::move(h)); }
  int OnFingerMove(FingerHandler h) { return Subscribe(moveHandlers_, nullptr, std::move(h)); }
  int OnFingerUp(FingerHandler h) { return Subscribe(upHandlers_, nullptr, std::move(h)); }
  // Handlers owned by a behaviour, like its coroutines: called only while the
  // owner is active and enabled, and dropped when it is disabled, deactivated
  // or destroyed (subscribe in OnEnable; nothing to undo in OnDisable). One
  // subscribed while the owner is not active and enabled starts at its next
  // enable. The token still unsubscribes early.
  int OnFingerDown(Behaviour& owner, FingerHandler h) { return Subscribe(downHandlers_, &owner, std::move(h)); }
  int OnFingerMove(Behaviour& owner, FingerHandler h) { return Subscribe(moveHandlers_, &owner, std::move(h)); }
  int OnFingerUp(Behaviour& owner, FingerHandler h) { return Subscribe(upHandlers_, &owner, std::move(h)); }
  void Unsubscribe(int token);
  // Handlers subscribed and not yet dropped (live or waiting for their owner's enable).
  size_t HandlerCount() const;
  void OnComponentDestroyed(Component& c) override;

  bool GetKey(KeyCode k) const { return keyHeld_[Idx(k)]; }
  bool GetKeyDown(KeyCode k) const { return keyDown_[Idx(k)]; }
  bool GetKeyUp(KeyCode k) const { return keyUp_[Idx(k)]; }

  // The primary pointer: mouse button 0 or the first touch.
  bool GetPointer() const { return primary_ != 0 && FindFinger(primary_) != nullptr; }
  bool GetPointerDown() const { return primaryDown_; }
  bool GetPointerUp() const { return primaryUp_; }
  Vector2 pointerPosition() const { return pointerPosition_; }

  // Fingers held now (and those released this frame, with set == false).
  const std::vector<Finger>& Fingers() const { return fingers_; }
  const Finger* FindFinger(uint64_t id) const;
  int touchCount() const;

 private:
  struct Handler {
    int token = 0;
    FingerHandler fn;  // null once unsubscribed
    Ref<Behaviour> owner;  // null handle: not owned
    uint32_t ownerEnable = 0;  // the owner's EnableCount it belongs to
  };
  using HandlerList = std::vector<Handler>;
  static size_t Idx(KeyCode k) { return static_cast<size_t>(k); }
  static bool Live(const Handler& h);
  static bool Dropped(const Handler& h);
  int Subscribe(HandlerList& list, Behaviour* owner, FingerHandler h);
  void Dispatch(HandlerList& list, const Finger& f);
  void Prune();
  void Apply(const InputEvent& e);
  Finger* FindByIndex(int index);

  Engine& engine_;
  std::vector<InputEvent> queue_;
  std::vector<Finger> fingers_;
  HandlerList downHandlers_, moveHandlers_, upHandlers_;
  int nextToken_ = 1;
  int dispatching_ = 0;  // lists are pruned only when no dispatch runs
  uint64_t nextFingerId_ = 1;
  bool keyHeld_[static_cast<size_t>(KeyCode::Count)] = {};
  bool keyDown_[static_cast<size_t>(KeyCode::Count)] = {};
  bool keyUp_[static_cast<size_t>(KeyCode::Count)] = {};
  uint64_t primary_ = 0;
  bool primaryDown_ = false, primaryUp_ = false;
  Vector2 pointerPosition_{0, 0};
};

// Facade on the current engine, for game code.
struct Input {
  static InputSystem& System() { return Engine::Get().GetSystem<InputSystem>(); }
  static bool GetKey(KeyCode k) { return System().GetKey(k); }
  static bool GetKeyDown(KeyCode k) { return System().GetKeyDown(k); }
  static bool GetKeyUp(KeyCode k) { return System().GetKeyUp(k); }
  static bool GetMouseButton(int b) { return b == 0 && System().GetPointer(); }
  static bool GetMouseButtonDown(int b) { return b == 0 && System().GetPointerDown(); }
  static bool GetMouseButtonUp(int b) { return b == 0 && System().GetPointerUp(); }
  static Vector2 mousePosition() { return System().pointerPosition(); }
  static int touchCount() { return System().touchCount(); }
};

}  // namespace mf
