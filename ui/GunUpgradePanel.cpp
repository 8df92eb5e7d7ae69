/*
 * Fills one upgrade bar per gun in hand and sells power levels. SetAll loads a gun's catalogue
 * stats onto a hidden GunScript for its slot and gives that script to the slot's bar. The bar's
 * Upgrade sends the same script back to the panel, which charges its price, raises the gun's level
 * through GameController and draws the bars again.
 */
#include "ui/GunUpgradePanel.h"

#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/MethodRegistry.h"
#include "player/GunScript.h"
#include "progress/AbbrevationUtility.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"

using namespace mf;

namespace {
// A label that is unset or gone is skipped, so a bar works with only some of its texts assigned.
void Set(const Ref<Text>& t, std::string s) {
  if (Text* label = t.Get()) label->text(std::move(s));
}
// The float's shortest form: 0.4 reads "0.4", 0.25 "0.25".
std::string Shortest(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}
}  // namespace

void GunUpgradeBar::SetButton(GunScript* _gun) {
  currentGun = _gun;
  if (!_gun) return;
  const GunInfo& inf = _gun->infos;
  // A gun without a picture name clears the image, so the slot's previous gun does not stay
  // visible.
  if (Image* img = gunPic.Get()) img->sprite(inf.gunPic.empty() ? nullptr : SpriteLibrary::Find(inf.gunPic.name));
  Set(gunName, inf.gunName);
  Set(levelTxt, "Level. " + std::to_string(GameController::GunUpgradeLevel(inf.gunNumber)));
  Set(currentPowerTxt, std::to_string(_gun->GetGunPower()));
  Set(nextPowerTxt, std::to_string(_gun->GetGunNextPower()));
  Set(fireRateTxt, Shortest(_gun->GetFireRate()));
  Set(amountTxt, AbbrevationUtility::AbbreviateNumber(_gun->GetMoneyAmount()) + "$");
}

void GunUpgradeBar::Upgrade() {
  if (GunUpgradePanel* p = gunPanel.Get()) p->UpgradeGun(currentGun.Get());
  else Log::Warning("GunUpgradeBar: 'gunPanel' is not set; nothing is bought");
}

// Each slot's probe is created on first use and kept. Later calls overwrite its infos, so a bar's
// currentGun stays the same object even when the slot's gun changes. Returns null without a
// GameController.
GunScript* GunUpgradePanel::GunFor(size_t slot, int num) {
  GameController* gc = GameController::_instance;
  if (!gc) return nullptr;
  if (probes_.size() <= slot) probes_.resize(slot + 1);
  GunScript* probe = probes_[slot].Get();
  if (!probe) {
    GameObject* go = gameObject()->engine().CreateGameObject("GunStats", transform());
    go->SetActive(false);
    probe = go->AddComponent<GunScript>();
    probes_[slot] = probe;
  }
  probe->infos = gc->GetGunInfo(num);
  // UpgradeGun and the level caption look the gun up by this number, so it must match the
  // requested one.
  probe->infos.gunNumber = num;
  return probe;
}

void GunUpgradePanel::SetAll() {
  const auto& hand = *GameMaster::inHandGuns;
  for (size_t i = 0; i < bars.size() && i < 2; ++i) {
    GunUpgradeBar* bar = bars[i].Get();
    if (!bar) continue;
    // -1 marks a slot without a gun: with one gun in hand, slot 1 gets -1 and its bar is hidden.
    // Slot 0's bar is never hidden here.
    const int num = i < hand.size() ? hand[i] : -1;
    if (i > 0) bar->gameObject()->SetActive(num >= 0);
    if (num < 0) continue;
    bar->SetButton(GunFor(i, num));
  }
}

bool GunUpgradePanel::UpgradeGun(GunScript* _gun) {
  GameController* gc = GameController::_instance;
  if (!_gun || !gc) return false;
  currentGun = _gun;
  // Payment comes before the level is raised, so a refused payment changes no level and the price
  // charged is that of the level shown.
  if (!gc->SpendMoney(_gun->GetMoneyAmount())) return false;
  gc->UpgradeGun(_gun->infos.gunNumber);
  SetAll();
  return true;
}

void RegisterGunUpgradePanelTypes() {
  auto& reg = TypeRegistry::Instance();
  reg.Component<GunUpgradeBar>("GunUpgradeBar")
      .Field("gunPic", &GunUpgradeBar::gunPic)
      .Field("gunName", &GunUpgradeBar::gunName)
      .Field("levelTxt", &GunUpgradeBar::levelTxt)
      .Field("amountTxt", &GunUpgradeBar::amountTxt)
      .Field("currentPowerTxt", &GunUpgradeBar::currentPowerTxt)
      .Field("nextPowerTxt", &GunUpgradeBar::nextPowerTxt)
      .Field("fireRateTxt", &GunUpgradeBar::fireRateTxt)
      .Field("gunPanel", &GunUpgradeBar::gunPanel);
  reg.Component<GunUpgradePanel>("GunUpgradePanel").Field("bars", &GunUpgradePanel::bars);
  MethodRegistry::Register<GunUpgradeBar>("Upgrade", &GunUpgradeBar::Upgrade);
}
