/*
 * Flies straight ahead each frame, and on touching a collider tagged Player passes its power to
 * PlayerController::GetHit and destroys itself.
 */
#include "player/Projectile.h"

#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "player/PlayerController.h"

using namespace mf;

void Projectile::Awake() { Destroy(gameObject(), kLifeSeconds); }

void Projectile::Update() { transform()->position(transform()->position() + transform()->forward() * speed * Time::deltaTime); }

void Projectile::OnTriggerEnter(Collider& other) {
  // Anything else (walls, zombies, pick-ups) is flown through.
  if (!other.CompareTag("Player") || gameObject()->IsDestroying()) return;
  // The collider may sit on a child of the character, hence the search through the parents.
  if (auto* pc = other.GetComponentInParent<PlayerController>()) pc->GetHit(power);
  // The IsDestroying test above relies on this call, so a second contact does no more damage.
  Destroy(gameObject());
  if (!hitParti) return;
  if (GameObject* fx = Instantiate(hitParti, transform()->position(), Quaternion{1, 0, 0, 0}))
    Destroy(fx, kHitEffectSeconds);
}

void RegisterProjectileTypes() {
  TypeRegistry::Instance()
      .Component<Projectile>("Projectile")
      .Field("power", &Projectile::power)
      .Field("hitParti", &Projectile::hitParti)
      .Field("speed", &Projectile::speed);
}
