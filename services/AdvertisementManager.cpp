#include "services/AdvertisementManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

using namespace mf;

void AdvertisementManager::Awake() {
  // One service for the whole run; a copy brought in by a later scene goes.
  if (!_Instance) {
    _Instance = this;
    DontDestroyOnLoad(gameObject());
  } else if (_Instance != this) {
    Destroy(gameObject());
  }
}

void AdvertisementManager::OnDestroy() {
  if (_Instance == this) _Instance = nullptr;
}

void AdvertisementManager::ShowInterstitialAd(const std::string& placement) {
  Log::InfoF("interstitial advert requested", placement.empty() ? "" : " (" + placement + ")");
}

void RegisterAdvertisementTypes() { TypeRegistry::Instance().Component<AdvertisementManager>("AdvertisementManager"); }
