#pragma once
// The base of the game's singletons. Each keeps itself in a public static
// field of its own class, under the name the rest of the game uses
// (`_instance` or `_Instance`):
//
//   class LevelController : public Singleton<LevelController> {
//    public:
//     static inline LevelController* _instance = nullptr;
//
// The base sets that field at creation (Awake) and clears it when the object
// it names is destroyed. A persistent singleton also survives scene changes,
// and a second copy (brought in by a later scene) destroys itself and keeps
// the first. A subclass that needs its own Awake calls Claim() first and
// stops when it returns false; its own OnDestroy calls Singleton::OnDestroy().
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

enum class SingletonLifetime { Scene, Persistent };

template <class T, SingletonLifetime Lifetime = SingletonLifetime::Scene>
class Singleton : public mf::Behaviour {
 public:
  void Awake() override { Claim(); }
  void OnDestroy() override {
    if (Slot() == static_cast<T*>(this)) Slot() = nullptr;
  }

 protected:
  // Makes this object the instance. False only for a second persistent copy,
  // which is already on its way out.
  bool Claim() {
    T*& slot = Slot();
    T* self = static_cast<T*>(this);
    if constexpr (Lifetime == SingletonLifetime::Persistent) {
      if (slot && slot != self) {
        mf::Destroy(gameObject());
        return false;
      }
      if (!slot) mf::DontDestroyOnLoad(gameObject());
    }
    slot = self;
    return true;
  }

 private:
  // T is complete wherever this is instantiated: in the bodies above.
  static T*& Slot() {
    if constexpr (requires { T::_instance; }) return T::_instance;
    else return T::_Instance;
  }
};
