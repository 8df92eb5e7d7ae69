#pragma once
// Crash-safe file replacement: the new contents go to a temporary file in the
// same folder, are flushed and synced to the device, and only then renamed over
// the target. A crash or failure at any point leaves either the old file or the
// new one, never a torn mix; on failure the old file is untouched.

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

    // Writes `bytes` to "<target>.tmp" (replacing a leftover of an earlier
    // crash), then flushes and syncs it. The target is not touched.
    WriteResult WriteTemp(std::span<const std::uint8_t> bytes);
    // Renames the temporary file over the target.
    WriteResult Commit();
    // Leaves the temporary file where it is, as a crash before the rename would.
    void Abandon() { pending_ = false; }

    const std::filesystem::path& TargetPath() const { return target_; }
    const std::filesystem::path& TempPath() const { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool pending_ = false;
};

// WriteTemp then Commit. Never throws.
WriteResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Whole contents of a file. Throws StorageError when it cannot be opened or
// read, or is larger than maxBytes (a file from outside is not trusted to be small).
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes);

} // namespace mf
