#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/MethodRegistry.h"
#include "platform/ui/UiSystem.h"

namespace mf {

int ButtonClickedEvent::AddListener(std::function<void()> fn) {
  int token = next_++;
  listeners_.emplace_back(token, std::move(fn));
  return token;
}

void ButtonClickedEvent::RemoveListener(int token) {
  for (auto& [t, fn] : listeners_)
    if (t == token) fn = nullptr;
}

void ButtonClickedEvent::RemoveAllListeners() {
  for (auto& [t, fn] : listeners_) fn = nullptr;
}

void ButtonClickedEvent::Invoke(GameObject& self) {
  // Copies: a call may rebind the button or destroy objects.
  const Ref<GameObject> selfRef(&self);
  std::vector<PersistentCall> calls = calls_;
  for (const PersistentCall& call : calls) {
    GameObject* target = call.target.IsNull() ? selfRef.Get() : call.target.Get();
    if (!target) {
      Log::ErrorF("click: the target of \"", call.method, "\" no longer exists");
      continue;
    }
    MethodRegistry::Invoke(*target, call.method, call.argument.value);
  }
  auto listeners = listeners_;
  for (auto& [t, fn] : listeners)
    if (fn) fn();
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](auto& p) { return !p.second; }),
                   listeners_.end());
}

Graphic* Button::targetGraphic() const {
  if (Graphic* g = targetGraphic_.Get()) return g;
  return targetGraphic_.IsNull() ? GetComponent<Graphic>() : nullptr;
}

Color Button::CurrentTint() const {
  if (!interactable_) return disabled_;
  return isPressed_ ? pressed_ : normal_;
}

bool Button::Click() {
  if (!interactable_ || !isActiveAndEnabled()) return false;
  Engine& engine = gameObject()->engine();
  const Ref<Button> self(this);
  onClick_.Invoke(*gameObject());
  if (Button* b = self.Get()) engine.GetSystem<UiSystem>().NotifyClick(*b);
  return true;
}

void Button::OnEnable() { gameObject()->engine().GetSystem<UiSystem>().AddButton(this); }

void Button::OnDisable() {
  isPressed_ = false;
  if (Graphic* g = targetGraphic()) g->tint(Color::White());
  gameObject()->engine().GetSystem<UiSystem>().RemoveButton(this);
}

void Button::RegisterType() {
  auto& reg = TypeRegistry::Instance();
  auto call = reg.Struct<PersistentCall>("PersistentCall");
  call.Field("target", &PersistentCall::target)
      .Field("method", &PersistentCall::method)
      .Field("argument", &PersistentCall::argument);
  // Check bindings when content is read: the method must be registered, take
  // the authored argument, and exist on the target object. (Fields are read
  // in key order: argument, method, target.)
  for (FieldInfo& f : call.Info().fields) {
    if (f.name == "method") {
      auto read = f.read;
      f.read = [read](void* owner, const nlohmann::json& j, ReadContext& c) {
        read(owner, j, c);
        auto* pc = static_cast<PersistentCall*>(owner);
        if (!MethodRegistry::Has(pc->method))
          c.Fail("unknown method \"" + pc->method + "\" (game code registers it with MethodRegistry::Register)");
        std::string why = MethodRegistry::CheckArgument(pc->method, pc->argument.value);
        if (!why.empty()) c.Fail(why);
      };
    } else if (f.name == "target") {
      auto read = f.read;
      f.read = [read](void* owner, const nlohmann::json& j, ReadContext& c) {
        size_t before = c.pendingRefs ? c.pendingRefs->size() : 0;
        read(owner, j, c);
        if (!c.pendingRefs || c.pendingRefs->size() == before) return;
        PendingRef& ref = c.pendingRefs->back();
        auto bind = ref.bind;
        std::string path = c.path;
        auto* pc = static_cast<PersistentCall*>(owner);
        ref.bind = [bind, path, pc](GameObject* node) {
          bind(node);
          if (node && !pc->method.empty() && !MethodRegistry::Accepts(*node, pc->method))
            throw ContentError(path, "the target '" + node->name + "' has no component with the method \"" +
                                         pc->method + "\"");
        };
      };
    }
  }
  reg.Component<Button>("Button")
      .Field("interactable", &Button::interactable_)
      .Field("targetGraphic", &Button::targetGraphic_)
      .Field("normalColor", &Button::normal_)
      .Field("pressedColor", &Button::pressed_)
      .Field("disabledColor", &Button::disabled_)
      .Field("onClick", &Button::onClick_);
}

}  // namespace mf
