#pragma once
// Adverts. For now only the interstitial the level flow shows; built later.
#include <string>

#include "game/Singleton.h"

class AdvertisementManager : public Singleton<AdvertisementManager, SingletonLifetime::Persistent> {
 public:
  static inline AdvertisementManager* _Instance = nullptr;
  void ShowInterstitialAd(const std::string& placement);
};

void RegisterAdvertisementTypes();
