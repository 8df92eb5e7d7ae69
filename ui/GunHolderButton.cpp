/*
 * Draws one gun slot, with its picture, border and raised position, and asks GameController to
 * switch to its gun on a click. SetBtn works out the selection from the current gun,
 * SetBtnWithPlus takes it from the caller, and both end in Select.
 */
#include "ui/GunHolderButton.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/MethodRegistry.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"

using namespace mf;

void GunHolderButton::SetBtn(std::shared_ptr<Sprite> _img) {
  if (Image* img = pic.Get()) img->sprite(std::move(_img));
  else Log::WarningF("GunHolderButton ", holderNum, ": 'pic' is not set; the gun picture is not shown");

  // The slot counts as selected only if the list exists, holderNum lies inside it and its gun is
  // the current one.
  const auto& guns = GameMaster::inHandGuns;
  const bool selected = guns && holderNum >= 0 && holderNum < static_cast<int>(guns->size()) &&
                        GameMaster::currentGunNumber == (*guns)[holderNum];
  Select(selected);
}

void GunHolderButton::SetBtnWithPlus(std::shared_ptr<Sprite> _img, bool _isSelected) {
  // Stored first because _img is moved from below and could no longer be tested.
  const bool empty = !_img;
  if (GameObject* p = plus.Get()) p->SetActive(empty);
  if (Image* img = pic.Get()) {
    img->gameObject()->SetActive(!empty);
    if (!empty) img->sprite(std::move(_img));
  }
  Select(_isSelected);
}

void GunHolderButton::Select(bool selected) {
  if (GameObject* border = selectBorder.Get()) border->SetActive(selected);
  if (Transform* t = holderTrans.Get()) {
    // Select can be called again before the last slide ends; without the kill, the moves to y = 30
    // and y = 0 would pull against each other.
    Tweens::Kill(t);
    if (selected) Tweens::LocalMove(t, {0, 30, 0}, 0.25f).Ease(Ease::OutBack);
    else Tweens::LocalMove(t, {0, 0, 0}, 0.2f).Ease(Ease::OutSine);
  }
}

void GunHolderButton::OnClick() {
  if (GameController::_instance) GameController::_instance->SetGun(holderNum);
  else Log::WarningF("GunHolderButton ", holderNum, ": no GameController; the gun is not switched");
}

void RegisterGunHolderButtonTypes() {
  TypeRegistry::Instance()
      .Component<GunHolderButton>("GunHolderButton")
      .Field("holderNum", &GunHolderButton::holderNum)
      .Field("pic", &GunHolderButton::pic)
      .Field("holderTrans", &GunHolderButton::holderTrans)
      .Field("selectBorder", &GunHolderButton::selectBorder)
      .Field("plus", &GunHolderButton::plus);
  MethodRegistry::Register<GunHolderButton>("OnClick", &GunHolderButton::OnClick);
  MethodRegistry::Register<GunHolderButton>("OnTap", &GunHolderButton::OnTap);
}
