#pragma once
// The engine: owns every game object, runs the frame loop in a fixed order and
// hosts the systems (input, physics, scheduler, tweens, renderer...) that plug
// into it. One engine is current at a time; the static facades (Time, Random,
// Instantiate, Destroy) act on it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/SpareBuffers.h"

namespace mf {

// Where each engine system sits within a phase (a system's Priority; lower
// runs first). Only systems sharing a phase constrain each other; the frame
// order in docs/ARCHITECTURE.md shows every phase.
struct SystemOrder {
  // BeginFrame: due timeline events are queued before the queue is delivered.
  static constexpr int InputTimeline = -2000;
  // BeginFrame: delivers input (keys, fingers, finger handlers, clicks) before
  // anything else of the frame looks at it.
  static constexpr int Input = -1000;
  // AfterUpdate: coroutines and delayed calls before tweens, so a tween started
  // by one advances this frame; AfterLateUpdate: end-of-frame waits before a
  // scene swap.
  static constexpr int Scheduler = -100;
  static constexpr int Tweens = -90;
  // FixedStep: the only system there.
  static constexpr int Physics = 0;
  // BeginFrame: advances the sources' play clocks; after input, which starts sounds.
  static constexpr int Audio = 10;
  // AfterUpdate: after tweens and Update (their moves carry agents along),
  // before animation (which may read agent speeds).
  static constexpr int Navigation = 20;
  // AfterLateUpdate: a requested scene swaps after the end-of-frame waits.
  static constexpr int Scenes = 30;
  // AfterUpdate: poses show this frame's parameters, tweens and agent moves.
  static constexpr int Animation = 100;
  // No phase of its own (its overlay is drawn by the renderer); listed so that
  // its hooks run in a fixed place.
  static constexpr int Interface = 900;
  // EndFrame: draws the frame last.
  static constexpr int Render = 1000;
};

// A subsystem that plugs into the frame loop. Within a phase, systems run by
// Priority (lower first), then in the order they were added.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual int Priority() const { return 0; }
  virtual void BeginFrame() {}        // 1: deliver input
  virtual void FixedStep() {}         // 2: after FixedUpdate (physics step, triggers)
  virtual void AfterUpdate() {}       // 4: coroutines, delayed calls, tweens
  virtual void AfterLateUpdate() {}   // 5: before deferred destroys
  virtual void EndFrame() {}          // 5: after deferred destroys (render)
  // An object's activeInHierarchy changed (called for every object of the subtree).
  virtual void OnActivationChanged(GameObject&, bool active) {}
  // Called once per component just before it is deleted.
  virtual void OnComponentDestroyed(Component&) {}
  // Engine::KeepRoom: room in the system's own lists for `percent` more than
  // the level holds, made while it loads.
  virtual void KeepRoom(size_t /*percent*/) {}
};

struct EngineConfig {
  uint64_t seed = 0;
  // Resets Time and reseeds Random. Off for scratch engines (content validation).
  bool resetGlobals = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current() { return current_; }
  static Engine& Get();

  // --- Objects ---------------------------------------------------------------
  // A new, active, empty object (awake at once), optionally under a parent.
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  // The same with room for `components` (its Transform included) and
  // `children`, taken from the lists of destroyed objects (template builds
  // know the counts, so spawning again takes nothing from the heap).
  GameObject* CreateGameObject(std::string name, Transform* parent, size_t components, size_t children);
  // Removes the object (children and components with it) at the end of the
  // frame, or at the end of the frame in which `delay` seconds (scaled) ran out.
  void Destroy(GameObject* go, float delay = 0);
  void Destroy(Component* c, float delay = 0);
  // Removes now (engine internals, scene unload, tests; game code uses
  // Destroy). Called back from a deletion (OnDisable or OnDestroy of an object
  // being destroyed, swept or unloaded) it is deferred: the object is marked
  // and removed as soon as that deletion is done, before control returns.
  void DestroyImmediate(GameObject* go);
  void DontDestroyOnLoad(GameObject* go);
  // Destroys every root object not marked DontDestroyOnLoad, now.
  void UnloadSceneObjects();

  std::vector<GameObject*> RootObjects() const;  // in creation order
  size_t ObjectCount() const { return objects_.size(); }
  GameObject* Find(std::string_view name) const;  // active objects only; "A/B" paths from a root
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (includeInactive || o->activeInHierarchy()) o->GetComponents(out);
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }

  // --- Frame loop --------------------------------------------------------------
  // Runs one frame of `dt` unscaled seconds (clamped to Time::maximumDeltaTime).
  void Step(float dt);
  uint64_t FrameCount() const { return frame_; }
  bool InFrame() const { return inFrame_; }
  // Deletes what is marked for destruction now (also called at the end of Step).
  void FlushDestroyed();

  // --- Room for play -------------------------------------------------------------
  // Called as a level fills, where loading allocates anyway: where the lists
  // of objects, of behaviours and of delayed destroys have room for fewer
  // than `percent` more than they hold, doubles them; the object memory and
  // the kept list buffers are topped up as their own calls say
  // (ObjectMemory::KeepRoom, SpareBuffersKeepRoom), and each system's lists
  // as its own KeepRoom does. Play that goes past the level's count by less
  // then takes nothing from the heap for them.
  void KeepRoom(size_t percent);
  // Gives a transform's list of children room for `children` (from the lists
  // of destroyed objects): an object that gathers others in play, as the
  // character's collector does its pick-ups.
  void KeepChildRoom(Transform& t, size_t children);

  // --- Systems -----------------------------------------------------------------
  template <class S>
  S& GetSystem() {
    auto it = systemsByType_.find(typeid(S));
    if (it != systemsByType_.end()) return *static_cast<S*>(it->second);
    auto owned = std::make_unique<S>(*this);
    S* s = owned.get();
    AddSystem(std::move(owned), typeid(S));
    return *s;
  }
  template <class S>
  S* FindSystem() const {
    auto it = systemsByType_.find(typeid(S));
    return it == systemsByType_.end() ? nullptr : static_cast<S*>(it->second);
  }

  // Object construction with activation held back (template instantiation):
  // objects made inside a BeginConstruction/EndConstruction pair are awoken
  // when ActivateTree is called on their root.
  void BeginConstruction() { ++constructing_; }
  void EndConstruction() { --constructing_; }
  bool Constructing() const { return constructing_ > 0; }
  void ActivateTree(GameObject* root);

 private:
  friend class GameObject;
  friend class Behaviour;
  friend class Transform;

  void AddSystem(std::unique_ptr<EngineSystem> s, std::type_index type);
  // Runs f on every system in priority order. A system created during the
  // walk joins once no walk is running, so none runs twice or is skipped.
  template <class F>
  void ForEachSystem(F&& f);
  void RebuildSystemOrder();
  void Register(GameObject* go);
  void OnComponentAttached(GameObject& go, Component* c, uint8_t callbacks);
  void UpdateActivation(GameObject* go, bool parentActive);
  void EnableBehaviour(Behaviour* b);
  void DisableBehaviour(Behaviour* b);
  void RunPendingStarts();
  template <class Fn>
  void RunList(std::vector<Behaviour*>& list, Fn fn);
  void JoinLists(Behaviour* b);
  void JoinWaiting();
  void InsertSorted(std::vector<Behaviour*>& list, Behaviour* b);
  void MarkForDestroy(GameObject* go);
  void MarkSubtree(GameObject* go);
  void DeleteTree(GameObject* go);
  void DeleteComponent(GameObject* go, Component* c);
  void DeleteDeferred();
  void RecycleFields(Component& c);
  void CompactLists();
  // Counts nested deletions; the count comes down even when a callback throws.
  struct Deletion {
    Engine& e;
    explicit Deletion(Engine& engine) : e(engine) { ++e.deleting_; }
    ~Deletion() { --e.deleting_; }
  };

  static inline Engine* current_ = nullptr;
  Engine* previous_ = nullptr;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Behaviour*> updateList_, fixedList_, lateList_, pendingStart_;
  std::vector<Behaviour*> joining_;  // made during a list walk: join when it ends
  int listWalks_ = 0;
  std::vector<Behaviour*> deadBehaviours_;  // sorted when the lists are compacted

  // Kept buffers: no allocation per frame in steady play. The scratch stacks
  // are shared by nested calls; each call owns the top part it pushed.
  template <class T>
  struct ScratchFrame {
    std::vector<T>& v;
    size_t base;
    explicit ScratchFrame(std::vector<T>& stack) : v(stack), base(stack.size()) {}
    ~ScratchFrame() { v.resize(base); }
    size_t Size() const { return v.size() - base; }
    T operator[](size_t i) const { return v[base + i]; }
    void Clear() { v.resize(base); }
  };
  std::vector<Behaviour*> joinScratch_;
  std::vector<Ref<Behaviour>> behaviourScratch_, startScratch_;
  std::vector<Ref<Transform>> childScratch_;
  std::vector<Ref<GameObject>> nodeScratch_, queueScratch_, objectSweep_;
  std::vector<Ref<Component>> componentSweep_;
  std::vector<Transform*> walkScratch_;
  // Component and child lists of deleted objects, for the next ones.
  SpareBuffers<std::unique_ptr<Component>> spareComponents_;
  SpareBuffers<Transform*> spareChildren_;

  struct DelayedDestroy {
    float due;
    Ref<Object> target;
    bool isComponent;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<Ref<GameObject>> afterDeletion_;  // DestroyImmediate called back from a deletion
  int deleting_ = 0;

  std::vector<std::unique_ptr<EngineSystem>> systems_;  // sorted by priority
  std::unordered_map<std::type_index, EngineSystem*> systemsByType_;
  std::vector<EngineSystem*> order_;
  int systemWalks_ = 0;
  bool systemOrderStale_ = false;

  uint64_t frame_ = 0;
  uint64_t nextSequence_ = 1;
  double accumulator_ = 0;
  int constructing_ = 0;
  bool inFrame_ = false;
  bool sweeping_ = false;
};

// Facades for game code (act on the current engine).
inline void Destroy(GameObject* go, float delay = 0) { Engine::Get().Destroy(go, delay); }
inline void Destroy(Component* c, float delay = 0) { Engine::Get().Destroy(c, delay); }
inline void DontDestroyOnLoad(GameObject* go) { Engine::Get().DontDestroyOnLoad(go); }

}  // namespace mf
