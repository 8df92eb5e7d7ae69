#pragma once
// A cave's door, on a trigger volume: the entrance in the village
// (goInside true) takes the character into the cave; the exit inside the cave
// brings it back and marks the level's cave done, after which the entrance
// shows its closed look.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
}

class CaveEnterance : public mf::Behaviour {
 public:
  // Authored.
  bool goInside = true;
  mf::Ref<mf::GameObject> enteranceBlocker;  // the closed look
  mf::Ref<mf::GameObject> enteranceOpen;     // the open look

  void OnEnable() override;
  void OnTriggerEnter(mf::Collider& other) override;
  // Leaves the cave for the village: what walking into the exit does.
  static void GoOut();
};

void RegisterCaveEnteranceTypes();
