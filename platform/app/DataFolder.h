#pragma once
#include <string>

namespace mf {
// The persistent data folder: the given folder, else $MARROWFELL_DATA_DIR, else
// the platform's per-user folder for the game. Created if missing; returned
// without a trailing slash (file names begin with "/"). Empty on failure,
// with a log line.
std::string ResolveDataFolder(const std::string& requested);

// Takes an advisory lock (flock) on the folder itself, held until the process
// ends or UnlockDataFolder. When another process holds it, logs one line and
// returns false: this process may read the saves there but writes none.
bool LockDataFolder(const std::string& dir);
// True unless LockDataFolder found the folder taken.
bool DataFolderWritable();
// Drops the lock and the verdict (tests).
void UnlockDataFolder();
}  // namespace mf
