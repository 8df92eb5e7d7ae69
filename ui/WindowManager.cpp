/*
 * Runs the scene's panels, fades and captions for other code, which reaches it through _instance.
 * Each sliding panel's Show and Close go through SlideIn and SlideOut, where the PanelKind decides
 * what happens to the gun holders, the camera and the player's controls. Slides are tweens keyed
 * by the panel's RectTransform and fades are keyed by the manager itself, so starting one replaces
 * only a tween with the same key. Where an authored reference is unset, the operations log it
 * through Missing and skip the part that needs it.
 */
#include "ui/WindowManager.h"

#include <string>

#include "levels/LevelController.h"
#include "levels/LevelRules.h"
#include "levels/LevelScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/MethodRegistry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "player/FloatingJoystick.h"
#include "player/FollowCamera.h"
#include "progress/GameController.h"
#include "progress/GameMaster.h"
#include "ui/ArmoryPanel.h"
#include "ui/GunUpgradePanel.h"
#include "ui/HealthUpgradePanel.h"
#include "ui/InGameScript.h"
#include "ui/LevelCompletePanel.h"
#include "ui/NotifpanelScript.h"
#include "ui/PowerUpObject.h"
#include "ui/PowerUpPanel.h"
#include "ui/WindowQuestPointer.h"
#include "world/CarUIScript.h"

using namespace mf;

namespace {

constexpr float kShowSeconds = 0.25f;
constexpr float kHideSeconds = 0.2f;
constexpr float kFadeInSeconds = 1.f;
constexpr Color kOpaqueBlack{0, 0, 0, 1};
constexpr Color kClearBlack{0, 0, 0, 0};

void Missing(const char* field, const char* operation) {
  Log::WarningF("WindowManager: '", field, "' is not set; ", operation, " skipped");
}

// Resolved at each call, since the current level can change while the manager lives; null when any
// link is absent.
FollowCamera* CurrentCamera() {
  LevelController* lc = LevelController::_instance;
  if (!lc) return nullptr;
  LevelScript* level = lc->currentLevel.Get();
  return level ? level->cam.Get() : nullptr;
}

}  // namespace

void WindowManager::Start() { ShowInGameGunHolders(); }

// This getter and the setter below serve the fade tweens. Both go through the Ref each time, so an
// image destroyed during a fade reads as clear black and takes no writes.
Color WindowManager::FaderColor() const {
  Image* img = fader.Get();
  return img ? img->color() : kClearBlack;
}

void WindowManager::FaderColor(const Color& c) {
  if (Image* img = fader.Get()) img->color(c);
}

void WindowManager::ShowInGameGunHolders() {
  GameObject* holders = inGameGunHolders.Get();
  if (!holders) {
    Missing("inGameGunHolders", "ShowInGameGunHolders");
    return;
  }
  // A record with fewer than two slots counts as one gun in hand.
  const auto& guns = GameMaster::inHandGuns;
  // A negative slot is empty: {0, 4} shows the holders, {3, -1} hides them.
  const bool both = guns && guns->size() >= 2 && (*guns)[0] >= 0 && (*guns)[1] >= 0;
  holders->SetActive(both);
}

// Uncovers the scene: starts from opaque black and clears over one second.
void WindowManager::FadeIn() {
  Image* img = fader.Get();
  if (!img) {
    Missing("fader", "FadeIn");
    return;
  }
  img->gameObject()->SetActive(true);
  img->color(kOpaqueBlack);
  // A fade still running ends here, without its completion.
  Tweens::Kill(this);
  // The completion holds a Ref rather than the raw pointer, so it does nothing if the image is
  // gone by then.
  Ref<Image> faderRef(img);
  Tweens::Colour(this, [this] { return FaderColor(); }, [this](Color c) { FaderColor(c); }, kClearBlack,
                 kFadeInSeconds)
      .Ease(Ease::InOutSine)
      .OnComplete([faderRef] {
        // Inactive, it no longer catches touches.
        if (Image* f = faderRef.Get()) f->gameObject()->SetActive(false);
      });
}

// Covers the scene and uncovers it again: waits _delay, darkens over _time, then lets FadeIn clear
// it. With _delay 0.5 and _time 1 the whole run takes 2.5 seconds.
void WindowManager::FadeOutIn(float _delay, float _time) {
  Image* img = fader.Get();
  if (!img) {
    Missing("fader", "FadeOutIn");
    return;
  }
  // The image is active but clear from the start of the delay, so it catches touches before any
  // darkening shows.
  img->gameObject()->SetActive(true);
  img->color(kClearBlack);
  Tweens::Kill(this);
  Tweens::Colour(this, [this] { return FaderColor(); }, [this](Color c) { FaderColor(c); }, kOpaqueBlack, _time)
      .Delay(_delay)
      .Ease(Ease::InOutSine)
      .OnComplete([this] { FadeIn(); });  // a completion never outlives its target, this
}

void WindowManager::SetLevelText() {
  Text* txt = levelTxt.Get();
  if (!txt) {
    Missing("levelTxt", "SetLevelText");
    return;
  }
  // The number comes from LevelRules::CaptionNumber, so the caption need not equal the raw level.
  txt->text("Level " + std::to_string(LevelRules::CaptionNumber(GameMaster::level)));
}

// Each half is checked on its own, so one unset reference does not stop the other interface from
// being switched.
void WindowManager::ShowVillagePanel() {
  if (GameObject* v = villagePanel.Get()) v->SetActive(true);
  else Missing("villagePanel", "showing the village interface");
  if (CarUIScript* car = carPanel.Get()) car->gameObject()->SetActive(false);
  else Missing("carPanel", "hiding the car interface");
}

void WindowManager::ShowCarPanel() {
  if (GameObject* v = villagePanel.Get()) v->SetActive(false);
  else Missing("villagePanel", "hiding the village interface");
  if (CarUIScript* car = carPanel.Get()) car->gameObject()->SetActive(true);
  else Missing("carPanel", "showing the car interface");
}

void WindowManager::ShowFailedPanel() {
  if (GameObject* f = failedPanel.Get()) f->SetActive(true);
  else Missing("failedPanel", "ShowFailedPanel");
}

void WindowManager::ShowNotif(std::shared_ptr<Sprite> _img) {
  NotifpanelScript* n = notif.Get();
  if (!n) {
    Missing("notif", "ShowNotif");
    return;
  }
  n->gameObject()->SetActive(true);
  n->SetNotif(std::move(_img));
}

// Where a panel comes to rest: 70 units higher when the level camera's isX is set, and at the
// origin when it is not or there is no camera.
Vector2 WindowManager::RestPosition() {
  FollowCamera* cam = CurrentCamera();
  return cam && cam->isX ? Vector2(0, 70) : Vector2(0, 0);
}

// Activates the panel at kHiddenY and eases it to RestPosition. Calling it for a panel already in
// view restarts the slide from kHiddenY.
void WindowManager::SlideIn(Behaviour* panel, PanelKind kind, const char* what) {
  // A power-up panel leaves the gun holders as they are; the other kinds hide them until SlideOut
  // decides afresh whether they show.
  if (kind != PanelKind::PowerUp) {
    if (GameObject* holders = inGameGunHolders.Get()) holders->SetActive(false);
    else Missing("inGameGunHolders", "hiding the gun holders");
  }
  if (!panel) {
    Missing(what, "sliding it in");
    return;
  }
  panel->gameObject()->SetActive(true);
  RectTransform* rt = panel->GetComponent<RectTransform>();
  if (!rt) {
    Log::WarningF("WindowManager: '", what, "' has no RectTransform; shown without sliding");
    return;
  }
  Tweens::Kill(rt);
  rt->anchoredPosition({0, kHiddenY});
  Tweens::AnchoredPosition(rt, [rt] { return rt->anchoredPosition(); },
                           [rt](Vector2 p) { rt->anchoredPosition(p); }, RestPosition(), kShowSeconds)
      .Ease(Ease::OutSine);
}

// Undoes what opening this kind of panel changed, then eases the panel to kHiddenY and deactivates
// it on arrival.
void WindowManager::SlideOut(Behaviour* panel, PanelKind kind, const char* what) {
  // These steps run even without the panel, so a missing panel never keeps
  // the holders hidden, the camera held or the player frozen.
  if (kind != PanelKind::PowerUp) ShowInGameGunHolders();
  // The station triggers move the camera when they open these two kinds, so closing them hands it
  // back to following.
  if (kind == PanelKind::Station || kind == PanelKind::Armory)
    if (FollowCamera* cam = CurrentCamera()) cam->DefaultFollow();
  // ArmoryPoint::SetPos took the controls away, and this is the matching release; the other kinds
  // leave playerCanMove alone.
  if (kind == PanelKind::Armory) {
    if (GameController::_instance) GameController::_instance->playerCanMove = true;
    else Log::Warning("WindowManager: no GameController; CloseArmoryPanel cannot give the player back the controls");
  }
  if (!panel) {
    Missing(what, "sliding it out");
    return;
  }
  RectTransform* rt = panel->GetComponent<RectTransform>();
  if (!rt) {
    Log::WarningF("WindowManager: '", what, "' has no RectTransform; hidden without sliding");
    panel->gameObject()->SetActive(false);
    return;
  }
  // Killing the slide-in here makes the slide-out start from wherever the
  // panel is; a show before this completes kills it in turn, so the panel
  // is never deactivated under a fresh show.
  Tweens::Kill(rt);
  Ref<GameObject> panelObject(panel->gameObject());
  Tweens::AnchoredPosition(rt, [rt] { return rt->anchoredPosition(); },
                           [rt](Vector2 p) { rt->anchoredPosition(p); }, {0, kHiddenY}, kHideSeconds)
      .Ease(Ease::InSine)
      .OnComplete([panelObject] {
        if (GameObject* go = panelObject.Get()) go->SetActive(false);
      });
}

// A Close must pass the same kind as its Show. Closing the armory as a Station, for example, would
// leave playerCanMove false.
void WindowManager::ShowGunUpgradePanel() { SlideIn(gunUpgradePanel.Get(), PanelKind::Station, "gunUpgradePanel"); }
void WindowManager::CloseGunUpgradePanel() { SlideOut(gunUpgradePanel.Get(), PanelKind::Station, "gunUpgradePanel"); }
void WindowManager::ShowHealthPanel() { SlideIn(healthPanel.Get(), PanelKind::Station, "healthPanel"); }
void WindowManager::CloseHealthPanel() { SlideOut(healthPanel.Get(), PanelKind::Station, "healthPanel"); }
void WindowManager::ShowArmoryPanel() { SlideIn(armoryPanel.Get(), PanelKind::Armory, "armoryPanel"); }
void WindowManager::CloseArmoryPanel() { SlideOut(armoryPanel.Get(), PanelKind::Armory, "armoryPanel"); }

void WindowManager::ShowPowerUp(PowerUpObject* _power) {
  // Set before the slide, so the panel already holds its power-up when it is activated.
  if (PowerUpPanel* p = powerUpPanel.Get()) p->power = _power;
  SlideIn(powerUpPanel.Get(), PanelKind::PowerUp, "powerUpPanel");
}

void WindowManager::ClosePowerUp() { SlideOut(powerUpPanel.Get(), PanelKind::PowerUp, "powerUpPanel"); }

void WindowManager::ShowLevelCompletePanel() {
  LevelCompletePanel* panel = completePanel.Get();
  // Still active, it is sliding out: the show enables nothing, so the new
  // showing is announced to the panel here.
  const bool wasActive = panel && panel->gameObject()->activeSelf();
  // wasActive has to be read before this call, because SlideIn activates the panel and the check
  // would then pass on every showing.
  SlideIn(panel, PanelKind::LevelComplete, "completePanel");
  if (wasActive) panel->ShowEarnings();
}

void WindowManager::CloseLevelCompletePanel() {
  SlideOut(completePanel.Get(), PanelKind::LevelComplete, "completePanel");
}

bool WindowManager::IsPointerOverUIObject() const {
  // The primary pointer (first touch or the mouse) against every raycast target.
  return gameObject()->engine().GetSystem<UiSystem>().IsPointerOverUI();
}

void RegisterWindowManagerTypes() {
  // The registered strings are separate from the member names, so renaming a member does not
  // rename its field here.
  auto& reg = TypeRegistry::Instance();
  reg.Component<WindowManager>("WindowManager")
      .Field("inGamePanel", &WindowManager::inGamePanel)
      .Field("gunUpgradePanel", &WindowManager::gunUpgradePanel)
      .Field("healthPanel", &WindowManager::healthPanel)
      .Field("armoryPanel", &WindowManager::armoryPanel)
      .Field("inGameGunHolders", &WindowManager::inGameGunHolders)
      .Field("completePanel", &WindowManager::completePanel)
      .Field("failedPanel", &WindowManager::failedPanel)
      .Field("levelTxt", &WindowManager::levelTxt)
      .Field("fuelTxt", &WindowManager::fuelTxt)
      .Field("villagePanel", &WindowManager::villagePanel)
      .Field("carPanel", &WindowManager::carPanel)
      .Field("notif", &WindowManager::notif)
      .Field("powerUpPanel", &WindowManager::powerUpPanel)
      .Field("pointerQuest", &WindowManager::pointerQuest)
      .Field("joystick", &WindowManager::joystick)
      .Field("fader", &WindowManager::fader);
  // Bound to the armory panel's close button.
  MethodRegistry::Register<WindowManager>("CloseArmoryPanel", &WindowManager::CloseArmoryPanel);
}
