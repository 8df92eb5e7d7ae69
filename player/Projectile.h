#pragma once
// The spider's missile: flies along its forward axis and hurts the character
// it touches; gone after 5 s either way.
#include "platform/core/Assets.h"
#include "platform/core/Component.h"

class Projectile : public mf::Behaviour {
 public:
  int power = 1;  // damage to the character
  mf::TemplateRef hitParti;
  float speed = 1;  // metres / s

  static constexpr float kLifeSeconds = 5;
  static constexpr float kHitEffectSeconds = 3;

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(mf::Collider& other) override;
};

void RegisterProjectileTypes();
