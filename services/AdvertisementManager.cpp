#include "services/AdvertisementManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

using namespace mf;

void AdvertisementManager::ShowInterstitialAd(const std::string& placement) {
  Log::InfoF("interstitial advert requested", placement.empty() ? "" : " (" + placement + ")");
}

void RegisterAdvertisementTypes() { TypeRegistry::Instance().Component<AdvertisementManager>("AdvertisementManager"); }
