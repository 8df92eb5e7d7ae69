#include "platform/core/Assets.h"

#include <map>

#ifndef MF_ASSETS_DIR
#define MF_ASSETS_DIR "assets"
#endif

namespace mf {
namespace {
std::filesystem::path& FolderSlot() {
  static std::filesystem::path folder = MF_ASSETS_DIR;
  return folder;
}
std::map<std::string, Assets::Lookup, std::less<>>& Lookups() {
  static std::map<std::string, Assets::Lookup, std::less<>> m;
  return m;
}
Assets::TemplateLookup& TemplateLookupFn() {
  static Assets::TemplateLookup f;
  return f;
}
}  // namespace

const std::filesystem::path& Assets::Folder() { return FolderSlot(); }
void Assets::SetFolder(std::filesystem::path folder) { FolderSlot() = std::move(folder); }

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
