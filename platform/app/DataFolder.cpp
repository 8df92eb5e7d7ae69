#include "platform/app/DataFolder.h"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"

namespace mf {

std::string ResolveDataFolder(const std::string& requested) {
  std::string dir = requested;
  if (dir.empty())
    if (const char* env = std::getenv("MARROWFELL_DATA_DIR"); env && *env) dir = env;
  if (dir.empty()) {
    if (char* pref = SDL_GetPrefPath("Marrowfell", "Marrowfell")) {
      dir = pref;
      SDL_free(pref);
    }
  }
  if (dir.empty()) {
    Log::Error("no data folder: pass --data-dir DIR or set MARROWFELL_DATA_DIR");
    return {};
  }
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    Log::ErrorF("cannot create the data folder ", dir, ": ", ec.message());
    return {};
  }
  return dir;
}

}  // namespace mf
