#pragma once
// A named node of the scene: a Transform plus components, owning both its
// components and (through the engine) its children.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace mf {

class Engine;

class GameObject final : public Object {
 public:
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform* transform() const { return transform_; }
  Engine& engine() const { return *engine_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }
  // Marked for removal at the end of this frame (or after its delay ran out).
  bool IsDestroying() const { return destroyMarked_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  // The same into `out` (cleared first): per-frame callers keep its capacity.
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    CollectInChildren(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  uint64_t CreationSequence() const { return sequence_; }
  bool IsDontDestroyOnLoad() const { return dontDestroyOnLoad_; }

  // Adds a component of a registered type (content loading, cloning).
  Component* AddComponent(const TypeInfo& type);

  // Room for `components` (the Transform included) is taken at once.
  GameObject(Engine& engine, std::string name, size_t components = 1);
  ~GameObject() override;

 private:
  friend class Engine;
  friend class Transform;
  friend class Behaviour;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents(out);
    for (auto* child : transform_->children()) child->gameObject()->CollectInChildren(out, includeInactive);
  }
  Component* Attach(std::unique_ptr<Component> c, uint8_t callbacks, const TypeInfo* type);

  Engine* engine_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyMarked_ = false;
  bool dontDestroyOnLoad_ = false;
  bool building_ = false;  // made inside a construction, not yet activated
  uint64_t sequence_ = 0;
  size_t slot_ = 0;  // index in the engine's object list
};

// A callback counts as overridden when the type (or a base between it and
// Behaviour) declares it: &T::Update then names that class, not Behaviour.
// (Comparing member pointers would not work: virtual ones compare by slot.)
template <class T>
constexpr uint8_t CallbackMaskOf() {
  uint8_t mask = 0;
  if constexpr (std::is_base_of_v<Behaviour, T>) {
    using Base = void (Behaviour::*)();
    if (!std::is_same_v<decltype(&T::Update), Base>) mask |= kCallUpdate;
    if (!std::is_same_v<decltype(&T::FixedUpdate), Base>) mask |= kCallFixedUpdate;
    if (!std::is_same_v<decltype(&T::LateUpdate), Base>) mask |= kCallLateUpdate;
    if (!std::is_same_v<decltype(&T::OnTriggerStay), void (Behaviour::*)(Collider&)>) mask |= kCallTriggerStay;
  }
  return mask;
}

const TypeInfo* FindTypeInfo(const std::type_info& t);

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
  static_assert(!std::is_same_v<T, Transform>, "every GameObject already has a Transform");
  constexpr uint8_t mask = CallbackMaskOf<T>();
  return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...), mask, FindTypeInfo(typeid(T))));
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto* child : transform_->children())
    if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return gameObject_->GetComponentInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

}  // namespace mf
