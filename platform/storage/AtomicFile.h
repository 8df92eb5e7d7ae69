#pragma once
// Crash-safe file replacement: the new contents go to a temporary file in the
// same folder, are flushed and synced to the device, and only then renamed over
// the target. A crash or failure at any point leaves either the old file or the
// new one, never a torn mix; on failure the old file is untouched.
//
// Each write has a temporary of its own ("<target>.tmp.<pid>.<n>"), created
// exclusively and without following links: two writers never share one, and a
// planted file or link at that name is never written through.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace mf {

// Outcome of a write: ok, or the reason in a readable text (file and cause).
struct WriteResult {
    bool ok = true;
    std::string error;

    explicit operator bool() const { return ok; }
    static WriteResult Failure(std::string why) { return {false, std::move(why)}; }
};

// The two steps of a replacement, apart so a test can stop between them.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    // Removes a temporary file that was written but not committed.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Writes `bytes` to a new temporary file beside the target, then flushes
    // and syncs it. The target is not touched.
    WriteResult WriteTemp(std::span<const std::uint8_t> bytes);
    // Renames the temporary file over the target.
    WriteResult Commit();
    // Leaves the temporary file where it is, as a crash before the rename would.
    void Abandon() { pending_ = false; }

    const std::filesystem::path& TargetPath() const { return target_; }
    // Empty until WriteTemp has created the file.
    const std::filesystem::path& TempPath() const { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool pending_ = false;
};

// WriteTemp then Commit. Never throws.
WriteResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Removes the temporaries that crashed writes of `target` left behind (links
// are removed, not followed). Only the process that owns the folder may call
// it: another writer's temporary would vanish before its rename. Returns the
// number removed.
int RemoveLeftoverTemps(const std::filesystem::path& target);

// Whole contents of a file. Throws StorageError when it cannot be opened or
// read, or is larger than maxBytes (a file from outside is not trusted to be small).
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes);

} // namespace mf
