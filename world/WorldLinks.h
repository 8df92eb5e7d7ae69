#pragma once
// What the zombies, piles and pick-ups read from the running game, with the
// answer each gives when that part of the game is not there (tests, a level
// being torn down).
#include "progress/GameController.h"

class LevelScript;
class PlayerController;

PlayerController* CurrentPlayer();
LevelScript* CurrentLevel();
// False only while a game controller says so.
bool PlayerCanMove();
// The level's fuel goal; 0 without a game controller.
int FuelGoal();
// The first gun in the current player's hands, else a default gun (range 4,
// not hard).
const GunInfo& PlayerGunInfo();
