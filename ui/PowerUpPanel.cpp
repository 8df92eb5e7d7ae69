/*
 * Presents the offered pick-up and hands it over, free or for an advert. OnEnable reads power to
 * fill the texts and pick the free or advert look, so power must be set first. ShowReward tests
 * FreeMinigun again at the tap instead of relying on what was drawn.
 */
#include "ui/PowerUpPanel.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/MethodRegistry.h"
#include "progress/GameMaster.h"
#include "services/AdvertisementManager.h"
#include "ui/PowerUpObject.h"

using namespace mf;

bool PowerUpPanel::FreeMinigun() const {
  PowerUpObject* p = power.Get();
  return p && p->model == PowerUpModel::miniGun && GameMaster::minigunCount == 0;
}

void PowerUpPanel::OnEnable() {
  // Goes back to the advert look first, since an earlier showing may have left the free one on.
  // Without a pick-up it stays that way.
  if (Text* t = btnTxt.Get()) t->text("FREE");
  if (GameObject* g = ad.Get()) g->SetActive(true);
  if (GameObject* g = free.Get()) g->SetActive(false);
  PowerUpObject* p = power.Get();
  if (!p) return;
  if (Text* t = titleTxt.Get()) t->text(p->title);
  if (Text* t = descTxt.Get()) t->text(p->desc);
  if (FreeMinigun()) {
    if (GameObject* g = ad.Get()) g->SetActive(false);
    if (GameObject* g = free.Get()) g->SetActive(true);
  }
}

void PowerUpPanel::ShowReward() {
  PowerUpObject* p = power.Get();
  if (!p) {
    Log::Warning("PowerUpPanel: the offered power-up is gone; nothing to take");
    return;
  }
  // StartPower raises minigunCount, so the next minigun goes through the advert branch.
  if (FreeMinigun()) p->StartPower();
  else if (AdvertisementManager::_Instance) AdvertisementManager::_Instance->ShowReward(p);
  else Log::Warning("PowerUpPanel: no AdvertisementManager; the power-up cannot be taken");
}

void RegisterPowerUpPanelTypes() {
  TypeRegistry::Instance()
      .Component<PowerUpPanel>("PowerUpPanel")
      .Field("btnTxt", &PowerUpPanel::btnTxt)
      .Field("ad", &PowerUpPanel::ad)
      .Field("free", &PowerUpPanel::free)
      .Field("titleTxt", &PowerUpPanel::titleTxt)
      .Field("descTxt", &PowerUpPanel::descTxt);
  MethodRegistry::Register<PowerUpPanel>("ShowReward", &PowerUpPanel::ShowReward);
}
