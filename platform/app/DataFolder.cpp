#include "platform/app/DataFolder.h"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"

namespace mf {
namespace {
int lockFd = -1;
bool writable = true;
}  // namespace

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

bool LockDataFolder(const std::string& dir) {
  UnlockDataFolder();
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // No lock to be had means no other instance can be told apart; writes go on.
    Log::WarningF("cannot lock the data folder ", dir, ": ", std::strerror(errno));
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      writable = false;
      Log::WarningF("another instance of the game is using ", dir, ": playing without saving");
      return false;
    }
    Log::WarningF("cannot lock the data folder ", dir, ": ", std::strerror(error));
    return true;
  }
  lockFd = fd;
  return true;
}

bool DataFolderWritable() { return writable; }

void UnlockDataFolder() {
  if (lockFd >= 0) ::close(lockFd);
  lockFd = -1;
  writable = true;
}

}  // namespace mf
