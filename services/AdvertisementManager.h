#pragma once
// Adverts. For now only the interstitial the level flow shows; built later.
#include <string>

#include "platform/core/Component.h"

class AdvertisementManager : public mf::Behaviour {
 public:
  static inline AdvertisementManager* _Instance = nullptr;
  void Awake() override;
  void OnDestroy() override;
  void ShowInterstitialAd(const std::string& placement);
};

void RegisterAdvertisementTypes();
