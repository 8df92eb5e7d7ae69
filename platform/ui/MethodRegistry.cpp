#include "platform/ui/MethodRegistry.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace mf {

std::map<std::string, std::vector<MethodRegistry::Entry>, std::less<>>& MethodRegistry::Table() {
  static std::map<std::string, std::vector<Entry>, std::less<>> t;
  return t;
}

void MethodRegistry::Add(std::string name, ArgKind arg, TypeTest isA, Invoker invoke) {
  auto& list = Table()[std::move(name)];
  for (auto& e : list)
    if (e.isA == isA) {  // registered again for the same type: replace
      e = {arg, isA, std::move(invoke)};
      return;
    }
  list.push_back({arg, isA, std::move(invoke)});
}

bool MethodRegistry::Has(std::string_view name) { return Table().count(name) > 0; }

MethodRegistry::ArgKind MethodRegistry::ArgumentOf(std::string_view name) {
  auto it = Table().find(name);
  return it == Table().end() || it->second.empty() ? ArgKind::None : it->second.front().arg;
}

bool MethodRegistry::Accepts(const GameObject& target, std::string_view name) {
  auto it = Table().find(name);
  if (it == Table().end()) return false;
  for (auto& c : target.components())
    for (auto& e : it->second)
      if (e.isA(c.get())) return true;
  return false;
}

bool MethodRegistry::Invoke(GameObject& target, std::string_view name, const nlohmann::json& argument) {
  auto it = Table().find(name);
  if (it == Table().end()) {
    Log::ErrorF("click on '", target.name, "': no method named \"", name, "\" is registered");
    return false;
  }
  for (auto& c : target.components())
    for (auto& e : it->second)
      if (e.isA(c.get())) {
        if (!CheckArgument(name, argument).empty()) {
          Log::ErrorF("click on '", target.name, "': ", CheckArgument(name, argument));
          return false;
        }
        e.invoke(c.get(), argument);
        return true;
      }
  Log::ErrorF("click on '", target.name, "': none of its components has the method \"", name, "\"");
  return false;
}

std::string MethodRegistry::CheckArgument(std::string_view name, const nlohmann::json& a) {
  switch (ArgumentOf(name)) {
    case ArgKind::None:
      return a.is_null() ? "" : "method \"" + std::string(name) + "\" takes no argument";
    case ArgKind::Int:
      return a.is_number_integer() ? "" : "method \"" + std::string(name) + "\" takes an int argument";
    case ArgKind::Float:
      return a.is_number() ? "" : "method \"" + std::string(name) + "\" takes a float argument";
    case ArgKind::Bool:
      return a.is_boolean() ? "" : "method \"" + std::string(name) + "\" takes a bool argument";
    case ArgKind::String:
      return a.is_string() ? "" : "method \"" + std::string(name) + "\" takes a string argument";
  }
  return "";
}

}  // namespace mf
