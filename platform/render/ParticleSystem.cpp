#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SpareBuffers.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderSystem.h"

namespace mf {

namespace {
constexpr float kGravity = -9.81f;

uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
}  // namespace

// The particle buffer goes to the thread's kept ones, for the next emitter
// made: the effects of zombies and shots come and go all through play.
ParticleSystem::~ParticleSystem() { GiveSpare(particles_); }

float ParticleSystem::Rand01() {
  // xorshift64*: the emitter's own sequence.
  if (rng_ == 0) rng_ = 0x2545F4914F6CDD1Dull;
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  return float((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / float(1 << 24);
}

template <class Fn>
void ParticleSystem::ForEach(bool withChildren, Fn fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  // Kept lists, one per nesting depth (a callback may play other emitters):
  // shots and hits play every frame.
  static std::vector<std::vector<ParticleSystem*>> lists;
  static size_t depth = 0;
  if (lists.size() <= depth) lists.resize(depth + 1);
  struct Nest {
    Nest() { ++depth; }
    ~Nest() { --depth; }
  } nest;
  const size_t mine = depth - 1;  // by index: a nested call may move the lists
  gameObject()->GetComponentsInChildren(lists[mine]);
  for (size_t i = 0; i < lists[mine].size(); ++i) fn(*lists[mine][i]);
  if (!gameObject()->activeInHierarchy()) fn(*this);  // still act on an inactive self
}

void ParticleSystem::Awake() {
  // Seeded from the object's place in the run: the same run gives the same effects.
  rng_ = SplitMix(gameObject()->CreationSequence() * 0x100000001B3ull + 0x51ED) | 1;
  // Made with the object, not by doublings at its first plays in a fight,
  // from the buffers of destroyed emitters.
  const size_t peak = ExpectedPeak();
  TakeSpare(particles_, peak);
  particles_.reserve(peak);
}

size_t ParticleSystem::ExpectedPeak() const {
  const float life = std::max(startLifetime.x, startLifetime.y);
  const float cycle = std::max(duration, 1e-3f);
  // The cycles whose particles can be alive together, looped or played again
  // at the pace of the cycle.
  const float cycles = std::ceil(life / cycle) + 1;
  float perCycle = 0;
  for (const ParticleBurst& b : bursts) perCycle += float(std::max(b.count, 0));
  const float n = perCycle * cycles + emissionRate * (life + cycle);
  if (!(n > 0)) return 0;
  return static_cast<size_t>(std::min(n, float(std::max(maxParticles, 0))));
}

void ParticleSystem::OnEnable() {
  gameObject()->engine().GetSystem<RenderSystem>().AddParticles(this);
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  gameObject()->engine().GetSystem<RenderSystem>().RemoveParticles(this);
  // Like other engines: a deactivated effect loses its particles.
  state_ = State::Stopped;
  particles_.clear();
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    if (p.state_ == State::Paused) {
      p.state_ = State::Playing;
      return;
    }
    // Playing again restarts the cycle (its bursts fire anew); living particles stay.
    p.state_ = State::Playing;
    p.time_ = 0;
    p.delayLeft_ = std::max(p.startDelay, 0.f);
    p.emitAccumulator_ = 0;
    // A burst at time 0 fires on the first step; one at exactly t fires when t is reached.
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForEach(withChildren, [clear](ParticleSystem& p) {
    p.state_ = State::Stopped;
    if (clear) p.particles_.clear();
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    if (p.state_ == State::Playing) p.state_ = State::Paused;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  if (static_cast<int>(particles_.size()) >= std::max(maxParticles, 0)) return;
  Particle p{};
  Vector3 dir{0, 0, 1}, pos{0, 0, 0};
  auto onSphere = [&]() {
    float z = Rand01() * 2 - 1, a = Rand01() * 2 * math::kPi, r = std::sqrt(std::max(0.f, 1 - z * z));
    return Vector3{r * std::cos(a), r * std::sin(a), z};
  };
  switch (shape) {
    case ParticleShape::Point:
      dir = onSphere();
      break;
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere:
      dir = onSphere();
      if (shape == ParticleShape::Hemisphere && dir.z < 0) dir.z = -dir.z;
      pos = dir * (shapeRadius * std::cbrt(Rand01()));
      break;
    case ParticleShape::Cone: {
      float a = Rand01() * 2 * math::kPi, r = std::sqrt(Rand01());
      float spread = std::tan(std::clamp(shapeAngle, 0.f, 89.f) * math::kDeg2Rad);
      Vector2 disc{std::cos(a) * r, std::sin(a) * r};
      pos = Vector3(disc * shapeRadius, 0);
      dir = glm::normalize(Vector3(disc * spread, 1));
      break;
    }
    case ParticleShape::Box:
      pos = Vector3{Rand01() - 0.5f, Rand01() - 0.5f, Rand01() - 0.5f} * (shapeRadius * 2);
      break;
  }
  p.velocity = dir * RandRange(startSpeed);
  p.position = pos;
  if (simulationSpace == SimulationSpace::World) {
    const Transform* t = transform();
    p.position = t->TransformPoint(pos);
    p.velocity = t->TransformDirection(p.velocity);
  }
  p.lifetime = std::max(RandRange(startLifetime), 1e-3f);
  p.size = RandRange(startSize);
  p.color = Color::Lerp(startColor, startColor2, Rand01());
  p.age = 0;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (state_ == State::Paused || dt <= 0) return;
  // Age and move the living.
  const Vector3 g{0, kGravity * gravityModifier, 0};
  Vector3 gLocal = g;
  if (simulationSpace == SimulationSpace::Local) gLocal = transform()->InverseTransformDirection(g);
  size_t w = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity += gLocal * dt;
    p.position += p.velocity * dt;
    particles_[w++] = p;
  }
  particles_.resize(w);

  if (state_ != State::Playing) return;
  float step = dt;
  if (delayLeft_ > 0) {
    delayLeft_ -= step;
    if (delayLeft_ > 0) return;
    step = -delayLeft_;
    delayLeft_ = 0;
  }
  const float dur = std::max(duration, 1e-3f);
  float t0 = time_, t1 = time_ + step;
  // Bursts whose time falls in (t0, t1], or at 0 on the first step.
  auto fireBursts = [&](float from, float to, bool includeFrom) {
    for (const ParticleBurst& b : bursts)
      if ((b.time > from || (includeFrom && b.time >= from)) && b.time <= to) Emit(b.count);
  };
  bool first = t0 == 0;
  if (loop) {
    while (t1 >= dur) {
      fireBursts(t0, dur, first);
      first = true;
      t0 = 0;
      t1 -= dur;
    }
    fireBursts(t0, t1, first);
  } else if (t0 < dur) {
    fireBursts(t0, std::min(t1, dur), first);
  }
  if (loop || t0 < dur) {
    float emitting = loop ? step : std::max(0.f, std::min(t1, dur) - std::min(time_, dur));
    emitAccumulator_ += emissionRate * emitting;
    int n = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= float(n);
    Emit(n);
  }
  time_ = loop ? t1 : time_ + step;
  if (!loop && time_ >= dur && particles_.empty()) state_ = State::Stopped;
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
  Color tint = Color::Lerp(Color::White(), endColor, t);
  return {p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a * tint.a};
}

float ParticleSystem::SizeOf(const Particle& p) const {
  float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
  return p.size * math::Lerp(sizeOverLifetime.x, sizeOverLifetime.y, t);
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  return simulationSpace == SimulationSpace::World ? p.position : transform()->TransformPoint(p.position);
}

std::shared_ptr<Material> ParticleSystem::ResolvedMaterial() const {
  if (!material_) {
    if (!material.empty()) material_ = MaterialLibrary::Find(material.name);
    if (!material_) material_ = MaterialLibrary::Find("Particle");
  }
  return material_;
}

std::shared_ptr<Sprite> ParticleSystem::ResolvedSprite() const {
  if (!sprite_) {
    if (!sprite.empty()) sprite_ = SpriteLibrary::Find(sprite.name);
    if (!sprite_) sprite_ = SpriteLibrary::Find("soft");
  }
  return sprite_;
}

std::shared_ptr<Mesh> ParticleSystem::ResolvedMesh() const {
  if (mesh.empty()) return nullptr;
  if (!mesh_ || resolvedMeshName_ != mesh) {
    mesh_ = MeshLibrary::Get(mesh);
    resolvedMeshName_ = mesh;
  }
  return mesh_;
}

void ParticleSystem::RegisterType() {
  auto& reg = TypeRegistry::Instance();
  EnumRegistry::Register<ParticleShape>({{"Point", ParticleShape::Point},
                                         {"Sphere", ParticleShape::Sphere},
                                         {"Hemisphere", ParticleShape::Hemisphere},
                                         {"Cone", ParticleShape::Cone},
                                         {"Box", ParticleShape::Box}});
  EnumRegistry::Register<SimulationSpace>({{"Local", SimulationSpace::Local}, {"World", SimulationSpace::World}});
  reg.Struct<ParticleBurst>("ParticleBurst").Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count);
  reg.Component<ParticleSystem>("ParticleSystem")
      .Field("duration", &ParticleSystem::duration)
      .Field("loop", &ParticleSystem::loop)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("startDelay", &ParticleSystem::startDelay)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("startColor2", &ParticleSystem::startColor2)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("emissionRate", &ParticleSystem::emissionRate)
      .Field("bursts", &ParticleSystem::bursts)
      .Field("shape", &ParticleSystem::shape)
      .Field("shapeRadius", &ParticleSystem::shapeRadius)
      .Field("shapeAngle", &ParticleSystem::shapeAngle)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("simulationSpace", &ParticleSystem::simulationSpace)
      .Field("mesh", &ParticleSystem::mesh)
      .Field("sprite", &ParticleSystem::sprite)
      .Field("material", &ParticleSystem::material);
}

}  // namespace mf
