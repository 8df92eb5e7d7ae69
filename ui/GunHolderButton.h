#pragma once
// A holder slot: in the armory and as the in-game gun buttons.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Image;
class Transform;
class GameObject;
struct Sprite;
}  // namespace mf

class GunHolderButton : public mf::Behaviour {
 public:
  int holderNum = 0;
  mf::Ref<mf::Image> pic;
  mf::Ref<mf::Transform> holderTrans;
  mf::Ref<mf::GameObject> selectBorder;
  mf::Ref<mf::GameObject> plus;
  // The in-game slot display: picture, selection frame and rise.
  void SetBtn(std::shared_ptr<mf::Sprite> _img);
  // The armory's slot display: no picture shows the plus sign.
  void SetBtnWithPlus(std::shared_ptr<mf::Sprite> _img, bool _isSelected);
  // Bound to the in-game button: equips this holder's gun. OnTap is the same
  // call under the name the content may use.
  void OnClick();
  void OnTap() { OnClick(); }

 private:
  void Select(bool selected);
};

void RegisterGunHolderButtonTypes();
