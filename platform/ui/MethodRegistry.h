#pragma once
// Methods callable by name from content: a button's click is bound in its
// template to a method of a component on a target object:
//
//   "onClick": [{"target": "@Panel/Close", "method": "CloseArmoryPanel"},
//               {"target": "@", "method": "RVShow", "argument": "firerate"}]
//
// Game code registers the methods it exposes once at start-up, before content
// loads (content validation rejects unknown names):
//
//   MethodRegistry::Register<WindowManager>("CloseArmoryPanel", &WindowManager::CloseArmoryPanel);
//   MethodRegistry::Register<RVButton>("RVShow", &RVButton::RVShow);   // void RVShow(std::string)
//
// Methods take no argument or one int, float, bool or string. A name may be
// registered for several types; a call goes to the first component of the
// target object (in component order) whose type has it. The platform
// registers "Play" and "Stop" for ParticleSystem (with its children) and
// AudioSource.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"

namespace mf {

class GameObject;

class MethodRegistry {
 public:
  enum class ArgKind { None, Int, Float, Bool, String };

  template <class T>
  static void Register(std::string name, void (T::*fn)()) {
    Add(std::move(name), ArgKind::None, &IsA<T>,
        [fn](Component* c, const nlohmann::json&) { (static_cast<T*>(c)->*fn)(); });
  }
  template <class T, class A>
  static void Register(std::string name, void (T::*fn)(A)) {
    using Arg = std::remove_cv_t<std::remove_reference_t<A>>;
    static_assert(std::is_same_v<Arg, int> || std::is_same_v<Arg, float> || std::is_same_v<Arg, bool> ||
                      std::is_same_v<Arg, std::string>,
                  "methods bound from content take no argument or one int, float, bool or string");
    Add(std::move(name), KindOf<Arg>(), &IsA<T>,
        [fn](Component* c, const nlohmann::json& j) { (static_cast<T*>(c)->*fn)(j.get<Arg>()); });
  }

  // A callable instead of a member function: fn(T&).
  template <class T>
  static void RegisterCall(std::string name, std::function<void(T&)> fn) {
    Add(std::move(name), ArgKind::None, &IsA<T>,
        [fn](Component* c, const nlohmann::json&) { fn(*static_cast<T*>(c)); });
  }

  static bool Has(std::string_view name);
  // The argument kind of a registered name (the first registration's).
  static ArgKind ArgumentOf(std::string_view name);
  // True when some component of `target` has the method.
  static bool Accepts(const GameObject& target, std::string_view name);
  // Calls the method on the first component of `target` that has it; false
  // (logged) when none has.
  static bool Invoke(GameObject& target, std::string_view name, const nlohmann::json& argument);
  // Checks that `argument` fits the method; returns a reason, or "" when it does.
  static std::string CheckArgument(std::string_view name, const nlohmann::json& argument);

 private:
  using Invoker = std::function<void(Component*, const nlohmann::json&)>;
  using TypeTest = bool (*)(const Component*);
  struct Entry {
    ArgKind arg;
    TypeTest isA;
    Invoker invoke;
  };
  template <class T>
  static bool IsA(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
  }
  template <class A>
  static constexpr ArgKind KindOf() {
    if constexpr (std::is_same_v<A, int>) return ArgKind::Int;
    else if constexpr (std::is_same_v<A, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<A, bool>) return ArgKind::Bool;
    else return ArgKind::String;
  }
  static void Add(std::string name, ArgKind arg, TypeTest isA, Invoker invoke);
  static std::map<std::string, std::vector<Entry>, std::less<>>& Table();
};

}  // namespace mf
