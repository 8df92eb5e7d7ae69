/*
 * Passes one registration call on to the boundary, asset spawner and floor hint types.
 */
#include "player/Dressing.h"

#include "player/AssetSpawner.h"
#include "player/BoundryCreator.h"
#include "player/FloorHints.h"

void RegisterDressingTypes() {
  RegisterBoundryCreatorTypes();
  RegisterAssetSpawnerTypes();
  RegisterFloorHintsTypes();
}
