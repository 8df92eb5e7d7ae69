#pragma once
// A guarded fuel pile: while the character stands in its volume, fuel moves
// unit by unit into the back-pack, a little faster with every unit. What is
// left is kept in the record under the pile's number.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class MeshRenderer;
class ParticleSystem;
class TextMesh;
}  // namespace mf

class LevelScript;

class FuelPileScript : public mf::Behaviour {
 public:
  bool bossGuard = false;
  int number = 0;   // key in the record's fuelPilePos
  int amount = 0;   // units left
  float spawnRadius = 4;        // metres: the disc in which guards appear
  float playerAwayRadius = 10;  // metres: guards are replaced only this far from the player
  float zombieTimer = 3;        // seconds between two replacements
  float tmpZombieTimer = 2;
  int zombieCount = 10;
  float fuelTimer = 0.05f;  // seconds per unit when the player steps in
  float maxTimer = 0;
  float tmpFuelTimer = 0.05f;
  mf::Ref<mf::MeshRenderer> mesh;
  mf::Color offColor{0.35f, 0.35f, 0.35f, 1};
  mf::Ref<mf::GameObject> circle;
  mf::Ref<mf::GameObject> counterHolder;
  mf::Ref<mf::TextMesh> fuelTxt;
  mf::Ref<mf::ParticleSystem> doneParti;
  std::vector<mf::Ref<mf::GameObject>> zombiePool;
  bool isDone = false;

  static constexpr int kFillSpread = 50;  // a new pile holds MinFuelAmount + 0..49

  void Start() override;
  void Update() override;
  void OnTriggerEnter(mf::Collider& other) override;
  void OnTriggerStay(mf::Collider& other) override;

  void CheckFeul();
  void GenerateZombie();
  void ClearZombies();
};

// The share of the level's fuel goal that every pile of `_level` holds at
// least: floor(goal / number of piles); 0 without piles.
int MinFuelAmount(const LevelScript* _level);

void RegisterFuelPileTypes();
