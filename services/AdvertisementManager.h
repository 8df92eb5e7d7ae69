#pragma once
// The game's one gateway to the advertising SDK (mf::AdvertProvider): keeps a
// rewarded and an interstitial placement loaded, shows the banner, gates
// interstitials and grants every advert reward to the object that asked.
#include <string>
#include <vector>

#include "game/Singleton.h"
#include "platform/core/Ref.h"
#include "platform/services/AdvertProvider.h"

namespace mf {
class Button;
}
class RVObjectClass;
class PowerUpObject;

class AdvertisementManager : public Singleton<AdvertisementManager, SingletonLifetime::Persistent>,
                             public mf::AdvertListener {
 public:
  static inline AdvertisementManager* _Instance = nullptr;
  // Seconds between interstitials, and after start or a rewarded advert.
  static constexpr float kInterstitialGap = 90;
  static constexpr float kButtonsRefresh = 3;

  // Authored: the game identifier the SDK knows this game by.
  std::string configuredGameId = "marrowfell-local";

  std::vector<mf::Ref<mf::Button>> buttons;
  std::string modeString;
  float interstitialCheck = 0;  // seconds
  float buttonsCheck = 0;       // seconds
  bool isRVReady = false;
  bool isFSReady = false;
  std::string gameId;
  std::string rewardedId = "Rewarded_Android";
  std::string videoId = "Interstitial_Android";
  std::string bannerId = "Banner_Android";
  mf::Ref<RVObjectClass> rvObj;
  mf::Ref<PowerUpObject> pwObj;
  bool showBanner = false;

  void Awake() override;
  void Start() override;
  void Update() override;

  void Initialize();
  void LoadRewardedAd();
  void LoadNonRewardedAd();
  void ToggleBanner();
  void CheckConnection();

  void ShowReward(const std::string& _mod);
  void ShowReward(RVObjectClass* _rvObj);
  void ShowReward(PowerUpObject* _pwObj);
  void ShowRewardBaseAd();
  void ShowInterstitialAd(const std::string& interName);
  void ShowRewardedVideo();
  void ShowRewardedAd();
  void ShowNonRewardedAd();
  void OnCompleteRewardedShow();
  void OnCompleteInterstitialShow(const std::string&) {}

  // SDK callbacks.
  void OnInitializationComplete() override;
  void OnInitializationFailed(const std::string& message) override;
  void OnAdLoaded(const std::string& placement) override;
  void OnAdFailedToLoad(const std::string& placement, const std::string& message) override;
  void OnShowFailure(const std::string& placement, const std::string& message) override;
  void OnShowComplete(const std::string& placement, mf::AdvertShowCompletion state) override;

 private:
  // The requester of a pending "rvobj" / "pwobj" reward was set: a later
  // null handle then means it was destroyed, not that nobody asked.
  bool rewardShowing_ = false;
};

void RegisterAdvertisementTypes();
