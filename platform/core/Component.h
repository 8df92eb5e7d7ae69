#pragma once
// Components and behaviours: the parts that make up a game object.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Ref.h"

namespace mf {

class GameObject;
class Transform;
class Collider;
class Behaviour;
class Engine;
class Coroutine;
struct TypeInfo;
using CoroutineId = uint64_t;  // 0: none

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const { return transform_; }
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // The registered type of this component, when it has one (set on creation).
  const TypeInfo* Type() const { return type_; }
  bool IsBehaviour() const { return isBehaviour_; }
  Behaviour* AsBehaviour();

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  Transform* transform_ = nullptr;  // the object's, kept here: read on every hot path
  const TypeInfo* type_ = nullptr;

 protected:
  bool isBehaviour_ = false;  // saves a dynamic_cast on every lifecycle walk
};

// Which per-frame callbacks a behaviour type overrides; only those are called.
enum CallbackMask : uint8_t {
  kCallUpdate = 1,
  kCallFixedUpdate = 2,
  kCallLateUpdate = 4,
  kCallTriggerStay = 8,  // handed out per pair and step: physics skips the rest
};

class Behaviour : public Component {
 public:
  Behaviour() { isBehaviour_ = true; }
  // Lifecycle, in the engine's frame order. See docs/ARCHITECTURE.md.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

  bool enabled() const { return enabled_; }
  void enabled(bool e);
  bool isActiveAndEnabled() const { return activeAndEnabled_; }
  bool started() const { return started_; }
  // Rises each time the behaviour becomes active and enabled, so that what was
  // set up for one enable (owned finger handlers) can tell the next one apart.
  uint32_t EnableCount() const { return enableCount_; }
  bool Overrides(CallbackMask m) const { return (callbacks_ & m) != 0; }

  // Timed sequences owned by this behaviour (platform/sched). A coroutine stops
  // when the object is deactivated or destroyed; delayed calls end only with
  // the behaviour.
  CoroutineId StartCoroutine(Coroutine&& routine);
  void StopCoroutine(CoroutineId id);
  void StopAllCoroutines();
  void Invoke(std::function<void()> fn, float delay);
  void InvokeRepeating(std::function<void()> fn, float delay, float repeatRate);
  void CancelInvoke();

  // Callback order: lower first; equal priorities run in creation order.
  int ExecutionOrder() const { return executionOrder_; }
  void ExecutionOrder(int order) { executionOrder_ = order; }

 private:
  friend class GameObject;
  friend class Engine;
  bool enabled_ = true;
  bool activeAndEnabled_ = false;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  uint8_t callbacks_ = 0;
  uint32_t enableCount_ = 0;
  int executionOrder_ = 0;
  uint64_t sequence_ = 0;
  uint64_t bornFrame_ = 0;
};

}  // namespace mf
