#pragma once
// A player that plays through the touch screen (--bot). Every frame, before
// input is delivered, it looks at the world as the screen shows it (the
// character, fuel piles, the fuel point, zombies, pick-ups, the panels) and
// queues the finger events a person would make: a stick drag toward the next
// goal, or a tap on a panel's button. It only reads the game; everything it
// does goes through the InputSystem queue like a finger would.
//
// Goals, in order: a panel's continue (level complete) or close button; in a
// village, a pick-up lying near; the fuel point while the tank holds fuel and
// the last pile stopped giving (tank full) or no pile is left; else the
// nearest pile with fuel. It stands in a pile or the point until the fuel
// there stops moving. A village whose cave is still open sends it into the
// cave after its first delivery: it walks at the cave's zombies (the
// character shoots by itself) and out through the exit once it opens.
//
// Where a wall, a hedge or a stream stands in the straight way, a rope or a
// jump-off that starts nearer than the goal and lands nearer to it is taken.
//
// On the car level it holds one finger and drags it so that the car's
// lateral target follows the nearest living zombie on the road ahead; it
// lifts the finger when the driving time is out.
//
// Its own choices (ways round obstacles) use its own generator, so a run with
// --seed and --fixed-dt is reproducible and the game's draws are untouched.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class GameObject;
class InputSystem;
class Transform;
}  // namespace mf

class LevelScript;

class Bot : public mf::EngineSystem {
 public:
  explicit Bot(mf::Engine& engine);
  // After the input timeline, before the InputSystem delivers.
  int Priority() const override { return (mf::SystemOrder::InputTimeline + mf::SystemOrder::Input) / 2; }
  void BeginFrame() override;

  static constexpr float kArriveRadius = 0.45f;  // metres from a goal point
  static constexpr float kStandSlack = 1.2f;    // metres a standing bot may be pushed
  static constexpr float kPickUpReach = 4;       // metres: pick-ups nearer than this are fetched
  static constexpr float kStallSeconds = 0.3f;   // fuel unchanged this long: move on
  static constexpr float kProbeDistance = 2.5f;  // metres of free way wanted ahead
  static constexpr float kRestSeconds = 0.3f;    // a button must rest this long before a tap
  // A person reads the level-complete panel before going on; the village
  // behind it saves the new record meanwhile (every 3 s).
  static constexpr float kReadSeconds = 4;
  static constexpr float kCarSight = 30;      // metres ahead the car looks for zombies
  static constexpr float kCarPassed = 2;      // metres ahead: too close to steer at
  static constexpr float kCaveStandOff = 2.5f; // metres from a cave zombie: close enough to shoot

 private:
  enum class Goal { none, pile, point, pickUp };

  bool HandlePanels();
  // Notes a new level and, once it has started, what it shows.
  void WatchLevel();
  void PlayVillage();
  // Walks into the village's open cave entrance. False when there is none.
  bool GoToCave();
  void PlayCave();
  void PlayCar();
  void ReleaseCar();
  // True when standing at `to`; otherwise walks there.
  bool AtGoal(const mf::Vector3& from, const mf::Vector3& to);
  // Drags the stick toward `to` (world), slower when near. False when arrived.
  bool WalkTo(const mf::Vector3& from, const mf::Vector3& to);
  mf::Vector3 FreeDirection(const mf::Vector3& from, mf::Vector3 dir);
  // The start of a crossing worth taking on the way to `to`, else `to`.
  mf::Vector3 Shortcut(const mf::Vector3& from, const mf::Vector3& to);
  void Stick(const mf::Vector2& offset);
  void ReleaseStick();
  void Tap(const mf::Vector2& at);
  mf::Vector2 StickAnchor() const;
  void ResetWalk();

  mf::Engine& engine_;
  mf::InputSystem* input_ = nullptr;
  float dt_ = 0;
  bool stickDown_ = false;
  mf::Vector2 anchor_{0, 0};
  std::optional<mf::Vector2> tapUpAt_;
  int waitFrames_ = 0;

  // The button being watched and how long it has rested.
  std::string buttonPath_;
  mf::Vector2 buttonAt_{0, 0};
  float buttonRest_ = 0;  // seconds

  mf::Ref<LevelScript> level_;  // the level being played
  bool panelUp_ = false;          // its level-complete panel is showing
  int levelFrames_ = 0;
  int levelNumber_ = 0;           // the record's level when it started
  float levelSeconds_ = 0;

  Goal goal_ = Goal::none;
  mf::Ref<mf::Transform> goalTransform_;
  int lastFuel_ = -1;       // the amount being watched (pile or tank)
  float stalled_ = 0;       // seconds it has not changed
  bool tankFull_ = false;   // the last pile stopped giving while it still had fuel
  float pickUpTime_ = 0;    // seconds spent on the current pick-up
  std::vector<mf::Ref<mf::GameObject>> skipped_;  // pick-ups given up

  mf::Vector3 lastPos_{0, 0, 0};
  float stuck_ = 0;         // seconds with little progress while walking
  float detour_ = 0;        // seconds left of a sideways detour
  mf::Vector3 detourDir_{0, 0, 0};
  std::minstd_rand rng_{12345};

  // The car's finger: where it is now, and the best combo of this level.
  bool carDown_ = false;
  mf::Vector2 carAt_{0, 0};
  int bestCombo_ = 0;
  bool carLogged_ = false;
  bool inCave_ = false;

  // The level's ropes and jump-offs: the volume and where it sets one down.
  struct Crossing {
    mf::Ref<mf::Transform> start, landing;
    const char* kind;
  };
  std::vector<Crossing> crossings_;
  const Crossing* taking_ = nullptr;
};
