#pragma once
// CPU particle emitters: bursts and a rate, lifetime, speed, size and colour
// ranges, gravity, colour and size over life. Billboards (a sprite, the soft
// dot by default) or small meshes. Play/Stop act on child emitters too.
// Simulated once per frame on scaled time after LateUpdate, also headless;
// each emitter has its own random sequence, so effects never shift the
// game's random numbers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Sprite.h"

namespace mf {

enum class ParticleShape { Point, Sphere, Hemisphere, Cone, Box };
enum class SimulationSpace { Local, World };

struct ParticleBurst {
  float time = 0;  // seconds into the cycle
  int count = 10;
};

struct Particle {
  Vector3 position;  // in the emitter's space (local or world)
  Vector3 velocity;
  Color color;       // start colour
  float size;        // start size
  float age;
  float lifetime;
};

class ParticleSystem : public Behaviour {
 public:
  ~ParticleSystem() override;
  void Play(bool withChildren = true);
  // Stops emitting; living particles run out (clear: they go at once too).
  void Stop(bool withChildren = true, bool clear = false);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  void Emit(int count);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const { return state_ == State::Playing && (loop || time_ < duration); }
  // Playing, or particles still alive.
  bool IsAlive() const { return state_ == State::Playing || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return time_; }
  const std::vector<Particle>& particles() const { return particles_; }

  // Authored settings (also settable from code).
  float duration = 1;
  bool loop = false;
  bool playOnAwake = true;
  float startDelay = 0;
  Vector2 startLifetime{1, 1};  // min, max seconds
  Vector2 startSpeed{2, 4};     // min, max units per second
  Vector2 startSize{0.2f, 0.3f};
  Color startColor = Color::White();
  Color startColor2 = Color::White();  // start colours are drawn between the two
  float gravityModifier = 0;
  float emissionRate = 0;  // particles per second while emitting
  std::vector<ParticleBurst> bursts;
  ParticleShape shape = ParticleShape::Sphere;
  float shapeRadius = 0.2f;
  float shapeAngle = 25;       // cone half angle, degrees
  Color endColor = Color::White();      // tint reached at the end of life
  Vector2 sizeOverLifetime{1, 1};       // size multiplier at birth, at death
  int maxParticles = 500;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  std::string mesh;            // "" draws billboards; else a library mesh per particle
  SpriteRef sprite;            // billboard picture ("" = the soft dot)
  MaterialRef material;        // "" = the built-in "Particle"

  void Simulate(float dt);
  // Particle colour and size at its age, and its world position.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;
  Vector3 WorldPosition(const Particle& p) const;

  std::shared_ptr<Material> ResolvedMaterial() const;
  std::shared_ptr<Sprite> ResolvedSprite() const;
  std::shared_ptr<Mesh> ResolvedMesh() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  static void RegisterType();

 private:
  enum class State { Stopped, Playing, Paused };
  template <class Fn>
  void ForEach(bool withChildren, Fn fn);
  void EmitOne();
  // The particles this emitter's settings can keep alive at once, at most maxParticles.
  size_t ExpectedPeak() const;
  float Rand01();
  float RandRange(Vector2 r) { return r.x + (r.y - r.x) * Rand01(); }

  State state_ = State::Stopped;
  float time_ = 0;
  float delayLeft_ = 0;
  float emitAccumulator_ = 0;
  std::vector<Particle> particles_;
  uint64_t rng_ = 0;
  mutable std::shared_ptr<Material> material_;
  mutable std::shared_ptr<Sprite> sprite_;
  mutable std::shared_ptr<Mesh> mesh_;
  mutable std::string resolvedMeshName_;
};

}  // namespace mf
