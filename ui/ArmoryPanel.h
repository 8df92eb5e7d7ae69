#pragma once
// The armory's panel: the two holder slots on top, one button per catalogue
// gun below (locked guns show their unlock level as a silhouette); the
// player picks a slot and equips a gun into it.
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "progress/GameController.h"

namespace mf {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace mf
class ArmoryPanel;
class GunHolderButton;

class ArmoryButton : public mf::Behaviour {
 public:
  // Authored.
  mf::Ref<mf::GameObject> lockObj;
  mf::Ref<mf::GameObject> unlockObj;
  mf::Ref<mf::Image> gunImg;
  mf::Ref<mf::Button> equipBtn;
  mf::Ref<mf::Text> lockLevelTxt;
  mf::Ref<mf::Text> tierTxt;
  mf::Ref<mf::Text> nameTxt;
  mf::Ref<mf::Text> equipTxt;

  GunInfo inf;
  mf::Ref<ArmoryPanel> armPanel;

  void SetBtn(const GunInfo& _info, ArmoryPanel* _panel);
  void SetBtn();
  void EquipGun();
  bool Locked() const;
};

class ArmoryPanel : public mf::Behaviour {
 public:
  // Authored.
  std::vector<mf::Ref<GunHolderButton>> gunBtns;  // slot 0, slot 1
  mf::Ref<mf::Transform> btnHolder;
  mf::TemplateRef armoryBtnPrefab;
  mf::Ref<mf::GameObject> handTutorial_00;
  mf::Ref<mf::GameObject> handTutorial_01;
  // The grid the gun buttons are laid out in under btnHolder, from its top-left.
  int columns = 4;
  mf::Vector2 cellSize{235, 200};  // canvas units

  int holderNumber = 0;  // the selected slot; kept between openings
  std::vector<mf::Ref<ArmoryButton>> armBtns;

  void OnEnable() override;
  void SetAll();
  void SetBtns();
  void SetArmoryBtns();
  void OnTap(int _num);
  void Equip(int _num);

 private:
  static bool SecondSlotEmpty();
};

void RegisterArmoryPanelTypes();
