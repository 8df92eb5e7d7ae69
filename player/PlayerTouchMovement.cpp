#include "player/PlayerTouchMovement.h"

#include "platform/core/Reflection.h"

void RegisterPlayerTouchMovementTypes() {
  mf::TypeRegistry::Instance().Component<PlayerTouchMovement>("PlayerTouchMovement");
}
