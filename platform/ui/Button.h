#pragma once
// A button: a press and release of the same finger over it clicks it, when
// it is interactable. Its target graphic is tinted by its state (normal,
// pressed, disabled). onClick runs the calls bound in its template (by method
// name, see MethodRegistry.h), then the listeners added from code.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Graphic.h"

namespace mf {

// A call's argument as authored: null (none), a number, a bool or a string.
struct CallArgument {
  nlohmann::json value;
};

template <>
struct FieldCodec<CallArgument> {
  static std::string Name() { return "argument"; }
  static void Read(CallArgument& out, const nlohmann::json& j, ReadContext& c) {
    if (!j.is_null() && !j.is_number() && !j.is_boolean() && !j.is_string())
      c.Fail("a call argument is a number, a bool, a string or null");
    out.value = j;
  }
  static void Copy(CallArgument& d, const CallArgument& s, const CloneContext&) { d = s; }
  static nlohmann::json Write(const CallArgument& v) { return v.value; }
};

// {"target": "@Path" (default: the button's own object), "method": "Name", "argument": ...}
struct PersistentCall {
  Ref<GameObject> target;
  std::string method;
  CallArgument argument;
};

class ButtonClickedEvent {
 public:
  int AddListener(std::function<void()> fn);
  void RemoveListener(int token);
  void RemoveAllListeners();  // listeners from code; bound calls stay
  // Bound calls (on `self` when they name no target), then listeners.
  void Invoke(GameObject& self);
  std::vector<PersistentCall>& persistentCalls() { return calls_; }
  const std::vector<PersistentCall>& persistentCalls() const { return calls_; }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

 private:
  friend class Button;
  std::vector<PersistentCall> calls_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int next_ = 1;
};

// Authored as the list of its bound calls.
template <>
struct FieldCodec<ButtonClickedEvent> {
  using List = std::vector<PersistentCall>;
  static std::string Name() { return FieldCodec<List>::Name(); }
  static void Read(ButtonClickedEvent& out, const nlohmann::json& j, ReadContext& c) {
    FieldCodec<List>::Read(out.persistentCalls(), j, c);
  }
  static void Copy(ButtonClickedEvent& d, const ButtonClickedEvent& s, const CloneContext& ctx) {
    FieldCodec<List>::Copy(d.persistentCalls(), s.persistentCalls(), ctx);
  }
  static nlohmann::json Write(const ButtonClickedEvent& v) { return FieldCodec<List>::Write(v.persistentCalls()); }
};

class Button : public Behaviour {
 public:
  bool interactable() const { return interactable_; }
  void interactable(bool i) { interactable_ = i; }
  Graphic* targetGraphic() const;
  void targetGraphic(Graphic* g) { targetGraphic_ = g; }
  ButtonClickedEvent& onClick() { return onClick_; }

  Color normalColor() const { return normal_; }
  void normalColor(const Color& c) { normal_ = c; }
  Color pressedColor() const { return pressed_; }
  void pressedColor(const Color& c) { pressed_ = c; }
  Color disabledColor() const { return disabled_; }
  void disabledColor(const Color& c) { disabled_ = c; }

  bool isPressed() const { return isPressed_; }
  // Clicks now, as a release over the button would: only when interactable
  // and active. Returns whether it clicked.
  bool Click();
  // The tint for the current state.
  Color CurrentTint() const;

  void OnEnable() override;
  void OnDisable() override;
  static void RegisterType();

 private:
  friend class UiSystem;
  bool interactable_ = true;
  Ref<Graphic> targetGraphic_;
  Color normal_ = Color::White();
  Color pressed_{0.78f, 0.78f, 0.78f, 1};
  Color disabled_{0.78f, 0.78f, 0.78f, 0.5f};
  ButtonClickedEvent onClick_;
  bool isPressed_ = false;
};

}  // namespace mf
