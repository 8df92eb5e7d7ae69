#pragma once
// The car level. For now its start step: the car interface and the level
// controller's references; the road, steering and combos come later.
#include "levels/LevelScript.h"
#include "platform/core/Ref.h"

class PlayerController;

class CarLevelScript : public LevelScript {
 public:
  mf::Ref<PlayerController> player;
  void StartStep() override;
};

void RegisterCarLevelScriptTypes();
