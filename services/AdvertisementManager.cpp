#include "services/AdvertisementManager.h"

#include <algorithm>

#include "game/Enums.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "services/AnalyticsManager.h"
#include "ui/LevelCompletePanel.h"
#include "ui/PowerUpObject.h"
#include "ui/RVObjectClass.h"
#include "ui/WindowManager.h"

using namespace mf;

namespace {
AdvertProvider* Sdk(const char* what) {
  AdvertProvider* p = AdvertProvider::Current();
  if (!p) Log::WarningF("AdvertisementManager: no advert provider; ", what, " skipped");
  return p;
}
}  // namespace

void AdvertisementManager::Awake() {
  if (!Claim()) return;
  gameId = configuredGameId;
  rewardedId = "Rewarded_Android";
  videoId = "Interstitial_Android";
  bannerId = "Banner_Android";
}

// After Awake, so that a provider later in the scene has installed itself.
void AdvertisementManager::Start() { Initialize(); }

void AdvertisementManager::Initialize() {
  if (AdvertProvider* p = Sdk("initialisation")) p->Initialize(gameId, false, this);
}

void AdvertisementManager::OnInitializationComplete() {
  LoadRewardedAd();
  LoadNonRewardedAd();
  ToggleBanner();
}

void AdvertisementManager::OnInitializationFailed(const std::string& message) {
  Log::WarningF("AdvertisementManager: the advert SDK failed to start: ", message);
}

void AdvertisementManager::LoadRewardedAd() {
  isRVReady = false;
  if (AdvertProvider* p = Sdk("a rewarded load")) p->Load(rewardedId, this);
}

void AdvertisementManager::LoadNonRewardedAd() {
  isFSReady = false;
  if (AdvertProvider* p = Sdk("an interstitial load")) p->Load(videoId, this);
}

void AdvertisementManager::OnAdLoaded(const std::string& placement) {
  if (placement == rewardedId) isRVReady = true;
  else if (placement == videoId) isFSReady = true;
}

void AdvertisementManager::OnAdFailedToLoad(const std::string& placement, const std::string&) {
  if (placement == rewardedId) LoadRewardedAd();
  else if (placement == videoId) LoadNonRewardedAd();
}

void AdvertisementManager::ToggleBanner() {
  AdvertProvider* p = Sdk("the banner");
  bool wasShown = showBanner;
  showBanner = !showBanner;
  if (!p) return;
  if (wasShown) {
    p->HideBanner(false);
  } else {
    p->SetBannerPosition(BannerPosition::BottomCenter);
    p->ShowBanner(bannerId);
  }
}

void AdvertisementManager::Update() {
  interstitialCheck += Time::deltaTime;
  buttonsCheck += Time::deltaTime;
  if (buttonsCheck >= kButtonsRefresh) {
    buttonsCheck = 0;
    CheckConnection();
  }
}

void AdvertisementManager::CheckConnection() {
  std::erase_if(buttons, [](const Ref<Button>& b) { return !b; });
  for (const Ref<Button>& b : buttons) b->interactable(isRVReady);
}

void AdvertisementManager::ShowReward(RVObjectClass* _rvObj) {
  rvObj = _rvObj;
  ShowReward("rvobj");
}

void AdvertisementManager::ShowReward(PowerUpObject* _pwObj) {
  pwObj = _pwObj;
  ShowReward("pwobj");
}

void AdvertisementManager::ShowReward(const std::string& _mod) {
  modeString = _mod;
  if (!isRVReady) return;
  interstitialCheck = 0;
  ShowRewardedVideo();
}

void AdvertisementManager::ShowRewardBaseAd() {
  if (!isRVReady) return;
  interstitialCheck = 0;
  ShowRewardedVideo();
}

void AdvertisementManager::ShowRewardedVideo() {
  Time::timeScale = 0;
  ShowRewardedAd();
}

void AdvertisementManager::ShowRewardedAd() {
  if (AdvertProvider* p = Sdk("a rewarded show")) {
    rewardShowing_ = true;
    p->Show(rewardedId, this);
  } else {
    Time::timeScale = 1;
  }
}

void AdvertisementManager::ShowInterstitialAd(const std::string&) {
  if (interstitialCheck < kInterstitialGap || !isFSReady) {
    Log::Info("AdvertisementManager: interstitial advert requested, not shown (too soon or not loaded)");
    return;
  }
  interstitialCheck = 0;
  ShowNonRewardedAd();
}

void AdvertisementManager::ShowNonRewardedAd() {
  if (AdvertProvider* p = Sdk("an interstitial show")) p->Show(videoId, this);
  if (AnalyticsManager::_Instance) AnalyticsManager::_Instance->Log_Event_Interstitial();
}

void AdvertisementManager::OnShowFailure(const std::string& placement, const std::string& message) {
  Log::WarningF("AdvertisementManager: ", placement, " failed to show: ", message);
  if (placement == rewardedId) {
    rewardShowing_ = false;
    Time::timeScale = 1;
    LoadRewardedAd();
  } else if (placement == videoId) {
    LoadNonRewardedAd();
  }
}

void AdvertisementManager::OnShowComplete(const std::string& placement, AdvertShowCompletion) {
  // A skipped rewarded advert still pays.
  if (placement == rewardedId) OnCompleteRewardedShow();
  else if (placement == videoId) OnCompleteInterstitialShow(placement);
}

void AdvertisementManager::OnCompleteRewardedShow() {
  // One reward per completed show: a stray second completion pays nothing.
  if (!rewardShowing_) {
    Log::Warning("AdvertisementManager: a rewarded advert completed that was not shown; nothing granted");
    return;
  }
  rewardShowing_ = false;
  Time::timeScale = 1;
  interstitialCheck = 0;
  AnalyticsManager::DesignEvent("All_Rewards");
  auto adEvent = [](const std::string& name) {
    if (AnalyticsManager::_Instance) AnalyticsManager::_Instance->Log_Event_Rewarded(name);
  };
  std::string mode = std::move(modeString);
  modeString.clear();
  if (mode == "completex3") {
    adEvent("RV_CompleteX3");
    LevelCompletePanel* panel = WindowManager::_instance ? WindowManager::_instance->completePanel.Get() : nullptr;
    if (panel) panel->GetDouble();
    else Log::Warning("AdvertisementManager: no level-complete panel; the triple earnings are lost");
  } else if (mode == "rvobj") {
    RVObjectClass* obj = rvObj.Get();
    rvObj.Reset();
    if (obj) {
      adEvent("RV_" + obj->objName);
      obj->OnGetReward();
    } else {
      Log::Warning("AdvertisementManager: the reward station that asked was destroyed; no reward granted");
    }
  } else if (mode == "pwobj") {
    PowerUpObject* obj = pwObj.Get();
    pwObj.Reset();
    if (obj) {
      adEvent("RV_" + std::string(PowerUpModelName(obj->model)));
      obj->StartPower();
      if (WindowManager::_instance) WindowManager::_instance->ClosePowerUp();
    } else {
      Log::Warning("AdvertisementManager: the power-up that asked was destroyed; no reward granted");
    }
  }
}

void RegisterAdvertisementTypes() {
  TypeRegistry::Instance()
      .Component<AdvertisementManager>("AdvertisementManager")
      .Field("configuredGameId", &AdvertisementManager::configuredGameId);
}
