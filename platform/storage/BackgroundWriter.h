#pragma once
// Crash-safe file writes on a thread of their own, so a device flush never
// stalls a frame. Writes run one at a time in the order submitted; a file
// submitted again before its write began is written once, with the newest
// bytes, at the newer place in the order. Every write is WriteFileAtomically:
// a crash at any moment leaves each file old or new, whole.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace mf {

class BackgroundWriter {
public:
    BackgroundWriter() = default;
    // Finishes every submitted write, then stops the thread.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Starts the thread at the first call.
    void Submit(std::filesystem::path target, std::vector<std::uint8_t> bytes);
    // Same, copying `bytes` into the buffers of a job already written: a
    // caller that saves the same files again and again allocates nothing.
    void SubmitCopy(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
    // Returns once everything submitted before the call is written or failed.
    void Wait();
    // Drops the writes not begun and waits for the one in flight.
    void Cancel();
    // The reasons of the writes that failed since the last call, oldest first
    // (taken by the caller's thread, which logs them).
    std::vector<std::string> TakeErrors();

private:
    struct Job {
        std::filesystem::path target;
        std::vector<std::uint8_t> bytes;
    };
    void Run();
    void Enqueue(Job job); // under the lock

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Job> pending_; // oldest first
    std::vector<Job> spare_;   // written jobs, their buffers kept for Submit
    std::vector<std::string> errors_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace mf
