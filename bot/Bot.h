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
// Between fuel runs (hands empty, nothing on the way) it goes shopping: to the
// armory while the second holder is empty and another gun has unlocked (it
// taps slot 1, the newest such gun's equip, then close), else to the station
// selling the cheapest upgrade it can pay for (the gun in hand at the gun
// station; health or tank capacity at the health station). There it taps the
// buy button while that station still sells the cheapest affordable upgrade,
// then walks on, which closes the panel; each station once per run. The
// prices come from the catalogue and the stations' own price rules.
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
class Button;
class GameObject;
class InputSystem;
class Transform;
}  // namespace mf

class LevelScript;
class PlayerController;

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
  static constexpr float kShopBudget = 30;     // seconds for one station, walk included
  static constexpr float kPanelWait = 2;       // seconds in a station without its panel (minigun): go on

 private:
  enum class Goal { none, pile, point, pickUp };
  enum class Station { none, gun, health, armory };
  enum class Item { gun, health, capacity, slot, equip, close };
  struct Offer {
    Station station = Station::none;
    Item item = Item::gun;
    int price = 0;  // money
  };

  bool HandlePanels();
  // Taps `b` once it has rested `rest` seconds on top of the interface.
  // True on the frame of the tap.
  bool TapWhenRested(mf::Button* b, float rest);
  // Notes a new level and, once it has started, what it shows.
  void WatchLevel();
  void PlayVillage();
  // Walks into the village's open cave entrance. False when there is none.
  bool GoToCave();
  void PlayCave();
  void PlayCar();
  void ReleaseCar();

  // The cheapest upgrade the money pays for at a station not yet visited.
  std::optional<Offer> CheapestOffer() const;
  // The gun the armory should put into slot 1, or -1.
  int GunToEquip() const;
  mf::Transform* StationIn(LevelScript* level, Station s) const;
  // Sets out for the next station worth a visit. False when there is none.
  bool StartShopping(LevelScript* level);
  // Walks in, taps, walks on. False when it leaves the frame to the village.
  bool Shop(PlayerController* player);
  bool TapOffer(const Offer& o);
  // False when the last tap changed nothing.
  bool LogPurchase();
  void EndShopping();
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
  int buttonFrame_ = -1;  // the frame it was last looked at
  int frame_ = 0;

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

  Station shop_ = Station::none;    // the station being visited
  mf::Ref<mf::Transform> shopAt_;
  bool shopArrived_ = false;
  float shopSeconds_ = 0;
  float shopWait_ = 0;              // seconds standing in it without its panel
  unsigned visited_ = 0;            // bit per Station: visited this fuel run
  std::optional<Offer> pending_;    // tapped, not yet seen in the record
  int pendingBefore_ = 0;           // the level (or slot content) before the tap
  int pendingGun_ = -1;

  // The level's ropes and jump-offs: the volume and where it sets one down.
  struct Crossing {
    mf::Ref<mf::Transform> start, landing;
    const char* kind;
  };
  std::vector<Crossing> crossings_;
  const Crossing* taking_ = nullptr;
};
