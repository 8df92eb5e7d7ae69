#pragma once
// The advertising SDK as the game sees it. A phone build implements this over
// its vendor SDK and installs it; desktop and tests use LocalAdvertProvider.
// Every callback arrives on the main thread, inside the frame loop, never
// from within the call that caused it.
#include <string>

namespace mf {

enum class AdvertShowCompletion { Completed, Skipped, Unknown };
enum class BannerPosition { BottomCenter, TopCenter };

class AdvertListener {
 public:
  virtual ~AdvertListener() = default;
  virtual void OnInitializationComplete() = 0;
  virtual void OnInitializationFailed(const std::string& message) = 0;
  virtual void OnAdLoaded(const std::string& placement) = 0;
  virtual void OnAdFailedToLoad(const std::string& placement, const std::string& message) = 0;
  virtual void OnShowFailure(const std::string& placement, const std::string& message) = 0;
  virtual void OnShowStart(const std::string&) {}
  virtual void OnShowClick(const std::string&) {}
  virtual void OnShowComplete(const std::string& placement, AdvertShowCompletion state) = 0;
};

class AdvertProvider {
 public:
  virtual ~AdvertProvider() = default;
  // A listener that is an engine object (a behaviour) is held by handle, so
  // one destroyed meanwhile simply gets no callback; any other listener must
  // outlive the provider.
  virtual void Initialize(const std::string& gameId, bool testMode, AdvertListener* listener) = 0;
  virtual void Load(const std::string& placement, AdvertListener* listener) = 0;
  virtual void Show(const std::string& placement, AdvertListener* listener) = 0;
  virtual void SetBannerPosition(BannerPosition position) = 0;
  virtual void ShowBanner(const std::string& placement) = 0;
  // `destroy` false keeps the banner loaded for the next ShowBanner.
  virtual void HideBanner(bool destroy) = 0;

  // The provider in use, or null (no adverts at all).
  static AdvertProvider* Current() { return current_; }
  // Installs `p`; Uninstall clears the slot only when `p` holds it.
  static void Install(AdvertProvider* p) { current_ = p; }
  static void Uninstall(AdvertProvider* p) {
    if (current_ == p) current_ = nullptr;
  }

 private:
  static inline AdvertProvider* current_ = nullptr;
};

}  // namespace mf
