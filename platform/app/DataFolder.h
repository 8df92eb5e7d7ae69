#pragma once
#include <string>

namespace mf {
// The persistent data folder: the given folder, else $MARROWFELL_DATA_DIR, else
// the platform's per-user folder for the game. Created if missing; returned
// without a trailing slash (file names begin with "/"). Empty on failure,
// with a log line.
std::string ResolveDataFolder(const std::string& requested);
}  // namespace mf
