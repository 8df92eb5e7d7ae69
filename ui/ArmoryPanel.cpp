/*
 * Builds a grid of gun buttons and keeps it and the two holder slots in step with
 * GameMaster::inHandGuns, the list of guns the player carries. OnEnable makes the buttons and
 * redraws both rows. A tap on a slot reaches OnTap, which stores holderNumber; a button's EquipGun
 * then calls Equip, which writes the gun's number into that slot, redraws and passes the slot to
 * GameController::SetGun. A button's place in armBtns is its gun number, and locks, pictures and
 * tiers are looked up by it, so the buttons must stay in catalogue order.
 */
#include "ui/ArmoryPanel.h"

#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/render/Sprite.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/MethodRegistry.h"
#include "platform/ui/RectTransform.h"
#include "progress/GameMaster.h"
#include "services/VibrationManager.h"
#include "ui/GunHolderButton.h"

using namespace mf;

namespace {
// A gun without a picture name gives null without asking the library.
std::shared_ptr<Sprite> PicOf(const GunInfo& info) {
  return info.gunPic.empty() ? nullptr : SpriteLibrary::Find(info.gunPic.name);
}
void Show(const Ref<GameObject>& g, bool on) {
  if (GameObject* go = g.Get()) go->SetActive(on);
}
void Vibrate() {
  if (VibrationManager::_instance) VibrationManager::_instance->Vibrate(TapticModel::medium);
}
}  // namespace

// Anything that cannot be looked up counts as locked: no GameController, or a number outside the
// catalogue. Reaching the unlock level is enough: a gun with unlockLevel 5 is locked at level 4
// and open at level 5.
bool ArmoryButton::Locked() const {
  GameController* gc = GameController::_instance;
  const int num = inf.gunNumber;
  if (!gc || num < 0 || num >= static_cast<int>(gc->guns.size())) return true;
  return GameMaster::level < gc->guns[num].unlockLevel;
}

void ArmoryButton::SetBtn(const GunInfo& _info, ArmoryPanel* _panel) {
  inf = _info;
  armPanel = _panel;
  SetBtn();
}

// Redraws from the stored inf, so it can be called again whenever the level, the hand or the
// upgrades change. A locked gun returns early and leaves the name, tier and equip widgets as they
// were.
void ArmoryButton::SetBtn() {
  Image* img = gunImg.Get();
  if (img) img->sprite(PicOf(inf));
  if (Locked()) {
    Show(lockObj, true);
    Show(unlockObj, false);
    // Black tint turns the picture into a silhouette; the unlocked path has to set white again,
    // since the same button may have been drawn locked before.
    if (img) img->color({0, 0, 0, 1});
    GameController* gc = GameController::_instance;
    // Checked again because Locked() is also true when there is no catalogue entry to read the
    // level from; the label then shows "?".
    const bool known = gc && inf.gunNumber >= 0 && inf.gunNumber < static_cast<int>(gc->guns.size());
    if (Text* t = lockLevelTxt.Get())
      t->text("<size=50%>Unlock at</size>\nLvl. " + (known ? std::to_string(gc->guns[inf.gunNumber].unlockLevel) : "?"));
    return;
  }
  Show(unlockObj, true);
  Show(lockObj, false);
  if (img) img->color({1, 1, 1, 1});
  const auto& hand = *GameMaster::inHandGuns;
  // The hand may hold fewer than two entries, so each slot is tested for existence before it is
  // read.
  const bool inHand = (hand.size() > 0 && hand[0] == inf.gunNumber) || (hand.size() > 1 && hand[1] == inf.gunNumber);
  if (Button* b = equipBtn.Get()) b->interactable(!inHand);
  if (Text* t = equipTxt.Get()) t->text(inHand ? "equipped" : "equip");
  if (Text* t = nameTxt.Get()) t->text(inf.gunName);
  // Looked up with find so that drawing does not add an entry. A gun without one has craft 0 and
  // shows "Tier 1"; craft 2 shows "Tier 3".
  auto it = GameMaster::gunUpgrades->find(inf.gunNumber);
  const int craft = it == GameMaster::gunUpgrades->end() ? 0 : it->second.craft;
  if (Text* t = tierTxt.Get()) t->text("Tier " + std::to_string(craft + 1));
}

void ArmoryButton::EquipGun() {
  // The equip button is not interactable on a locked or held gun; a call from
  // elsewhere must not put either into a slot.
  if (Locked()) {
    Log::WarningF("ArmoryButton: gun ", inf.gunNumber, " is locked; not equipped");
    return;
  }
  if (ArmoryPanel* p = armPanel.Get()) p->Equip(inf.gunNumber);
  if (Button* b = equipBtn.Get()) {
    Transform* t = b->transform();
    // A second tap during the punch would otherwise start from a half-scaled button, so the
    // running tween is dropped and the scale put back to 1 first.
    Tweens::Kill(t);
    t->localScale({1, 1, 1});
    Tweens::Scale(t, 0.5f, 1).Ease(Ease::Punch);
  }
}

// An empty slot is either a missing entry or the marker -1.
bool ArmoryPanel::SecondSlotEmpty() {
  const auto& hand = *GameMaster::inHandGuns;
  return hand.size() < 2 || hand[1] == -1;
}

void ArmoryPanel::OnEnable() {
  GameController* gc = GameController::_instance;
  // The grid is built once and reused on later openings. Without a GameController nothing is built
  // and the next enabling tries again.
  if (armBtns.empty() && gc) {
    for (size_t i = 0; i < gc->guns.size(); ++i) {
      GameObject* go = Instantiate(armoryBtnPrefab, btnHolder.Get());
      ArmoryButton* b = go ? go->GetComponent<ArmoryButton>() : nullptr;
      if (!b) {
        Log::Warning("ArmoryPanel: 'armoryBtnPrefab' builds no ArmoryButton; the gun list stays empty");
        // An object lacking the component is removed again, and the loop ends because the same
        // prefab would fail for the remaining guns too.
        if (go) Destroy(go);
        break;
      }
      go->name = "Gun" + std::to_string(i);  // one name per gun, for paths and dumps
      if (auto* rt = go->GetComponent<RectTransform>()) {
        // Cells fill row by row from the top-left corner, with y going down as negative. With 4
        // columns of 235 by 200, gun 5 gets column 1, row 1 and sits at (235, -200). A columns
        // value of 0 or less gives a single column instead of a division by zero.
        const int col = columns > 0 ? static_cast<int>(i) % columns : 0;
        const int row = columns > 0 ? static_cast<int>(i) / columns : static_cast<int>(i);
        rt->anchorMin({0, 1});
        rt->anchorMax({0, 1});
        rt->pivot({0, 1});
        rt->anchoredPosition({col * cellSize.x, -row * cellSize.y});
      }
      armBtns.push_back(b);
    }
  }
  SetBtns();
  SetArmoryBtns();
  Show(handTutorial_00, false);
  Show(handTutorial_01, false);
  if (SecondSlotEmpty()) Show(handTutorial_00, true);
}

void ArmoryPanel::SetAll() {
  SetBtns();
  SetArmoryBtns();
}

void ArmoryPanel::SetBtns() {
  GameController* gc = GameController::_instance;
  const auto& hand = *GameMaster::inHandGuns;
  for (int slot = 0; slot < 2 && slot < static_cast<int>(gunBtns.size()); ++slot) {
    GunHolderButton* b = gunBtns[slot].Get();
    if (!b) continue;
    // A slot the hand does not reach is treated like one holding -1 and gets no picture, which
    // makes the holder show its plus.
    const int num = slot < static_cast<int>(hand.size()) ? hand[slot] : -1;
    std::shared_ptr<Sprite> pic = num >= 0 && gc ? PicOf(gc->GetGunInfo(num)) : nullptr;
    b->SetBtnWithPlus(num >= 0 ? pic : nullptr, holderNumber == slot);
  }
}

void ArmoryPanel::SetArmoryBtns() {
  GameController* gc = GameController::_instance;
  if (!gc) return;
  for (size_t i = 0; i < armBtns.size(); ++i) {
    GunInfo info = gc->GetGunInfo(static_cast<int>(i));
    // The index replaces whatever number the info carries, so the button equips the gun it was
    // built for.
    info.gunNumber = static_cast<int>(i);
    if (ArmoryButton* b = armBtns[i].Get()) b->SetBtn(info, this);
  }
}

void ArmoryPanel::OnTap(int _num) {
  if (_num < 0 || _num > 1) {
    Log::WarningF("ArmoryPanel: no holder slot ", _num, "; the selection stays at ", holderNumber);
    return;
  }
  Vibrate();
  holderNumber = _num;
  const bool empty = SecondSlotEmpty();
  // While the second slot is empty the hint follows the selection: the first object for slot 0,
  // the second for slot 1. Once it is filled, neither is shown.
  Show(handTutorial_00, _num == 0 && empty);
  Show(handTutorial_01, _num == 1 && empty);
  SetBtns();
}

void ArmoryPanel::Equip(int _num) {
  Vibrate();
  Show(handTutorial_01, false);
  auto& hand = *GameMaster::inHandGuns;
  // The hand is not extended here: with a single entry and slot 1 selected, this warns and changes
  // nothing.
  if (holderNumber < 0 || holderNumber >= static_cast<int>(hand.size())) {
    Log::WarningF("ArmoryPanel: holder slot ", holderNumber, " is out of range; nothing equipped");
    return;
  }
  // Written before the redraws, which read the hand again to pick the slot pictures and the
  // "equipped" labels.
  hand[holderNumber] = _num;
  SetBtns();
  SetArmoryBtns();
  if (GameController::_instance) GameController::_instance->SetGun(holderNumber);
}

// The strings are the names by which fields and methods are found, so renaming one means changing
// the data that uses it. State filled in at run time, such as inf, armPanel and holderNumber, is
// not registered.
void RegisterArmoryPanelTypes() {
  auto& reg = TypeRegistry::Instance();
  reg.Component<ArmoryButton>("ArmoryButton")
      .Field("lockObj", &ArmoryButton::lockObj)
      .Field("unlockObj", &ArmoryButton::unlockObj)
      .Field("gunImg", &ArmoryButton::gunImg)
      .Field("equipBtn", &ArmoryButton::equipBtn)
      .Field("lockLevelTxt", &ArmoryButton::lockLevelTxt)
      .Field("tierTxt", &ArmoryButton::tierTxt)
      .Field("nameTxt", &ArmoryButton::nameTxt)
      .Field("equipTxt", &ArmoryButton::equipTxt);
  reg.Component<ArmoryPanel>("ArmoryPanel")
      .Field("gunBtns", &ArmoryPanel::gunBtns)
      .Field("btnHolder", &ArmoryPanel::btnHolder)
      .Field("armoryBtnPrefab", &ArmoryPanel::armoryBtnPrefab)
      .Field("handTutorial_00", &ArmoryPanel::handTutorial_00)
      .Field("handTutorial_01", &ArmoryPanel::handTutorial_01)
      .Field("columns", &ArmoryPanel::columns)
      .Field("cellSize", &ArmoryPanel::cellSize);
  MethodRegistry::Register<ArmoryButton>("EquipGun", &ArmoryButton::EquipGun);
  // The armory's own slots pass their number; "OnTap" is the in-game slots' call.
  MethodRegistry::Register<ArmoryPanel>("SelectHolder", &ArmoryPanel::OnTap);
}
