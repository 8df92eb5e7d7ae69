#pragma once
// The station panels and interface pieces the window manager moves. Their own
// contents (upgrades, armory, rewards, pointers, joystick) come later; here is
// what the flow needs today.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Image;
class Text;
class Transform;
class GameObject;
struct Sprite;
}  // namespace mf

class PowerUpObject;

// A holder slot: in the armory and as the in-game gun buttons.
class GunHolderButton : public mf::Behaviour {
 public:
  int holderNum = 0;
  mf::Ref<mf::Image> pic;
  mf::Ref<mf::Transform> holderTrans;
  mf::Ref<mf::GameObject> selectBorder;
  mf::Ref<mf::GameObject> plus;
  // The in-game slot display: picture, selection frame and rise.
  void SetBtn(std::shared_ptr<mf::Sprite> _img);
  // Bound to the in-game button: equips this holder's gun. OnTap is the same
  // call under the name the content may use.
  void OnClick();
  void OnTap() { OnClick(); }
};

class GunUpgradePanel : public mf::Behaviour {};
class HealthUpgradePanel : public mf::Behaviour {};
class ArmoryPanel : public mf::Behaviour {};
class CarUIScript : public mf::Behaviour {};

class PowerUpPanel : public mf::Behaviour {
 public:
  mf::Ref<PowerUpObject> power;
};

// A power-up pick-up in the world. Built later.
class PowerUpObject : public mf::Behaviour {};

// Screen-edge pointers to quest targets. For now only ClearAll.
class WindowQuestPointer : public mf::Behaviour {
 public:
  void ClearAll();
};

// Pays the level's earnings and moves on.
class LevelCompletePanel : public mf::Behaviour {
 public:
  mf::Ref<mf::Text> zombieKillTxt;
  mf::Ref<mf::Text> earningTxt;
  mf::Ref<mf::Text> earningx3Txt;

  void OnEnable() override;
  void WatchAd();
  void GetDouble();
  // The plain continue button.
  void GoToNextLevel();
  void NextLevel();
  int amount() const { return amount_; }

 private:
  int amount_ = 0;
  // One payment per showing: a second tap while the panel slides away pays nothing.
  bool paid_ = false;
};

void RegisterPanelTypes();
