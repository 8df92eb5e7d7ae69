// [SECTION] tables      bone names, standard states, layer poses
// [SECTION] motions     the procedural poses, one function per motion
// [SECTION] animator    states, layers, parameters, the per-frame tick
// [SECTION] aim rig
// [SECTION] system and registration
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimSystem.h"
#include "platform/anim/Animation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SpareBuffers.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace mf {

// =============================================================================
// [SECTION] tables
// =============================================================================
namespace {

constexpr const char* kBoneNames[kHumanBoneCount] = {"Hips",  "Spine",    "Head", "ArmL",  "ForearmL", "ArmR",
                                                     "ForearmR", "LegL", "ShinL", "LegR", "ShinR"};

enum Motion : int { kLocomotion, kIdle, kShoot, kHit, kDie, kDeath, kJump, kRopeOn, kRopeOff, kAttack0, kAttack1, kNone };
constexpr const char* kMotionNames[] = {"Locomotion", "idle", "shoot", "hit",       "die",      "death",
                                        "jump",       "ropeon", "ropeoff", "attack_00", "attack_01"};
constexpr int kMotionCount = 11;

struct StandardState {
  const char* name;
  float length;
  bool loop;
  const char* next;
};
// Lengths in seconds. "death" holds (a zombie stays down); "die" gets up again.
constexpr StandardState kStandard[] = {
    {"Locomotion", 1.f, true, ""}, {"idle", 2.f, true, ""},     {"shoot", 0.25f, false, ""},
    {"hit", 0.4f, false, ""},      {"die", 3.f, false, ""},     {"death", 1.2f, false, "death"},
    {"jump", 0.7f, false, ""},     {"ropeon", 1.f, true, ""},   {"ropeoff", 0.4f, false, ""},
    {"attack_00", 0.8f, false, ""}, {"attack_01", 0.9f, false, ""},
};

enum LayerPose : int { kBase, kAim, kAimOneHand, kAimDual, kAdditive };
constexpr const char* kLayerPoseNames[] = {"base", "aim", "aimOneHand", "aimDual", "additive"};

constexpr float kFade = 0.15f;  // seconds of cross-fade between states of a layer

int MotionByName(std::string_view n) {
  for (int i = 0; i < kMotionCount; ++i)
    if (n == kMotionNames[i]) return i;
  return -1;
}

inline float Smooth(float e0, float e1, float x) {
  float t = math::Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline float Bump(float u) { return std::sin(math::kPi * math::Clamp01(u)); }

// Euler degrees applied z, then x, then y (the engine's order), without the
// axis normalisation of the general function: this runs for every bone.
inline Quaternion EulerFast(const Vector3& d) {
  const float k = math::kDeg2Rad * 0.5f;
  float sx = std::sin(d.x * k), cx = std::cos(d.x * k);
  float sy = std::sin(d.y * k), cy = std::cos(d.y * k);
  float sz = std::sin(d.z * k), cz = std::cos(d.z * k);
  return Quaternion(cy, 0, sy, 0) * Quaternion(cx, sx, 0, 0) * Quaternion(cz, 0, 0, sz);
}

using B = HumanBone;
inline int I(B b) { return static_cast<int>(b); }

}  // namespace

const char* HumanBoneName(HumanBone b) {
  int i = static_cast<int>(b);
  return i >= 0 && i < kHumanBoneCount ? kBoneNames[i] : "";
}

// =============================================================================
// [SECTION] motions
// =============================================================================
// Offsets in degrees from the rest pose; x pitches a limb (negative raises an arm
// forward), z swings it sideways. `u` is the normalised time, `clock` seconds.
namespace {

using Pose = std::array<Vector3, kHumanBoneCount>;
// glm vectors are not zeroed by default construction.
inline Pose ZeroPose() {
  Pose p;
  p.fill(Vector3(0));
  return p;
}

void Breathe(Pose& p, float clock, float amount) {
  float b = std::sin(clock * 2.2f) * amount;
  p[I(B::Spine)].x += 2.f * b;
  p[I(B::Head)].x -= 1.f * b;
  p[I(B::ArmL)].z += 2.f * b;
  p[I(B::ArmR)].z -= 2.f * b;
}

void MotionPose(int m, float u, float clock, Pose& p) {
  switch (m) {
    case kIdle: Breathe(p, clock, 1); break;
    case kShoot: {
      float e = (1 - u) * (1 - u);
      p[I(B::Spine)].x -= 4 * e;
      p[I(B::ArmR)].x += 12 * e;
      p[I(B::ArmL)].x += 8 * e;
      p[I(B::ForearmR)].x -= 10 * e;
      break;
    }
    case kHit: {
      float e = Bump(u);
      p[I(B::Spine)].x -= 18 * e;
      p[I(B::Head)].x -= 12 * e;
      p[I(B::ArmL)].z += 10 * e;
      p[I(B::ArmR)].z -= 10 * e;
      break;
    }
    case kDie: {
      float d = Smooth(0, 0.3f, u) * (1 - Smooth(0.8f, 1, u));
      p[I(B::Hips)].x -= 85 * d;
      p[I(B::Spine)].x += 10 * d;
      p[I(B::Head)].x += 15 * d;
      p[I(B::ArmL)].z += 60 * d;
      p[I(B::ArmR)].z -= 60 * d;
      p[I(B::LegL)].x -= 10 * d;
      p[I(B::LegR)].x += 5 * d;
      break;
    }
    case kDeath: {
      float k = Smooth(0, 0.6f, u);
      p[I(B::Hips)].x -= 88 * k;
      p[I(B::Head)].x += 20 * k;
      p[I(B::ArmL)].z += 70 * k;
      p[I(B::ArmR)].z -= 70 * k;
      p[I(B::LegL)].x -= 12 * k;
      p[I(B::ShinR)].x += 25 * k;
      break;
    }
    case kJump: {
      float c = Bump(u);
      p[I(B::LegL)].x -= 50 * c;
      p[I(B::LegR)].x -= 50 * c;
      p[I(B::ShinL)].x += 80 * c;
      p[I(B::ShinR)].x += 80 * c;
      p[I(B::ArmL)].x -= 60 * c;
      p[I(B::ArmR)].x -= 60 * c;
      p[I(B::Spine)].x += 15 * c;
      break;
    }
    case kRopeOn:
    case kRopeOff: {
      float k = m == kRopeOn ? 1.f : 1.f - Smooth(0, 1, u);
      float sway = std::sin(clock * 3.f) * 5.f;
      p[I(B::ArmL)].x -= 170 * k;
      p[I(B::ArmR)].x -= 170 * k;
      p[I(B::ForearmL)].x -= 10 * k;
      p[I(B::ForearmR)].x -= 10 * k;
      p[I(B::LegL)].x -= (15 + sway) * k;
      p[I(B::LegR)].x -= (5 - sway) * k;
      break;
    }
    case kAttack0: {
      float e = Bump(u);
      p[I(B::ArmR)].x -= 110 * e;
      p[I(B::ArmR)].y += 40 * e;
      p[I(B::ForearmR)].x -= 30 * e;
      p[I(B::Spine)].y += 25 * e;
      break;
    }
    case kAttack1: {
      float up = u < 0.5f ? Smooth(0, 0.5f, u) : 1 - Smooth(0.5f, 1, u);
      p[I(B::ArmL)].x -= 160 * up;
      p[I(B::ArmR)].x -= 160 * up;
      p[I(B::Spine)].x += 20 * Bump(u);
      p[I(B::Head)].x += 10 * Bump(u);
      break;
    }
    default: break;  // locomotion is done by the animator; unknown motions rest
  }
}

// The arms' pose for a gun, per aim layer kind.
void AimTarget(int kind, Pose& target, bool& left, bool& right) {
  left = right = false;
  switch (kind) {
    case kAim:
      target[I(B::ArmR)] = {-85, 0, 0};
      target[I(B::ForearmR)] = {-10, 0, 0};
      target[I(B::ArmL)] = {-80, 35, 0};
      target[I(B::ForearmL)] = {-30, 0, 0};
      left = right = true;
      break;
    case kAimOneHand:
      target[I(B::ArmR)] = {-88, 0, 0};
      target[I(B::ForearmR)] = {0, 0, 0};
      right = true;
      break;
    case kAimDual:
      target[I(B::ArmR)] = {-88, -5, 0};
      target[I(B::ForearmR)] = {0, 0, 0};
      target[I(B::ArmL)] = {-88, 5, 0};
      target[I(B::ForearmL)] = {0, 0, 0};
      left = right = true;
      break;
    default: break;
  }
}

}  // namespace

// =============================================================================
// [SECTION] animator
// =============================================================================

void Animator::WarnOnce(const std::string& key, const std::string& line) const {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  Log::Warning(line);
}

// The tables' buffers go to the thread's kept ones, for the next animators
// prepared: zombies come and go all through play.
Animator::~Animator() {
  if (!prepared_) return;
  GiveSpare(table_);
  GiveSpare(rt_);
  GiveSpare(params_);
}

void Animator::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  // A new zombie's animator is prepared in the middle of play: the path is
  // made only for a warning, and the lists take the buffers of destroyed
  // animators, at their size at once.
  auto who = [this] { return gameObject() ? transform()->Path() : std::string("?"); };
  const size_t nl = std::max<size_t>(1, layers.size());
  table_.clear();
  rt_.clear();
  params_.clear();
  TakeSpare(table_, std::size(kStandard) + states.size());
  TakeSpare(rt_, nl);
  TakeSpare(params_, 3 + parameters.size());
  table_.reserve(std::size(kStandard) + states.size());
  for (auto& s : kStandard) table_.push_back({s.name, s.length, s.loop, -1, MotionByName(s.name)});
  static std::vector<std::string_view> nexts;  // names in kStandard and `states`, for this call only
  nexts.clear();
  for (auto& s : kStandard) nexts.push_back(s.next);
  for (auto& a : states) {
    if (a.name.empty()) {
      WarnOnce("state:", "Animator '" + who() + "': a state without a name is ignored");
      continue;
    }
    int motion = MotionByName(a.motion.empty() ? a.name : a.motion);
    if (motion < 0) {
      WarnOnce("motion:" + a.name, "Animator '" + who() + "': state \"" + a.name + "\" has no motion \"" +
                                       (a.motion.empty() ? a.name : a.motion) + "\"; it keeps the rest pose");
      motion = kNone;
    }
    float length = a.length > 0 ? a.length : 1.f;
    if (!(a.length > 0))
      WarnOnce("length:" + a.name, "Animator '" + who() + "': state \"" + a.name + "\" needs a positive length; using 1");
    int at = FindState(a.name);
    if (at < 0) {
      table_.push_back({a.name, length, a.loop, -1, motion});
      nexts.push_back(a.next);
    } else {
      table_[static_cast<size_t>(at)] = {a.name, length, a.loop, -1, motion};
      nexts[static_cast<size_t>(at)] = a.next;
    }
  }
  for (size_t i = 0; i < table_.size(); ++i) {
    const std::string_view n = nexts[i];
    if (n.empty()) continue;
    if (n == table_[i].name) {
      table_[i].next = -2;
      continue;
    }
    int at = FindState(n);
    if (at < 0)
      WarnOnce("next:" + std::string(n), "Animator '" + who() + "': state \"" + table_[i].name +
                                             "\" is followed by unknown \"" + std::string(n) + "\"");
    table_[i].next = at;
  }

  rt_.assign(nl, {});
  for (size_t i = 0; i < nl; ++i) {
    LayerRuntime& l = rt_[i];
    if (i == 0) {
      l.weight = 1;
      l.pose = kBase;
      continue;
    }
    l.weight = math::Clamp01(layers[i].weight);
    l.pose = kAdditive;
    bool known = false;
    for (int k = 0; k < 5; ++k)
      if (layers[i].pose == kLayerPoseNames[k]) {
        l.pose = k == kBase ? kAdditive : k;
        known = true;
      }
    if (!known)
      WarnOnce("pose:" + layers[i].pose, "Animator '" + who() + "': layer " + std::to_string(i) + " has unknown pose \"" +
                                             layers[i].pose + "\"; treated as additive");
  }
  Start(rt_[0], 0, LayerDefault(0), 0);

  for (const char* p : {"velocityX", "velocityY", "speed"}) params_.push_back({p, 0.f});
  for (auto& p : parameters)
    if (std::none_of(params_.begin(), params_.end(), [&](auto& q) { return q.first == p; })) params_.push_back({p, 0.f});
}

void Animator::Rebind() {
  bound_ = true;
  // Bones: the first descendant with each name, nearest first. The queue is
  // kept: new zombies bind in the middle of play.
  static thread_local std::vector<Transform*> queue;
  queue.assign(1, transform());
  for (size_t qi = 0; qi < queue.size(); ++qi)
    for (Transform* c : queue[qi]->children()) queue.push_back(c);
  for (int b = 0; b < kHumanBoneCount; ++b) {
    bones_[static_cast<size_t>(b)] = nullptr;
    for (Transform* t : queue)
      if (t != transform() && t->gameObject()->name == kBoneNames[b]) {
        bones_[static_cast<size_t>(b)] = t;
        rest_[static_cast<size_t>(b)] = t->localRotation();
        break;
      }
  }
}

int Animator::FindState(std::string_view name) const {
  for (size_t i = 0; i < table_.size(); ++i)
    if (table_[i].name == name) return static_cast<int>(i);
  return -1;
}

int Animator::LayerDefault(int layer) const { return layer == 0 ? FindState("Locomotion") : -1; }

void Animator::Start(LayerRuntime& l, int, int state, float time) {
  Playing& p = l.play;
  if (p.state >= 0) {
    p.prevState = p.state;
    p.prevTime = p.time;
    p.fade = 0;
  } else {
    p.prevState = -1;
    p.fade = 1;
  }
  p.state = state;
  p.time = time;
}

void Animator::Advance(LayerRuntime& l, int layerIndex, float dt) {
  Playing& p = l.play;
  if (p.fade < 1) {
    p.fade = std::min(1.f, p.fade + dt / kFade);
    if (p.prevState >= 0) p.prevTime += dt;
  }
  if (p.state < 0) return;
  p.time += dt;
  const Resolved& s = table_[static_cast<size_t>(p.state)];
  if (s.loop || p.time < s.length) return;
  if (s.next == -2) {
    p.time = s.length;  // hold the last pose
    return;
  }
  int next = s.next >= 0 ? s.next : LayerDefault(layerIndex);
  float over = p.time - s.length;
  if (next < 0) {
    // Back to the plain layer pose, fading the motion out.
    p.prevState = p.state;
    p.prevTime = s.length;
    p.fade = 0;
    p.state = -1;
    p.time = 0;
    return;
  }
  Start(l, layerIndex, next, over);
}

void Animator::Locomotion(Pose& out) const {
  float vx = params_[0].second, vy = params_[1].second, sp = params_[2].second;
  float planar = std::sqrt(vx * vx + vy * vy);
  float a = std::clamp(std::max(planar, std::abs(sp)), 0.f, 1.5f);
  Breathe(out, clock_, 1 - math::Clamp01(a * 2));
  if (a < 0.02f) return;
  float fwd = 1, side = 0;
  if (planar > 0.01f) {
    fwd = std::abs(vy) / planar;
    side = vx / planar;
  }
  float ph = 2 * math::kPi * phase_;
  float s = std::sin(ph), c = std::cos(ph);
  out[I(B::LegL)] += Vector3(-32 * s * a * fwd, 0, 18 * s * a * side);
  out[I(B::LegR)] += Vector3(32 * s * a * fwd, 0, -18 * s * a * side);
  out[I(B::ShinL)].x += 40 * a * std::max(0.f, c);
  out[I(B::ShinR)].x += 40 * a * std::max(0.f, -c);
  out[I(B::ArmL)].x += 25 * s * a;
  out[I(B::ArmR)].x -= 25 * s * a;
  out[I(B::ForearmL)].x -= 15 * a;
  out[I(B::ForearmR)].x -= 15 * a;
  out[I(B::Spine)] += Vector3(3 * a, 6 * s * a, 0);
  out[I(B::Hips)] += Vector3(4 * a * fwd, -5 * s * a, 0);
}

void Animator::Evaluate(int state, float time, Pose& out, bool) const {
  if (state < 0) return;
  const Resolved& s = table_[static_cast<size_t>(state)];
  if (s.motion == kLocomotion) {
    Locomotion(out);
    return;
  }
  float u = time / s.length;
  if (s.loop) u -= std::floor(u);
  MotionPose(s.motion, math::Clamp01(u), clock_, out);
}

void Animator::Tick(float dt) {
  Prepare();
  if (!bound_) Rebind();
  if (!(dt >= 0)) dt = 0;
  dt *= playbackSpeed;
  clock_ += dt;
  {
    float vx = params_[0].second, vy = params_[1].second, sp = params_[2].second;
    float planar = std::sqrt(vx * vx + vy * vy);
    float a = std::clamp(std::max(planar, std::abs(sp)), 0.f, 1.5f);
    float dir = (vy < 0 && std::abs(vy) > std::abs(vx)) ? -1.f : 1.f;  // backing away: cycle backwards
    phase_ += dt * strideRate * a * dir;
    phase_ -= std::floor(phase_);
  }
  for (size_t i = 0; i < rt_.size(); ++i) Advance(rt_[i], static_cast<int>(i), dt);

  Pose pose = ZeroPose();
  Pose scratch = ZeroPose();
  auto eval = [&](const Playing& p, Pose& out) {
    if (p.fade >= 1 || p.prevState < 0) {
      Evaluate(p.state, p.time, out, false);
      return;
    }
    Pose from = ZeroPose(), to = ZeroPose();
    Evaluate(p.prevState, p.prevTime, from, false);
    Evaluate(p.state, p.time, to, false);
    float k = Smooth(0, 1, p.fade);
    for (int b = 0; b < kHumanBoneCount; ++b) out[b] += from[b] + (to[b] - from[b]) * k;
  };
  eval(rt_[0].play, pose);
  for (size_t i = 1; i < rt_.size(); ++i) {
    const LayerRuntime& l = rt_[i];
    if (l.weight <= 0) continue;
    if (l.pose != kAdditive) {
      Pose target = ZeroPose();
      bool left, right;
      AimTarget(l.pose, target, left, right);
      for (B b : {B::ArmL, B::ForearmL})
        if (left) pose[I(b)] += (target[I(b)] - pose[I(b)]) * l.weight;
      for (B b : {B::ArmR, B::ForearmR})
        if (right) pose[I(b)] += (target[I(b)] - pose[I(b)]) * l.weight;
    }
    scratch.fill(Vector3(0));
    eval(l.play, scratch);
    for (int b = 0; b < kHumanBoneCount; ++b) pose[b] += scratch[b] * l.weight;
  }
  for (int b = 0; b < kHumanBoneCount; ++b) {
    Transform* t = bones_[static_cast<size_t>(b)].Get();
    if (t) t->localRotation(rest_[static_cast<size_t>(b)] * EulerFast(pose[b]));
  }
}

void Animator::SetFloat(std::string_view name, float value) {
  Prepare();
  for (auto& p : params_)
    if (p.first == name) {
      p.second = value;
      return;
    }
  WarnOnce("param:" + std::string(name),
           "Animator '" + transform()->Path() + "': no float parameter \"" + std::string(name) + "\" (added)");
  params_.push_back({std::string(name), value});
}

float Animator::GetFloat(std::string_view name) const {
  for (auto& p : params_)
    if (p.first == name) return p.second;
  if (name != "velocityX" && name != "velocityY" && name != "speed" &&
      std::find(parameters.begin(), parameters.end(), name) == parameters.end())
    WarnOnce("param:" + std::string(name), "Animator '" + transform()->Path() + "': no float parameter \"" +
                                               std::string(name) + "\"");
  return 0;
}

bool Animator::CheckLayer(int layer, const char* what) const {
  if (layer >= 0 && layer < static_cast<int>(rt_.size())) return true;
  WarnOnce(std::string(what) + std::to_string(layer),
           "Animator '" + transform()->Path() + "': " + what + " on layer " + std::to_string(layer) + ", which does not exist (" +
               std::to_string(rt_.size()) + " layers)");
  return false;
}

void Animator::Play(std::string_view state, int layer) {
  Prepare();
  if (!CheckLayer(layer, "Play")) return;
  int s = FindState(state);
  if (s < 0) {
    WarnOnce("play:" + std::string(state), "Animator '" + transform()->Path() + "': no state \"" + std::string(state) + "\"");
    return;
  }
  LayerRuntime& l = rt_[static_cast<size_t>(layer)];
  if (l.play.state == s) return;
  Start(l, layer, s, 0);
}

void Animator::Play(std::string_view state, int layer, float normalisedTime) {
  Prepare();
  if (!CheckLayer(layer, "Play")) return;
  int s = FindState(state);
  if (s < 0) {
    WarnOnce("play:" + std::string(state), "Animator '" + transform()->Path() + "': no state \"" + std::string(state) + "\"");
    return;
  }
  float t = normalisedTime < 0 || !std::isfinite(normalisedTime) ? 0.f : normalisedTime;
  const Resolved& st = table_[static_cast<size_t>(s)];
  if (!st.loop) t = std::min(t, 1.f);
  Start(rt_[static_cast<size_t>(layer)], layer, s, t * st.length);
}

int Animator::layerCount() const {
  const_cast<Animator*>(this)->Prepare();
  return static_cast<int>(rt_.size());
}

float Animator::GetLayerWeight(int layer) const {
  const_cast<Animator*>(this)->Prepare();
  if (!CheckLayer(layer, "GetLayerWeight")) return 0;
  return rt_[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  Prepare();
  if (!CheckLayer(layer, "SetLayerWeight")) return;
  if (layer == 0) return;  // the base layer always counts fully
  rt_[static_cast<size_t>(layer)].weight = std::isfinite(weight) ? math::Clamp01(weight) : 0.f;
}

std::string Animator::CurrentState(int layer) const {
  const_cast<Animator*>(this)->Prepare();
  if (layer < 0 || layer >= static_cast<int>(rt_.size())) return {};
  int s = rt_[static_cast<size_t>(layer)].play.state;
  return s < 0 ? std::string() : table_[static_cast<size_t>(s)].name;
}

float Animator::NormalisedTime(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(rt_.size())) return 0;
  const Playing& p = rt_[static_cast<size_t>(layer)].play;
  return p.state < 0 ? 0 : p.time / table_[static_cast<size_t>(p.state)].length;
}

bool Animator::HasBone(HumanBone b) const {
  if (!bound_) const_cast<Animator*>(this)->Rebind();
  int i = static_cast<int>(b);
  return i >= 0 && i < kHumanBoneCount && bones_[static_cast<size_t>(i)];
}

void Animator::OnEnable() { gameObject()->engine().GetSystem<AnimSystem>().Add(*this); }
void Animator::OnDisable() {
  if (auto* s = gameObject()->engine().FindSystem<AnimSystem>()) s->Remove(*this);
}

// =============================================================================
// [SECTION] aim rig
// =============================================================================

void AimRig::Apply() {
  Transform* b = bone.Get();
  if (!b) return;
  Quaternion cur = b->localRotation();
  // The animator rewrites the bone every frame; when it did not (disabled),
  // start again from the pose under our last write instead of stacking on it.
  Quaternion base = hasWritten_ && cur == written_ ? base_ : cur;
  base_ = base;
  Transform* tg = target.Get();
  if (!tg || weight_ <= 0) {
    if (hasWritten_ && cur == written_) b->localRotation(base);
    hasWritten_ = false;
    return;
  }
  Quaternion parent = b->parent() ? b->parent()->rotation() : Quaternion(1, 0, 0, 0);
  Quaternion world = parent * base;
  Vector3 to = tg->position() - b->position();
  Vector3 axis = glm::length(aimAxis) > 1e-6f ? glm::normalize(aimAxis) : Vector3(0, 0, 1);
  if (glm::dot(to, to) < 1e-10f) return;
  Quaternion delta = glm::rotation(glm::normalize(world * axis), glm::normalize(to));
  float angle = math::Angle(Quaternion(1, 0, 0, 0), delta);
  if (angle > maxAngle && angle > 0) delta = glm::slerp(Quaternion(1, 0, 0, 0), delta, std::max(maxAngle, 0.f) / angle);
  delta = glm::slerp(Quaternion(1, 0, 0, 0), delta, weight_);
  b->localRotation(glm::inverse(parent) * (delta * world));
  written_ = b->localRotation();
  hasWritten_ = true;
}

void AimRig::OnEnable() { gameObject()->engine().GetSystem<AnimSystem>().Add(*this); }
void AimRig::OnDisable() {
  if (auto* s = gameObject()->engine().FindSystem<AnimSystem>()) s->Remove(*this);
}

// =============================================================================
// [SECTION] system and registration
// =============================================================================

void AnimSystem::AfterUpdate() { Tick(Time::deltaTime); }

void AnimSystem::Tick(float dt) {
  const size_t n = animators_.size();
  for (size_t i = 0; i < n && i < animators_.size(); ++i) animators_[i]->Tick(dt);
  const size_t m = rigs_.size();
  for (size_t i = 0; i < m && i < rigs_.size(); ++i) rigs_[i]->Apply();
}

void AnimSystem::Add(Animator& a) {
  if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}
void AnimSystem::Remove(Animator& a) { animators_.erase(std::remove(animators_.begin(), animators_.end(), &a), animators_.end()); }
void AnimSystem::Add(AimRig& r) {
  if (std::find(rigs_.begin(), rigs_.end(), &r) == rigs_.end()) rigs_.push_back(&r);
}
void AnimSystem::Remove(AimRig& r) { rigs_.erase(std::remove(rigs_.begin(), rigs_.end(), &r), rigs_.end()); }

void RegisterAnimTypes() {
  auto& r = TypeRegistry::Instance();
  r.Struct<AnimState>("AnimState")
      .Field("name", &AnimState::name)
      .Field("length", &AnimState::length)
      .Field("loop", &AnimState::loop)
      .Field("next", &AnimState::next)
      .Field("motion", &AnimState::motion);
  r.Struct<AnimLayer>("AnimLayer")
      .Field("name", &AnimLayer::name)
      .Field("weight", &AnimLayer::weight)
      .Field("pose", &AnimLayer::pose);
  r.Component<Animator>("Animator")
      .Field("states", &Animator::states)
      .Field("layers", &Animator::layers)
      .Field("parameters", &Animator::parameters)
      .Field("playbackSpeed", &Animator::playbackSpeed)
      .Field("strideRate", &Animator::strideRate);
  r.Component<AimRig>("AimRig")
      .Field("bone", &AimRig::bone)
      .Field("target", &AimRig::target)
      .Field("aimAxis", &AimRig::aimAxis)
      .Field("maxAngle", &AimRig::maxAngle)
      .Field("weight", &AimRig::weight_);
}

}  // namespace mf
