#pragma once
// Enumerations shared across the game.

enum class GunModel { rifle = 0, colt = 1, shotgun = 2, sniper = 3, uzi = 4, rpg = 5, minigun = 6 };
// Carried by levels; nothing branches on it.
enum class LevelModel { simple = 0, inside = 1, rescue = 2, carDriving = 3 };
enum class PowerUpModel { firerate = 0, mine = 1, health = 2, miniGun = 3 };
enum class PowerUpCarModel { grinder = 0 };
enum class CollectiblesEnum { coin = 0, fuel = 1 };
enum class TapticModel { heavy = 0, medium = 1, light = 2, success = 3, warning = 4, error = 5 };

const char* PowerUpModelName(PowerUpModel m);

// Lets content name these values ("rifle", "miniGun", ...).
void RegisterGameEnums();
