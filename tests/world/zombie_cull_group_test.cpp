// Every zombie rig is culled as one through the cull group on its hips: its
// radius must hold the rig in every pose and as a ragdoll.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Transform.h"
#include "platform/nav/Navigation.h"
#include "platform/render/CullGroup.h"
#include "platform/render/Renderer.h"
#include "player/HealthScript.h"
#include "tests/world/world_scene.h"

using namespace mf;

namespace {
// How far the farthest point of a world box can be from `centre`.
float Reach(const Vector3& centre, const Bounds& b) { return glm::length(b.center - centre) + glm::length(b.extents); }
}  // namespace

namespace world_test {
namespace {

class ZombieCullGroupTest : public ContentWorldScene {
 protected:
  // The largest reach of the group's renderers from its centre, now.
  static float Reach(const CullGroup& g) {
    const Vector3 c = g.transform()->position();
    float most = 0;
    for (Renderer* r : g.gameObject()->GetComponentsInChildren<Renderer>())
      most = std::max(most, ::Reach(c, r->bounds()));
    return most;
  }
};

// Every zombie rig carries a group whose radius holds its renderers in every
// pose: each state of the animator at every speed, a hit on top, every armour
// piece and the health bar shown, and the ragdoll of the game's own deaths (a
// hard gun's push with the body bursting, the car's ram at full speed; three
// seconds until the corpse goes), from several sides.
// Each rig keeps a tenth of its radius to spare over what was seen.
TEST_F(ZombieCullGroupTest, TheRadiusHoldsTheRigInEveryPoseAndAsARagdoll) {
  gun->infos.isHardGun = true;
  const char* names[] = {"Walker", "Runner", "Fatty", "Armoured", "Brute", "Giant", "Spider"};
  const char* states[] = {"Locomotion", "idle", "hit", "attack_00", "attack_01", "death", "die", "jump"};
  const Vector3 pushes[] = {{1, 0, 0}, {0, 0, -1}, {-0.7f, 0, 0.7f}, {0, 0, 1}, {0.6f, 0.3f, -0.74f}};
  float x = -40;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    float posed = 0, fallen = 0, radius = 0;
    for (int death = 0; death < 2 * int(std::size(pushes)); ++death) {
      const Vector3 push = pushes[death / 2];
      GameObject* z = Instantiate(Template(name), {x += 8, 0, 0}, Quaternion{1, 0, 0, 0}, level->transform());
      ASSERT_NE(z, nullptr);
      auto* e = z->GetComponent<EnemyScript>();
      ASSERT_NE(e, nullptr);
      std::vector<CullGroup*> groups = z->GetComponentsInChildren<CullGroup>();
      ASSERT_EQ(groups.size(), 1u) << "one group per rig";
      CullGroup* g = groups[0];
      radius = g->radius;
      for (auto& a : e->armors) a->SetActive(true);
      if (e->healthBar) e->healthBar->gameObject()->SetActive(true);
      // Posed by hand: the script would switch off the animator of an unseen zombie.
      e->enabled(false);
      if (auto* agent = z->GetComponent<NavMeshAgent>()) agent->enabled(false);
      Animator* anim = e->anim.Get();
      ASSERT_NE(anim, nullptr);
      for (float speed : {0.f, 0.5f, 1.f, 1.6f})
        for (const char* state : states) {
          anim->SetFloat("speed", speed);
          anim->Play(state, 0, 0);
          anim->SetLayerWeight(1, 1);
          anim->Play("hit", 1, 0);
          for (int i = 0; i < 75; ++i) {
            Step();
            posed = std::max(posed, Reach(*g));
          }
        }
      e->enabled(true);
      Ref<GameObject> corpse = z;
      if (death % 2) e->HitByCar(push, 10);  // the car at full speed
      else e->GetHit(100000, push);
      for (int i = 0; i < 200 && corpse; ++i) {
        Step();
        if (corpse && g->isActiveAndEnabled()) fallen = std::max(fallen, Reach(*g));
      }
      EXPECT_FALSE(corpse) << "the corpse is gone";
    }
    std::printf("%-9s radius %.2f m, reach posed %.3f m, as a ragdoll %.3f m\n", name, radius, posed, fallen);
    EXPECT_LE(std::max(posed, fallen) * 1.1f, radius);
  }
}

}  // namespace
}  // namespace world_test
