#pragma once
// The owner of the game scene's interface: slides the station panels in and
// out, runs the black fades, writes the level caption, switches the village
// and car interfaces, shows the failed panel and the new-gun notice.
#include <memory>
#include <vector>

#include "game/Singleton.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class Image;
class Text;
class RectTransform;
struct Sprite;
}  // namespace mf

class InGameScript;
class NotifpanelScript;
class GunUpgradePanel;
class HealthUpgradePanel;
class ArmoryPanel;
class LevelCompletePanel;
class CarUIScript;
class PowerUpPanel;
class PowerUpObject;
class WindowQuestPointer;
class FloatingJoystick;

class WindowManager : public Singleton<WindowManager> {
 public:
  static inline WindowManager* _instance = nullptr;

  // Authored.
  mf::Ref<InGameScript> inGamePanel;
  mf::Ref<GunUpgradePanel> gunUpgradePanel;
  mf::Ref<HealthUpgradePanel> healthPanel;
  mf::Ref<ArmoryPanel> armoryPanel;
  mf::Ref<mf::GameObject> inGameGunHolders;
  mf::Ref<LevelCompletePanel> completePanel;
  mf::Ref<mf::GameObject> failedPanel;
  mf::Ref<mf::Text> levelTxt;
  mf::Ref<mf::Text> fuelTxt;
  mf::Ref<mf::GameObject> villagePanel;
  mf::Ref<CarUIScript> carPanel;
  mf::Ref<NotifpanelScript> notif;
  mf::Ref<PowerUpPanel> powerUpPanel;
  mf::Ref<WindowQuestPointer> pointerQuest;
  mf::Ref<FloatingJoystick> joystick;
  mf::Ref<mf::Image> fader;

  static constexpr float kHiddenY = -1500;

  void Start() override;

  mf::Color FaderColor() const;
  void FaderColor(const mf::Color& c);

  void ShowInGameGunHolders();
  void FadeIn();
  void FadeOutIn(float _delay, float _time);
  void SetLevelText();
  void ShowVillagePanel();
  void ShowCarPanel();
  void ShowFailedPanel();
  void ShowNotif(std::shared_ptr<mf::Sprite> _img);
  void ShowGunUpgradePanel();
  void CloseGunUpgradePanel();
  void ShowHealthPanel();
  void CloseHealthPanel();
  void ShowArmoryPanel();
  void CloseArmoryPanel();
  void ShowPowerUp(PowerUpObject* _power);
  void ClosePowerUp();
  void ShowLevelCompletePanel();
  void CloseLevelCompletePanel();
  bool IsPointerOverUIObject() const;
  bool IsPointerOverUI() const { return IsPointerOverUIObject(); }

 private:
  enum class PanelKind { Station, PowerUp, LevelComplete, Armory };
  // `what` names the authored field in log lines when the panel is missing.
  void SlideIn(mf::Behaviour* panel, PanelKind kind, const char* what);
  void SlideOut(mf::Behaviour* panel, PanelKind kind, const char* what);
  static mf::Vector2 RestPosition();
};

void RegisterWindowManagerTypes();
