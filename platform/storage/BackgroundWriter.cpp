#include "platform/storage/BackgroundWriter.h"

#include <algorithm>
#include <utility>

#include "platform/storage/AtomicFile.h"

namespace mf {

BackgroundWriter::~BackgroundWriter()
{
    {
        std::unique_lock lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundWriter::Enqueue(Job job)
{
    std::erase_if(pending_, [&](const Job& pending) { return pending.target == job.target; });
    pending_.push_back(std::move(job));
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
}

void BackgroundWriter::Submit(std::filesystem::path target, std::vector<std::uint8_t> bytes)
{
    {
        std::unique_lock lock(mutex_);
        Enqueue({std::move(target), std::move(bytes)});
    }
    wake_.notify_one();
}

void BackgroundWriter::SubmitCopy(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
{
    {
        std::unique_lock lock(mutex_);
        Job job;
        if (!spare_.empty()) {
            job = std::move(spare_.back());
            spare_.pop_back();
        }
        job.target = target;
        job.bytes.assign(bytes.begin(), bytes.end());
        Enqueue(std::move(job));
    }
    wake_.notify_one();
}

void BackgroundWriter::Wait()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && !busy_; });
}

void BackgroundWriter::Cancel()
{
    std::unique_lock lock(mutex_);
    pending_.clear();
    idle_.wait(lock, [this] { return !busy_; });
}

std::vector<std::string> BackgroundWriter::TakeErrors()
{
    std::unique_lock lock(mutex_);
    return std::exchange(errors_, {});
}

void BackgroundWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
        // Stopping still writes what is pending: nothing submitted is lost.
        if (pending_.empty())
            return;
        Job job = std::move(pending_.front());
        pending_.erase(pending_.begin());
        busy_ = true;
        lock.unlock();
        WriteResult result = WriteFileAtomically(job.target, job.bytes);
        lock.lock();
        busy_ = false;
        if (!result)
            errors_.push_back(std::move(result.error));
        // A few kept for the next submits; one per file saved is enough.
        constexpr std::size_t kSpareJobs = 4;
        if (spare_.size() < kSpareJobs) {
            job.bytes.clear();
            spare_.push_back(std::move(job));
        }
        if (pending_.empty())
            idle_.notify_all();
    }
}

} // namespace mf
