/*
 * Saves a PlayerData to a file and loads it back through the codec. Saving reports a failure in
 * its result, while loading throws, with the path put in front of decoding errors.
 */
#include "progress/PlayerDataFile.h"

#include <exception>
#include <vector>

#include "platform/core/Log.h"

mf::WriteResult SavePlayerDataFile(const std::filesystem::path& path, const PlayerData& data,
                                   const PlayerDataNames& names)
{
    std::vector<std::uint8_t> bytes;
    try {
        // Encoding finishes before the file is touched, so a snapshot that can't be encoded leaves
        // an existing save as it was.
        EncodePlayerData(data, bytes, names);
    } catch (const std::exception& e) {
        return mf::WriteResult::Failure("cannot save " + path.string() + ": " + e.what());
    }
    return mf::WriteFileAtomically(path, bytes);
}

PlayerData LoadPlayerDataFile(const std::filesystem::path& path, const PlayerDataNames& names)
{
    const std::vector<std::uint8_t> bytes = mf::ReadFileBytes(path, kMaxPlayerDataFileBytes);
    std::vector<std::string> notes;
    try {
        PlayerData data = DecodePlayerData(bytes, names, &notes);
        for (const std::string& note : notes)
            mf::Log::WarningF(path.string(), ": ", note);
        return data;
    } catch (const mf::StorageError& e) {
        throw mf::StorageError(path.string() + ": " + e.what());
    }
}
