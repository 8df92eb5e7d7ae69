/*
 * Enter and exit share one helper and differ only in the flag, so both pass the same checks.
 */
#include "motion/OutlineTrigger.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"
#include "world/EnemyScript.h"

namespace {
void SetOutline(mf::Collider& other, bool on) {
  if (!other.CompareTag("enemy")) return;
  auto* enemy = other.GetComponent<EnemyScript>();
  // A tagged collider without an EnemyScript, or an enemy without an outline, is passed over
  // silently.
  if (enemy && enemy->outline) enemy->outline->enabled(on);
}
}  // namespace

void OutlineTrigger::OnTriggerEnter(mf::Collider& other) { SetOutline(other, true); }
void OutlineTrigger::OnTriggerExit(mf::Collider& other) { SetOutline(other, false); }
