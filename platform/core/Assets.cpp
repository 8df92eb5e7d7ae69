#include "platform/core/Assets.h"

#include <map>

namespace mf {
namespace {
std::map<std::string, Assets::Lookup, std::less<>>& Lookups() {
  static std::map<std::string, Assets::Lookup, std::less<>> m;
  return m;
}
Assets::TemplateLookup& TemplateLookupFn() {
  static Assets::TemplateLookup f;
  return f;
}
}  // namespace

void Assets::SetLookup(std::string_view kind, Lookup lookup) { Lookups()[std::string(kind)] = std::move(lookup); }
void Assets::ClearLookup(std::string_view kind) {
  auto it = Lookups().find(kind);
  if (it != Lookups().end()) Lookups().erase(it);
}
bool Assets::Exists(std::string_view kind, std::string_view name) {
  auto it = Lookups().find(kind);
  return it == Lookups().end() || !it->second || it->second(name);
}
void Assets::SetTemplateLookup(TemplateLookup lookup) { TemplateLookupFn() = std::move(lookup); }
const Template* Assets::FindTemplate(std::string_view name) {
  auto& f = TemplateLookupFn();
  return f ? f(name) : nullptr;
}

}  // namespace mf
