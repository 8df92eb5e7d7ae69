#pragma once
// Pays the level's earnings and moves on.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Text;
}

class LevelCompletePanel : public mf::Behaviour {
 public:
  mf::Ref<mf::Text> zombieKillTxt;
  mf::Ref<mf::Text> earningTxt;
  mf::Ref<mf::Text> earningx3Txt;

  void OnEnable() override { ShowEarnings(); }
  // A new showing: the earnings of the level just completed, payable once.
  // The window manager calls it for a show that finds the panel still active
  // (sliding out), which enables nothing.
  void ShowEarnings();
  void WatchAd();
  void GetDouble();
  // The plain continue button.
  void GoToNextLevel();
  void NextLevel();
  int amount() const { return amount_; }

 private:
  void Pay(int money);

  int amount_ = 0;
  // One payment per showing: a second tap while the panel slides away pays nothing.
  bool paid_ = false;
};

void RegisterLevelCompletePanelTypes();
