#pragma once
// Reward stations: a trigger volume that opens after the player has stood in
// it for `startOpenTimer` seconds in total (calling zombies halfway and every
// 15 s after), or at once after a rewarded advert asked for by tapping its
// advert button (`adButton`, a WorldButton over the station, gone once the
// station is open). RVObjectToggle also swaps a locked look for an unlocked one. RVButton is a reward button that is
// interactable only while a rewarded advert is loaded.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Button;
class GameObject;
class MeshRenderer;
}  // namespace mf

class RVObjectClass : public mf::Behaviour {
 public:
  static constexpr float kCallEvery = 15;  // seconds of standing inside

  // Authored.
  std::string objName;
  bool isDone = false;
  mf::Ref<mf::MeshRenderer> mat;
  mf::Ref<mf::GameObject> timerHolder;
  mf::Ref<mf::GameObject> adButton;
  float startOpenTimer = 30;  // seconds

  float callTimer = 0;  // seconds
  float openTimer = 0;  // seconds

  void Start() override;
  void Update() override;
  void OnTriggerStay(mf::Collider& other) override;

  virtual void OnTapReward();
  virtual void OnGetReward();
  void ShowPanel() {}

 private:
  void Fill(float v);
  void HideAdButton();
};

class RVObjectToggle : public RVObjectClass {
 public:
  mf::Ref<mf::GameObject> lockObj;
  mf::Ref<mf::GameObject> unlockObj;
  void OnGetReward() override;
};

class RVButton : public mf::Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;
  void RVShow(const std::string& _mod);
};

void RegisterRewardStationTypes();
