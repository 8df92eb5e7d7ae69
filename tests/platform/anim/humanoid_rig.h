#pragma once
// The bone objects of the low-poly humanoid under a model root, as the
// content builds them. Shared by the animator tests and benchmark.
#include "platform/core/Engine.h"

namespace mf::test {

// Returns the spine, where an aim rig attaches.
inline Transform* BuildHumanoidBones(Engine& engine, GameObject* model) {
  auto bone = [&](const char* name, Transform* parent, Vector3 at) {
    GameObject* b = engine.CreateGameObject(name, parent);
    b->transform()->localPosition(at);
    return b->transform();
  };
  Transform* hips = bone("Hips", model->transform(), {0, 1, 0});
  Transform* spine = bone("Spine", hips, {0, 0.2f, 0});
  bone("Head", spine, {0, 0.5f, 0});
  bone("ForearmL", bone("ArmL", spine, {-0.25f, 0.4f, 0}), {0, -0.3f, 0});
  bone("ForearmR", bone("ArmR", spine, {0.25f, 0.4f, 0}), {0, -0.3f, 0});
  bone("ShinL", bone("LegL", hips, {-0.1f, 0, 0}), {0, -0.45f, 0});
  bone("ShinR", bone("LegR", hips, {0.1f, 0, 0}), {0, -0.45f, 0});
  return spine;
}

}  // namespace mf::test
