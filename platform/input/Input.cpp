#include "platform/input/Input.h"

#include <algorithm>
#include <array>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace mf {
namespace {
struct KeyNameEntry {
  KeyCode key;
  std::string_view name;
};

const std::vector<KeyNameEntry>& KeyNames() {
  static const std::vector<KeyNameEntry> names = [] {
    static std::vector<std::string> storage;  // backing for generated names
    std::vector<KeyNameEntry> v;
    storage.reserve(64);
    for (int i = 0; i < 26; ++i) {
      storage.push_back(std::string(1, char('A' + i)));
    }
    for (int i = 0; i < 10; ++i) storage.push_back(std::string(1, char('0' + i)));
    for (int i = 1; i <= 12; ++i) storage.push_back("F" + std::to_string(i));
    size_t s = 0;
    for (int i = 0; i < 26; ++i) v.push_back({KeyCode(int(KeyCode::A) + i), storage[s++]});
    for (int i = 0; i < 10; ++i) v.push_back({KeyCode(int(KeyCode::Alpha0) + i), storage[s++]});
    for (int i = 0; i < 12; ++i) v.push_back({KeyCode(int(KeyCode::F1) + i), storage[s++]});
    v.push_back({KeyCode::Space, "Space"});
    v.push_back({KeyCode::Return, "Return"});
    v.push_back({KeyCode::Escape, "Escape"});
    v.push_back({KeyCode::Tab, "Tab"});
    v.push_back({KeyCode::Backspace, "Backspace"});
    v.push_back({KeyCode::LeftArrow, "Left"});
    v.push_back({KeyCode::RightArrow, "Right"});
    v.push_back({KeyCode::UpArrow, "Up"});
    v.push_back({KeyCode::DownArrow, "Down"});
    v.push_back({KeyCode::LeftShift, "LeftShift"});
    v.push_back({KeyCode::RightShift, "RightShift"});
    v.push_back({KeyCode::LeftControl, "LeftControl"});
    v.push_back({KeyCode::RightControl, "RightControl"});
    return v;
  }();
  return names;
}
}  // namespace

std::optional<KeyCode> KeyFromName(std::string_view name) {
  for (auto& e : KeyNames())
    if (e.name.size() == name.size() &&
        std::equal(name.begin(), name.end(), e.name.begin(),
                   [](char a, char b) { return std::toupper(uint8_t(a)) == std::toupper(uint8_t(b)); }))
      return e.key;
  return std::nullopt;
}

std::string_view KeyName(KeyCode key) {
  for (auto& e : KeyNames())
    if (e.key == key) return e.name;
  return "None";
}

int InputSystem::Subscribe(HandlerList& list, Behaviour* owner, FingerHandler h) {
  Handler entry;
  entry.token = nextToken_++;
  entry.fn = std::move(h);
  if (owner) {
    entry.owner = owner;
    entry.ownerEnable = owner->EnableCount() + (owner->isActiveAndEnabled() ? 0 : 1);
  }
  list.push_back(std::move(entry));
  return list.back().token;
}

void InputSystem::Unsubscribe(int token) {
  for (auto* list : {&downHandlers_, &moveHandlers_, &upHandlers_})
    for (auto& h : *list)
      if (h.token == token) h.fn = nullptr;  // erased later; safe inside a handler
}

bool InputSystem::Live(const Handler& h) {
  if (!h.fn) return false;
  if (h.owner.IsNull()) return true;
  const Behaviour* b = h.owner.Get();
  return b && b->isActiveAndEnabled() && b->EnableCount() == h.ownerEnable;
}

bool InputSystem::Dropped(const Handler& h) {
  if (!h.fn) return true;
  if (h.owner.IsNull()) return false;
  const Behaviour* b = h.owner.Get();
  if (!b) return true;
  // Still waiting for the enable it was subscribed for, or in it.
  return b->EnableCount() > h.ownerEnable || (b->EnableCount() == h.ownerEnable && !b->isActiveAndEnabled());
}

void InputSystem::Dispatch(HandlerList& list, const Finger& f) {
  // Nested dispatches (a handler delivering input) must not erase under the
  // outer one; the count comes down even when a handler throws.
  struct Pass {
    InputSystem& in;
    explicit Pass(InputSystem& s) : in(s) { ++in.dispatching_; }
    ~Pass() {
      if (--in.dispatching_ == 0) in.Prune();
    }
  } pass(*this);
  const size_t n = list.size();  // handlers added now hear the next event
  for (size_t i = 0; i < n; ++i) {
    if (!Live(list[i])) continue;
    FingerHandler h = list[i].fn;  // copy: the handler may unsubscribe itself
    h(f);
  }
}

void InputSystem::Prune() {
  for (auto* list : {&downHandlers_, &moveHandlers_, &upHandlers_})
    list->erase(std::remove_if(list->begin(), list->end(), Dropped), list->end());
}

size_t InputSystem::HandlerCount() const {
  size_t n = 0;
  for (auto* list : {&downHandlers_, &moveHandlers_, &upHandlers_})
    n += std::count_if(list->begin(), list->end(), [](const Handler& h) { return !Dropped(h); });
  return n;
}

void InputSystem::OnComponentDestroyed(Component& c) {
  // Frees what a destroyed owner's handlers captured without waiting for the next event.
  if (c.IsBehaviour() && dispatching_ == 0) Prune();
}

Finger* InputSystem::FindByIndex(int index) {
  for (auto& f : fingers_)
    if (f.set && f.index == index) return &f;
  return nullptr;
}

const Finger* InputSystem::FindFinger(uint64_t id) const {
  for (auto& f : fingers_)
    if (f.id == id && f.set) return &f;
  return nullptr;
}

int InputSystem::touchCount() const {
  return static_cast<int>(std::count_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.set; }));
}

void InputSystem::BeginFrame() {
  std::fill(std::begin(keyDown_), std::end(keyDown_), false);
  std::fill(std::begin(keyUp_), std::end(keyUp_), false);
  primaryDown_ = primaryUp_ = false;
  // Fingers released last frame are gone now.
  fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.set; }),
                 fingers_.end());
  for (auto& f : fingers_) {
    f.age += Time::unscaledDeltaTime;
    f.lastScreenPosition = f.screenPosition;
  }
  Deliver();
}

void InputSystem::Deliver() {
  // Events queued by handlers are delivered in the same pass, after the rest.
  for (size_t i = 0; i < queue_.size(); ++i) {
    InputEvent e = queue_[i];
    Apply(e);
  }
  queue_.clear();
}

void InputSystem::Apply(const InputEvent& e) {
  using T = InputEvent::Type;
  switch (e.type) {
    case T::KeyDown:
      if (e.key == KeyCode::None) return;
      if (!keyHeld_[Idx(e.key)]) keyDown_[Idx(e.key)] = true;
      keyHeld_[Idx(e.key)] = true;
      return;
    case T::KeyUp:
      if (e.key == KeyCode::None) return;
      if (keyHeld_[Idx(e.key)]) keyUp_[Idx(e.key)] = true;
      keyHeld_[Idx(e.key)] = false;
      return;
    case T::FingerDown: {
      if (FindByIndex(e.finger)) {
        Log::WarningF("input: finger ", e.finger, " went down twice; the second press is ignored");
        return;
      }
      Finger f;
      f.index = e.finger;
      f.id = nextFingerId_++;
      f.screenPosition = f.lastScreenPosition = f.startScreenPosition = e.position;
      f.set = true;
      fingers_.push_back(f);
      if (!GetPointer()) {
        primary_ = f.id;
        primaryDown_ = true;
        pointerPosition_ = e.position;
      }
      Dispatch(downHandlers_, f);
      return;
    }
    case T::FingerMove: {
      Finger* f = FindByIndex(e.finger);
      if (!f) return;  // moves of a finger that isn't down (mouse hover) are not finger events
      f->screenPosition = e.position;
      if (f->id == primary_) pointerPosition_ = e.position;
      Finger copy = *f;
      Dispatch(moveHandlers_, copy);
      return;
    }
    case T::FingerUp: {
      Finger* f = FindByIndex(e.finger);
      if (!f) return;
      f->screenPosition = e.position;
      f->set = false;
      if (f->id == primary_) {
        primaryUp_ = true;
        pointerPosition_ = e.position;
        primary_ = 0;
      }
      Finger copy = *f;
      Dispatch(upHandlers_, copy);
      return;
    }
  }
}

}  // namespace mf
