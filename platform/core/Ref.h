#pragma once
// Weak handles to engine objects. A handle is {index, generation}; all-zero is
// null and indices start at 1. A handle to a destroyed object compares false,
// even after a new object has taken the freed slot.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/core/ObjectMemory.h"

namespace mf {

class Object;

class ObjectTable {
 public:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
  };
  static uint32_t Register(Object* o, uint32_t* generationOut);
  static void Release(uint32_t index);
  static Object* Resolve(uint32_t index, uint32_t generation) {
    auto& s = Slots();
    if (index == 0 || index >= s.size()) return nullptr;
    const Slot& slot = s[index];
    return slot.generation == generation ? slot.object : nullptr;
  }
  static size_t LiveCount();

 private:
  static std::vector<Slot>& Slots();
  static std::vector<uint32_t>& FreeList();
};

// Base of everything a handle may name (game objects and components).
class Object {
 public:
  Object() { index_ = ObjectTable::Register(this, &generation_); }
  virtual ~Object() { ObjectTable::Release(index_); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // From the object memory's size classes (see ObjectMemory.h); the virtual
  // destructor hands delete the size of the object's own class.
  static void* operator new(std::size_t n) { return ObjectMemory::Allocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { ObjectMemory::Free(p, n); }
  static void* operator new(std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
  static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }

  uint32_t HandleIndex() const { return index_; }
  uint32_t HandleGeneration() const { return generation_; }
  // Stable id for the object's lifetime (unique across the run).
  uint64_t InstanceId() const { return (uint64_t(generation_) << 32) | index_; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {  // NOLINT: implicit by design, like a pointer
    if (p) {
      index_ = static_cast<const Object*>(p)->HandleIndex();
      generation_ = static_cast<const Object*>(p)->HandleGeneration();
    }
  }
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.Get()) {}

  T* Get() const {
    Object* o = ObjectTable::Resolve(index_, generation_);
    if (!o) return nullptr;
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Object>) return o;
    else return static_cast<T*>(o);
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator!() const { return Get() == nullptr; }
  bool IsNull() const { return index_ == 0; }  // never set (vs. set but gone)
  void Reset() { index_ = generation_ = 0; }

  friend bool operator==(const Ref& a, const Ref& b) {
    // Two dead handles are equal (both "null"), like comparing with null.
    T* pa = a.Get();
    T* pb = b.Get();
    return pa == pb;
  }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

  uint32_t Index() const { return index_; }
  uint32_t Generation() const { return generation_; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// Checked downcast of a handle (dynamic).
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
  return Ref<T>(dynamic_cast<T*>(r.Get()));
}

}  // namespace mf
