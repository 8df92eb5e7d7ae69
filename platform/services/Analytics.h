#pragma once
// The local analytics SDK: every event becomes one JSON line appended to
// <data folder>/analytics.jsonl, in the order sent, flushed at once so that a
// crash loses nothing. Events sent before Initialize are kept and written then.
// At RotationBytes the log becomes analytics.1.jsonl (replacing the one before)
// and a new one starts: the newest events are kept, the disk use is bounded.
#include <cstdio>
#include <string>
#include <vector>

namespace mf {

// What the game calls on an analytics SDK. The local log below serves unless
// a build installs another (a phone's vendor SDK behind an adapter).
class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  virtual void Initialize() = 0;
  virtual void NewDesignEvent(const std::string& eventName) = 0;
  virtual void NewAdEvent(const std::string& action, const std::string& adType, const std::string& sdkName,
                          const std::string& placement) = 0;

  // The installed SDK, else the local log.
  static AnalyticsSdk& Current();
  // Not owned; nullptr goes back to the local log.
  static void Install(AnalyticsSdk* sdk);
};

class AnalyticsService : public AnalyticsSdk {
 public:
  static AnalyticsService& Instance();

  // Opens the log in Application::persistentDataPath ...
  void Initialize() override { Initialize(std::string{}); }
  // ... or in `folder` when it is not empty.
  void Initialize(const std::string& folder);
  bool Initialized() const { return initialized_; }
  void NewDesignEvent(const std::string& eventName) override;
  void NewAdEvent(const std::string& action, const std::string& adType, const std::string& sdkName,
                  const std::string& placement) override;
  // Closes the file and forgets everything (tests, a new run in one process).
  void Reset();
  const std::string& Path() const { return path_; }
  // The size at which the log is rotated (1 MiB unless set).
  void SetRotationBytes(std::size_t bytes) { rotationBytes_ = bytes; }
  static constexpr std::size_t kDefaultRotationBytes = std::size_t{1} << 20;

  ~AnalyticsService() override;

 private:
  void Emit(std::string line);
  void Rotate();
  bool initialized_ = false;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::vector<std::string> pending_;
  uint64_t sequence_ = 0;
  std::size_t bytes_ = 0;
  std::size_t rotationBytes_ = kDefaultRotationBytes;
};

}  // namespace mf
