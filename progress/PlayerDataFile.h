#pragma once
// Save files holding one PlayerData each: crash-safe writes, bounded reads.

#include <cstddef>
#include <filesystem>

#include "platform/storage/AtomicFile.h"
#include "progress/PlayerDataCodec.h"

// A save file is about 1.5 KB; one this large is not ours.
inline constexpr std::size_t kMaxPlayerDataFileBytes = std::size_t{4} << 20;

// Encodes `data` and replaces the file crash-safely. Never throws: a snapshot
// that cannot be encoded or a file that cannot be written comes back as a
// failed WriteResult with the reason, and the old file stays as it was.
mf::WriteResult SavePlayerDataFile(const std::filesystem::path& path, const PlayerData& data,
                                   const PlayerDataNames& names = {});

// Throws mf::StorageError, its text beginning with the path, when the file cannot
// be read or does not hold a PlayerData of the expected shape.
PlayerData LoadPlayerDataFile(const std::filesystem::path& path, const PlayerDataNames& names = {});
