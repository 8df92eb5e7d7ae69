#pragma once
// Procedural animation of the low-poly humanoid rig. The Animator finds the
// bones below its object by name (see HumanBone), keeps their rest rotations,
// and writes their local rotations every frame from:
//   - layer 0: the state playing there; "Locomotion" blends walking, strafing
//     and idling from the float parameters "velocityX", "velocityY" and "speed";
//   - layers 1..n, each by its weight: "aim" layers raise the arms to hold a
//     gun (two hands, one hand or two guns), "additive" layers add the motion
//     of the state they play (a hit flinch).
// A state is a name, a length in seconds, looping or not, and the state that
// follows when it ends: empty means the layer's default ("Locomotion" on layer
// 0, the plain layer pose elsewhere); its own name means hold the last pose.
// Standard states exist without authoring; authored ones add to or replace them.
// A disabled Animator writes nothing, so the pose holds (or physics takes over).
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {

class Transform;

// Bone names of the humanoid rig, as children of the model (any depth).
enum class HumanBone : int { Hips, Spine, Head, ArmL, ForearmL, ArmR, ForearmR, LegL, ShinL, LegR, ShinR, Count };
const char* HumanBoneName(HumanBone b);
constexpr int kHumanBoneCount = static_cast<int>(HumanBone::Count);

struct AnimState {
  std::string name;
  float length = 1.f;  // seconds, > 0
  bool loop = false;
  std::string next;    // "" the layer's default; own name: hold
  std::string motion;  // procedural motion to play; "" means the motion named like the state
};

struct AnimLayer {
  std::string name;
  float weight = 0.f;
  // "base" (layer 0), "aim" (two hands), "aimOneHand", "aimDual", "additive".
  std::string pose = "additive";
};

class Animator final : public Behaviour {
 public:
  ~Animator() override;

  std::vector<AnimState> states;
  std::vector<AnimLayer> layers;        // empty: one base layer
  std::vector<std::string> parameters;  // floats beyond velocityX, velocityY, speed
  float playbackSpeed = 1.f;
  float strideRate = 1.6f;              // walk cycles per second at full locomotion

  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;

  // Plays a state on a layer (0 if not given). Without a time, a state that is
  // already playing there goes on; any other starts from its beginning. A
  // negative normalised time restarts the state; 0..1 starts it there.
  void Play(std::string_view state) { Play(state, 0); }
  void Play(std::string_view state, int layer);
  void Play(std::string_view state, int layer, float normalisedTime);

  int layerCount() const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);
  // The state playing on a layer and its normalised time (may exceed 1 for loops).
  std::string CurrentState(int layer = 0) const;
  float NormalisedTime(int layer = 0) const;
  bool HasBone(HumanBone b) const;

  // Advances and writes the pose (the animation system calls it after Update).
  void Tick(float dt);
  // Finds the bones again and takes their current rotations as the rest pose
  // (done by itself at the first tick).
  void Rebind();

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Playing {
    int state = -1;     // index into the resolved state table
    float time = 0;     // seconds
    int prevState = -1; // cross-fading from
    float prevTime = 0;
    float fade = 1;     // 0..1 of the cross-fade done
  };
  struct LayerRuntime {
    float weight = 0;
    int pose = 0;
    Playing play;
  };
  using Pose = std::array<Vector3, kHumanBoneCount>;  // Euler offsets in degrees

  void Prepare();
  int FindState(std::string_view name) const;
  int LayerDefault(int layer) const;
  void Start(LayerRuntime& l, int layerIndex, int state, float time);
  void Advance(LayerRuntime& l, int layerIndex, float dt);
  void Evaluate(int state, float time, Pose& out, bool additive) const;
  void Locomotion(Pose& out) const;
  bool CheckLayer(int layer, const char* what) const;
  void WarnOnce(const std::string& key, const std::string& line) const;

  struct Resolved {
    std::string name;
    float length;
    bool loop;
    int next;  // -1: layer default, -2: hold
    int motion;
  };
  bool prepared_ = false;
  bool bound_ = false;
  std::vector<Resolved> table_;
  std::vector<LayerRuntime> rt_;
  std::vector<std::pair<std::string, float>> params_;  // 0..2: velocityX, velocityY, speed
  std::array<Ref<Transform>, kHumanBoneCount> bones_;
  std::array<Quaternion, kHumanBoneCount> rest_;
  float phase_ = 0;   // walk cycle, in cycles
  float clock_ = 0;   // seconds, for idle breathing
  mutable std::vector<std::string> warned_;
};

// Turns one bone (the torso) toward a target point, by `weight`, after the
// Animator has posed it.
class AimRig final : public Behaviour {
 public:
  Ref<Transform> bone;
  Ref<Transform> target;
  Vector3 aimAxis{0, 0, 1};  // the bone's local axis that should point at the target
  float maxAngle = 90.f;     // degrees the bone may turn away from its pose

  float weight() const { return weight_; }
  void weight(float w) { weight_ = math::Clamp01(w); }

  void Apply();
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend void RegisterAnimTypes();
  float weight_ = 0.f;
  Quaternion written_{1, 0, 0, 0};  // what we wrote last frame
  Quaternion base_{1, 0, 0, 0};     // the pose under it
  bool hasWritten_ = false;
};

}  // namespace mf
