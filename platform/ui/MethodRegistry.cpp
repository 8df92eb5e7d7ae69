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

namespace {
bool Fits(MethodRegistry::ArgKind k, const nlohmann::json& a);
const char* Describe(MethodRegistry::ArgKind k);
}  // namespace

bool MethodRegistry::Invoke(GameObject& target, std::string_view name, const nlohmann::json& argument) {
  auto it = Table().find(name);
  if (it == Table().end()) {
    Log::ErrorF("click on '", target.name, "': no method named \"", name, "\" is registered");
    return false;
  }
  for (auto& c : target.components())
    for (auto& e : it->second)
      if (e.isA(c.get())) {
        if (!Fits(e.arg, argument)) {
          Log::ErrorF("click on '", target.name, "': method \"", name, "\" takes ", Describe(e.arg));
          return false;
        }
        e.invoke(c.get(), argument);
        return true;
      }
  Log::ErrorF("click on '", target.name, "': none of its components has the method \"", name, "\"");
  return false;
}

namespace {
bool Fits(MethodRegistry::ArgKind k, const nlohmann::json& a) {
  using K = MethodRegistry::ArgKind;
  switch (k) {
    case K::None: return a.is_null();
    case K::Int: return a.is_number_integer();
    case K::Float: return a.is_number();
    case K::Bool: return a.is_boolean();
    case K::String: return a.is_string();
  }
  return false;
}
const char* Describe(MethodRegistry::ArgKind k) {
  using K = MethodRegistry::ArgKind;
  switch (k) {
    case K::None: return "no argument";
    case K::Int: return "an int argument";
    case K::Float: return "a float argument";
    case K::Bool: return "a bool argument";
    case K::String: return "a string argument";
  }
  return "";
}
}  // namespace

std::string MethodRegistry::CheckArgument(std::string_view name, const nlohmann::json& a) {
  auto it = Table().find(name);
  if (it == Table().end() || it->second.empty()) return "no method named \"" + std::string(name) + "\" is registered";
  for (auto& e : it->second)
    if (Fits(e.arg, a)) return "";
  return "method \"" + std::string(name) + "\" takes " + Describe(it->second.front().arg);
}

}  // namespace mf
