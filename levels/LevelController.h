#pragma once
// The level flow: spawns the level of the record's level number, completes
// levels, moves the player into a cave and back, reacts to the player's death
// and runs the two 30-second power-ups.
#include <vector>

#include "game/Enums.h"
#include "game/Singleton.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/sched/Coroutine.h"

class PlayerController;
class LevelScript;
class CaveScript;

class LevelController : public Singleton<LevelController> {
 public:
  static inline LevelController* _instance = nullptr;

  mf::Ref<PlayerController> currentPlayer;
  mf::Ref<LevelScript> currentLevel;
  mf::Ref<CaveScript> currentCave;

  // Authored.
  std::vector<mf::TemplateRef> cavePrefabs;
  mf::TemplateRef tutorial;
  mf::TemplateRef carLevel;
  std::vector<mf::TemplateRef> levels;
  std::vector<mf::TemplateRef> powerUps;
  mf::TemplateRef minigun;

  bool onFireRate = false;
  bool onMiniGun = false;
  float onFireRateTimer = 0;
  float onMiniGunTimer = 0;

  static constexpr float kPowerUpSeconds = 30;

  void Start() override;
  void Update() override;

  void ShowCurrentLevel();
  // The template that belongs to a level number.
  const mf::TemplateRef& LevelTemplateFor(int level) const;
  void LevelComplete();
  void LevelCompleteWithParticle();
  void ShowLevelComplete();
  void GoToNextLevel();
  void GoToCave();
  void GoToLevel(bool _onDie);
  mf::Coroutine GoToLevelEnum(bool _onDie);
  void OnPlayerDie();
  void OnGetPowerup(PowerUpModel _model, const mf::Vector3& _pos);

 private:
  void CompleteRecord();  // steps 1 to 5 shared by both completions
  void SetShake(bool on);
};

void RegisterLevelControllerTypes();
