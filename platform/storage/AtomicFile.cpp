#include "platform/storage/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/storage/StorageError.h"

namespace mf {
namespace {

std::string Cause(int error) { return std::strerror(error); }

std::string TempPrefix(const std::filesystem::path& target) { return target.filename().string() + ".tmp"; }

std::atomic<unsigned> tempCounter{0};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // close() can report a deferred write error; it must not be lost.
    int Close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

} // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter()
{
    if (pending_)
        ::unlink(temp_.c_str());
}

WriteResult AtomicFileWriter::WriteTemp(std::span<const std::uint8_t> bytes)
{
    if (pending_)
        ::unlink(temp_.c_str());
    pending_ = false;
    const std::string prefix = target_.string() + ".tmp." + std::to_string(::getpid()) + ".";
    int fdNumber = -1;
    // A name taken by anything (a leftover, a link) is skipped, never opened.
    for (int attempt = 0; attempt < 64 && fdNumber < 0; ++attempt) {
        temp_ = prefix + std::to_string(tempCounter.fetch_add(1));
        fdNumber = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fdNumber < 0 && errno != EEXIST)
            break;
    }
    Fd fd(fdNumber);
    if (fd.Get() < 0)
        return WriteResult::Failure("cannot create " + temp_.string() + ": " + Cause(errno));
    pending_ = true;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return WriteResult::Failure("cannot write " + temp_.string() + ": " + Cause(n < 0 ? errno : EIO));
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.Get()) != 0)
        return WriteResult::Failure("cannot sync " + temp_.string() + ": " + Cause(errno));
    if (fd.Close() != 0)
        return WriteResult::Failure("cannot close " + temp_.string() + ": " + Cause(errno));
    return {};
}

WriteResult AtomicFileWriter::Commit()
{
    if (!pending_)
        return WriteResult::Failure("nothing to commit for " + target_.string());
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        return WriteResult::Failure("cannot replace " + target_.string() + ": " + Cause(errno));
    pending_ = false;
    // The folder is not synced: the rename is atomic either way, so a power cut
    // brings back the old file or the new one, both whole. Syncing the folder
    // would only make the newest save durable, at a second device flush per save.
    return {};
}

WriteResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
{
    AtomicFileWriter writer(target);
    if (WriteResult result = writer.WriteTemp(bytes); !result)
        return result;
    return writer.Commit();
}

int RemoveLeftoverTemps(const std::filesystem::path& target)
{
    const std::string prefix = TempPrefix(target);
    std::error_code ec;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    int removed = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0 && ::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        throw StorageError("cannot open " + path.string() + ": " + Cause(errno));
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        throw StorageError("cannot read " + path.string() + ": " + Cause(errno));
    if (!S_ISREG(info.st_mode))
        throw StorageError("cannot read " + path.string() + ": not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
        throw StorageError(path.string() + " holds " + std::to_string(info.st_size) + " bytes, more than the " +
                           std::to_string(maxBytes) + " allowed");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // Read to the end even if the file grew since fstat, up to the limit.
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() >= maxBytes + 1)
                break;
            bytes.resize(std::min(maxBytes + 1, bytes.size() + 4096));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw StorageError("cannot read " + path.string() + ": " + Cause(errno));
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes)
        throw StorageError(path.string() + " holds more than the " + std::to_string(maxBytes) + " bytes allowed");
    bytes.resize(done);
    return bytes;
}

} // namespace mf
