#include "platform/core/Engine.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Log.h"
#include "platform/core/ObjectMemory.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Time.h"

namespace mf {

Engine::Engine(EngineConfig config) {
  previous_ = current_;
  current_ = this;
  // The kept buffers start at their usual sizes: the first deletions and
  // spawns of play then take nothing from the heap.
  constexpr size_t kKept = 64;
  for (auto* v : {&joining_, &joinScratch_, &deadBehaviours_, &pendingStart_}) v->reserve(kKept);
  for (auto* v : {&behaviourScratch_, &startScratch_}) v->reserve(kKept);
  for (auto* v : {&nodeScratch_, &queueScratch_, &objectSweep_, &destroyQueue_, &afterDeletion_}) v->reserve(kKept);
  childScratch_.reserve(kKept);
  componentSweep_.reserve(kKept);
  componentDestroyQueue_.reserve(kKept);
  walkScratch_.reserve(kKept);
  // A fight keeps some fifty delayed destroys waiting (pick-ups, corpses,
  // effects), and a level holds none as it loads: room for a busy fight.
  delayedDestroys_.reserve(4 * kKept);
  if (config.resetGlobals) {
    Time::Reset();
    Random::InitState(config.seed);
  }
}

Engine::~Engine() {
  // Scene objects go first (their OnDestroy may still reach systems), then systems.
  inFrame_ = false;
  for (auto& o : objects_) o->dontDestroyOnLoad_ = false;
  UnloadSceneObjects();
  order_.clear();
  while (!systems_.empty()) systems_.pop_back();
  systemsByType_.clear();
  if (current_ == this) current_ = previous_;
}

Engine& Engine::Get() {
  assert(current_ && "no engine is running");
  return *current_;
}

void Engine::AddSystem(std::unique_ptr<EngineSystem> s, std::type_index type) {
  EngineSystem* raw = s.get();
  systemsByType_[type] = raw;
  int prio = raw->Priority();
  auto pos = std::find_if(systems_.begin(), systems_.end(),
                          [&](const std::unique_ptr<EngineSystem>& o) { return o->Priority() > prio; });
  systems_.insert(pos, std::move(s));
  if (systemWalks_ > 0) systemOrderStale_ = true;
  else RebuildSystemOrder();
}

void Engine::RebuildSystemOrder() {
  order_.clear();
  for (auto& sys : systems_) order_.push_back(sys.get());
  systemOrderStale_ = false;
}

template <class F>
void Engine::ForEachSystem(F&& f) {
  // Walks nest (a system's callback may deactivate an object), so the count
  // comes down even when a callback throws.
  struct Walk {
    Engine& e;
    explicit Walk(Engine& engine) : e(engine) { ++e.systemWalks_; }
    ~Walk() {
      if (--e.systemWalks_ == 0 && e.systemOrderStale_) e.RebuildSystemOrder();
    }
  } walk(*this);
  for (EngineSystem* sys : order_) f(*sys);
}

// --- Objects -----------------------------------------------------------------

void Engine::Register(GameObject* go) {
  go->sequence_ = nextSequence_++;
  go->slot_ = objects_.size();
  objects_.emplace_back(go);
}

GameObject* Engine::CreateGameObject(std::string name, Transform* parent) {
  return CreateGameObject(std::move(name), parent, 1, 0);
}

GameObject* Engine::CreateGameObject(std::string name, Transform* parent, size_t components, size_t children) {
  auto* go = new GameObject(*this, std::move(name), components);
  if (children > 0) spareChildren_.Take(go->transform_->children_, children);
  Register(go);
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go->transform_);
    Transform::HierarchyChanged();
  }
  if (Constructing()) {
    go->building_ = true;
  } else {
    UpdateActivation(go, parent ? parent->gameObject()->activeInHierarchy() : true);
  }
  return go;
}

void Engine::ActivateTree(GameObject* root) {
  std::vector<Transform*>& stack = walkScratch_;
  stack.assign(1, root->transform());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()->building_ = false;
    for (auto* c : t->children_) stack.push_back(c);
  }
  Transform* p = root->transform()->parent();
  UpdateActivation(root, p ? p->gameObject()->activeInHierarchy() : true);
}

void Engine::OnComponentAttached(GameObject& go, Component* c, uint8_t callbacks) {
  auto* b = c->AsBehaviour();
  if (!b) return;
  b->sequence_ = nextSequence_++;
  b->bornFrame_ = frame_;
  b->callbacks_ = callbacks;
  // Made while deleted behaviours still stand in the lists (an OnDestroy that
  // spawns): their entries are cleared first. The new one may sit in a deleted
  // one's memory (freed memory is reused at once) and would inherit its
  // entries and run twice; and placing it in a sorted list reads its
  // neighbours, which must not be freed ones.
  CompactLists();
  if (callbacks & (kCallUpdate | kCallFixedUpdate | kCallLateUpdate)) {
    // Inserting into a list being walked would shift it: the walk would run
    // one behaviour twice and skip another.
    if (listWalks_ > 0) joining_.push_back(b);
    else JoinLists(b);
  }
  if (!go.building_ && go.activeInHierarchy_) {
    b->awoken_ = true;
    b->Awake();
    if (b->enabled_ && go.activeInHierarchy_ && !b->activeAndEnabled_) EnableBehaviour(b);
  }
}

void Engine::JoinLists(Behaviour* b) {
  if (b->callbacks_ & kCallUpdate) InsertSorted(updateList_, b);
  if (b->callbacks_ & kCallFixedUpdate) InsertSorted(fixedList_, b);
  if (b->callbacks_ & kCallLateUpdate) InsertSorted(lateList_, b);
}

void Engine::InsertSorted(std::vector<Behaviour*>& list, Behaviour* b) {
  // Usually appends: sequences only grow.
  auto less = [](const Behaviour* x, const Behaviour* y) {
    if (!x || !y) return false;
    return x->executionOrder_ != y->executionOrder_ ? x->executionOrder_ < y->executionOrder_
                                                    : x->sequence_ < y->sequence_;
  };
  if (list.empty() || (list.back() && !less(b, list.back()))) {
    list.push_back(b);
    return;
  }
  list.insert(std::upper_bound(list.begin(), list.end(), b, less), b);
}

void Engine::UpdateActivation(GameObject* go, bool parentActive) {
  if (go->building_) return;
  bool now = parentActive && go->activeSelf_;
  if (now == go->activeInHierarchy_) return;
  go->activeInHierarchy_ = now;

  // By handle: a callback may remove this object or its parts at once. The
  // handles sit on a stack shared by nested calls (callbacks activate
  // others): read by index, as a nested call may move it.
  Ref<GameObject> self = go;
  ScratchFrame<Ref<Behaviour>> behaviours(behaviourScratch_);
  for (auto& c : go->components_)
    if (auto* b = c->AsBehaviour()) behaviourScratch_.emplace_back(b);
  const size_t nb = behaviours.Size();
  if (now) {
    for (size_t i = 0; i < nb; ++i) {
      if (!self || !go->activeInHierarchy_) break;  // removed, or a callback switched us off again
      const Ref<Behaviour> r = behaviours[i];
      Behaviour* b = r.Get();
      if (!b) continue;
      if (!b->awoken_) {
        b->awoken_ = true;
        b->Awake();
      }
      if (self && b == r.Get() && b->enabled_ && go->activeInHierarchy_ && !b->activeAndEnabled_)
        EnableBehaviour(b);
    }
  } else {
    for (size_t i = 0; i < nb; ++i)
      if (Behaviour* b = behaviours[i].Get(); b && b->activeAndEnabled_) DisableBehaviour(b);
  }
  if (!self) return;
  ForEachSystem([&](EngineSystem& sys) { sys.OnActivationChanged(*go, now); });

  ScratchFrame<Ref<Transform>> children(childScratch_);
  for (Transform* c : go->transform_->children_) childScratch_.emplace_back(c);
  const size_t nc = children.Size();
  for (size_t i = 0; i < nc; ++i) {
    if (!self) return;
    if (Transform* t = children[i].Get()) UpdateActivation(t->gameObject(), go->activeInHierarchy_);
  }
}

void Engine::EnableBehaviour(Behaviour* b) {
  b->activeAndEnabled_ = true;
  ++b->enableCount_;
  if (!b->started_ && !b->startQueued_) {
    b->startQueued_ = true;
    pendingStart_.push_back(b);
  }
  b->OnEnable();
}

void Engine::DisableBehaviour(Behaviour* b) {
  b->activeAndEnabled_ = false;
  b->OnDisable();
}

void Engine::Destroy(GameObject* go, float delay) {
  if (!go) return;
  if (delay > 0) {
    delayedDestroys_.push_back({Time::time + delay, Ref<Object>(go), false});
    return;
  }
  MarkForDestroy(go);
}

void Engine::Destroy(Component* c, float delay) {
  if (!c) return;
  if (dynamic_cast<Transform*>(c)) {
    Log::ErrorF("Destroy: the Transform of '", c->name(), "' can't be removed; destroy the object instead");
    return;
  }
  if (delay > 0) {
    delayedDestroys_.push_back({Time::time + delay, Ref<Object>(c), true});
    return;
  }
  componentDestroyQueue_.push_back(Ref<Component>(c));
}

void Engine::MarkForDestroy(GameObject* go) {
  if (go->destroyMarked_) return;
  destroyQueue_.push_back(Ref<GameObject>(go));
  MarkSubtree(go);
}

void Engine::MarkSubtree(GameObject* go) {
  std::vector<Transform*>& stack = walkScratch_;
  stack.assign(1, go->transform());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()->destroyMarked_ = true;
    for (auto* c : t->children_) stack.push_back(c);
  }
}

void Engine::DestroyImmediate(GameObject* go) {
  if (!go) return;
  if (deleting_ > 0) {
    // Called back from a deletion, which still walks what it collected:
    // the object goes as soon as that deletion is done.
    MarkSubtree(go);
    afterDeletion_.emplace_back(go);
    return;
  }
  DeleteTree(go);
  DeleteDeferred();
  CompactLists();
}

void Engine::DeleteDeferred() {
  while (!afterDeletion_.empty()) {
    ScratchFrame<Ref<GameObject>> queue(queueScratch_);
    queueScratch_.insert(queueScratch_.end(), afterDeletion_.begin(), afterDeletion_.end());
    afterDeletion_.clear();
    for (size_t i = 0; i < queue.Size(); ++i)
      if (GameObject* go = queue[i].Get()) DeleteTree(go);
  }
}

void Engine::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  go->transform()->root()->gameObject()->dontDestroyOnLoad_ = true;
}

void Engine::UnloadSceneObjects() {
  std::vector<Ref<GameObject>> roots;
  for (GameObject* root : RootObjects())
    if (!root->dontDestroyOnLoad_) roots.emplace_back(root);
  for (auto& r : roots)
    if (GameObject* root = r.Get()) DeleteTree(root);
  if (deleting_ == 0) DeleteDeferred();
  CompactLists();
}

namespace {
void CollectSubtree(Transform* t, std::vector<Ref<GameObject>>& out) {
  out.emplace_back(t->gameObject());
  for (auto* c : t->children()) CollectSubtree(c, out);
}
}  // namespace

void Engine::DeleteTree(GameObject* rootObject) {
  // Handles, not pointers: callbacks run while we walk what we collected.
  // They sit on stacks shared with nested deletions: read by index.
  Deletion deletion(*this);
  Ref<GameObject> root = rootObject;
  ScratchFrame<Ref<GameObject>> nodes(nodeScratch_);
  CollectSubtree(rootObject->transform(), nodeScratch_);
  ScratchFrame<Ref<Behaviour>> behaviours(behaviourScratch_);
  for (size_t i = 0; i < nodes.Size(); ++i)
    for (auto& c : nodes[i].Get()->components_)
      if (auto* b = c->AsBehaviour()) behaviourScratch_.emplace_back(b);
  const size_t nb = behaviours.Size();

  // Callbacks first, over the whole subtree, then memory.
  for (size_t i = 0; i < nb; ++i)
    if (auto* b = behaviours[i].Get(); b && b->activeAndEnabled_) DisableBehaviour(b);
  for (size_t i = 0; i < nodes.Size(); ++i) {
    GameObject* n = nodes[i].Get();
    if (n && n->activeInHierarchy_) {
      n->activeInHierarchy_ = false;
      ForEachSystem([&](EngineSystem& sys) { sys.OnActivationChanged(*n, false); });
    }
  }
  for (size_t i = 0; i < nb; ++i)
    if (auto* b = behaviours[i].Get(); b && b->awoken_) {
      b->awoken_ = false;
      b->OnDestroy();
    }

  // Callbacks may have re-parented or added children: collect again.
  if (!root) return;
  nodes.Clear();
  CollectSubtree(root->transform(), nodeScratch_);
  root->transform_->DetachFromParent();
  for (size_t k = nodes.Size(); k-- > 0;) {
    GameObject* n = nodes[k].Get();
    if (!n) continue;
    // By index: a system's hook may hand out callbacks that add components.
    for (size_t i = 0; i < n->components_.size(); ++i) {
      Component* c = n->components_[i].get();
      ForEachSystem([&](EngineSystem& sys) { sys.OnComponentDestroyed(*c); });
      if (auto* b = c->AsBehaviour()) deadBehaviours_.push_back(b);
    }
    size_t slot = n->slot_;
    std::unique_ptr<GameObject> dying = std::move(objects_[slot]);
    if (slot + 1 != objects_.size()) {
      objects_[slot] = std::move(objects_.back());
      objects_[slot]->slot_ = slot;
    }
    objects_.pop_back();
    spareChildren_.Give(dying->transform_->children_);
    dying->transform_->parent_ = nullptr;
    // Components go before the object (Transform last, others may read it).
    while (dying->components_.size() > 1) {
      RecycleFields(*dying->components_.back());
      dying->components_.pop_back();
    }
    std::unique_ptr<Component> transform = std::move(dying->components_.front());
    dying->components_.clear();
    spareComponents_.Give(dying->components_);
    transform.reset();
  }
}

void Engine::DeleteComponent(GameObject* go, Component* c) {
  Deletion deletion(*this);
  if (auto* b = c->AsBehaviour()) {
    if (b->activeAndEnabled_) DisableBehaviour(b);
    if (b->awoken_) {
      b->awoken_ = false;
      b->OnDestroy();
    }
    deadBehaviours_.push_back(b);
  }
  ForEachSystem([&](EngineSystem& sys) { sys.OnComponentDestroyed(*c); });
  auto& list = go->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == c) {
      std::unique_ptr<Component> dying = std::move(*it);
      list.erase(it);
      RecycleFields(*dying);
      break;
    }
}

void Engine::RecycleFields(Component& c) {
  if (const TypeInfo* t = c.Type(); t && t->isComponent) t->RecycleFields(&c);
}

void Engine::CompactLists() {
  if (deadBehaviours_.empty()) return;
  // Null out now (we may be inside a list walk); erase at the end of the frame.
  std::sort(deadBehaviours_.begin(), deadBehaviours_.end());
  for (auto* list : {&updateList_, &fixedList_, &lateList_, &pendingStart_, &joining_})
    for (auto& b : *list)
      if (b && std::binary_search(deadBehaviours_.begin(), deadBehaviours_.end(), b)) b = nullptr;
  deadBehaviours_.clear();
  if (!inFrame_) {
    for (auto* list : {&updateList_, &fixedList_, &lateList_, &pendingStart_})
      list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
  }
}

void Engine::FlushDestroyed() {
  if (sweeping_) return;
  sweeping_ = true;
  // The queues are swapped with kept buffers, so none loses its capacity.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty() || !afterDeletion_.empty()) {
    std::vector<Ref<Component>>& comps = componentSweep_;
    comps.clear();
    comps.swap(componentDestroyQueue_);
    for (auto& r : comps)
      if (Component* c = r.Get()) DeleteComponent(c->gameObject(), c);
    std::vector<Ref<GameObject>>& queue = objectSweep_;
    queue.clear();
    queue.swap(destroyQueue_);
    for (auto& r : queue)
      if (GameObject* go = r.Get()) DeleteTree(go);
    DeleteDeferred();
  }
  CompactLists();
  sweeping_ = false;
}

namespace {
// A list's room is all of `percent` (not half, as for the memory's blocks,
// which destroyed objects give back): it is taken by doubling, so the calls
// of later zombies find room enough.
template <class T>
void KeepListRoom(std::vector<T>& v, size_t percent) {
  const size_t room = (v.size() * percent + 99) / 100;
  if (v.capacity() - v.size() >= room) return;
  v.reserve(std::max(v.size() + room, 2 * v.capacity()));
}
}  // namespace

void Engine::KeepRoom(size_t percent) {
  KeepListRoom(objects_, percent);
  for (auto* list : {&updateList_, &fixedList_, &lateList_, &pendingStart_, &joining_, &joinScratch_})
    KeepListRoom(*list, percent);
  KeepListRoom(delayedDestroys_, percent);
  ForEachSystem([&](EngineSystem& sys) { sys.KeepRoom(percent); });
  ObjectMemory::KeepRoom(percent);
  SpareBuffersKeepRoom(percent);
}

void Engine::KeepChildRoom(Transform& t, size_t children) { spareChildren_.Take(t.children_, children); }

std::vector<GameObject*> Engine::RootObjects() const {
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->transform_->parent_) roots.push_back(o.get());
  std::sort(roots.begin(), roots.end(),
            [](const GameObject* a, const GameObject* b) { return a->sequence_ < b->sequence_; });
  return roots;
}

GameObject* Engine::Find(std::string_view name) const {
  size_t slash = name.find('/');
  if (slash != std::string_view::npos) {
    std::string_view rootName = name.substr(0, slash);
    for (GameObject* r : RootObjects())
      if (r->name == rootName && r->activeInHierarchy_)
        if (Transform* t = r->transform_->Find(name.substr(slash + 1)); t && t->gameObject()->activeInHierarchy_)
          return t->gameObject();
    return nullptr;
  }
  GameObject* best = nullptr;
  for (auto& o : objects_)
    if (o->activeInHierarchy_ && o->name == name && (!best || o->sequence_ < best->sequence_)) best = o.get();
  return best;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o->activeInHierarchy_ && o->tag == tag) out.push_back(o.get());
  std::sort(out.begin(), out.end(),
            [](const GameObject* a, const GameObject* b) { return a->sequence_ < b->sequence_; });
  return out;
}

// --- Frame loop ----------------------------------------------------------------

template <class Fn>
void Engine::RunList(std::vector<Behaviour*>& list, Fn fn) {
  // Behaviours made during the walk wait in joining_ (and act from the next
  // frame); the count comes down even when a callback throws.
  struct Walk {
    Engine& e;
    explicit Walk(Engine& engine) : e(engine) { ++e.listWalks_; }
    ~Walk() {
      if (--e.listWalks_ == 0) e.JoinWaiting();
    }
  } walk(*this);
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (!b || !b->activeAndEnabled_ || !b->started_ || b->bornFrame_ >= frame_) continue;
    fn(b);
  }
}

void Engine::JoinWaiting() {
  // Swapped with a kept buffer: both keep their capacity.
  std::vector<Behaviour*>& waiting = joinScratch_;
  waiting.clear();
  waiting.swap(joining_);
  for (Behaviour* b : waiting)
    if (b) JoinLists(b);
  waiting.clear();
}

void Engine::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  // By handle: a Start may remove another behaviour of the pass at once.
  std::vector<Ref<Behaviour>>& pending = startScratch_;
  pending.clear();
  for (Behaviour* b : pendingStart_)
    if (b) pending.emplace_back(b);
  pendingStart_.clear();
  for (auto& r : pending) {
    Behaviour* b = r.Get();
    if (!b) continue;
    if (b->bornFrame_ >= frame_) {  // made during this frame: starts next frame
      pendingStart_.push_back(b);
      continue;
    }
    b->startQueued_ = false;
    if (b->started_ || !b->activeAndEnabled_) continue;  // queued again at its next enable
    b->started_ = true;
    b->Start();
  }
}

void Engine::Step(float dt) {
  inFrame_ = true;
  ++frame_;
  Time::frameCount = frame_;
  if (!(dt >= 0)) dt = 0;  // NaN or negative frame time from a host: treat as no time
  float udt = std::min(dt, Time::maximumDeltaTime);
  Time::unscaledDeltaTime = udt;
  Time::deltaTime = udt * Time::timeScale;
  Time::timeAsDouble += Time::deltaTime;
  Time::unscaledTimeAsDouble += udt;
  Time::time = static_cast<float>(Time::timeAsDouble);
  Time::unscaledTime = static_cast<float>(Time::unscaledTimeAsDouble);
  Time::realtimeSinceStartup += dt;

  // 1. input
  ForEachSystem([&](EngineSystem& sys) { sys.BeginFrame(); });

  // 2. fixed steps
  accumulator_ += Time::deltaTime;
  const double step = Time::fixedDeltaTime;
  if (step > 0) {
    while (accumulator_ + 1e-7 >= step) {
      accumulator_ -= step;
      float frameDelta = Time::deltaTime;
      Time::inFixedTimeStep = true;
      Time::deltaTime = Time::fixedDeltaTime;
      RunPendingStarts();
      RunList(fixedList_, [](Behaviour* b) { b->FixedUpdate(); });
      ForEachSystem([&](EngineSystem& sys) { sys.FixedStep(); });
      Time::fixedTimeAsDouble += Time::fixedDeltaTime;
      Time::fixedTime = static_cast<float>(Time::fixedTimeAsDouble);
      Time::deltaTime = frameDelta;
      Time::inFixedTimeStep = false;
    }
  }

  // 3. Start, Update
  RunPendingStarts();
  RunList(updateList_, [](Behaviour* b) { b->Update(); });

  // 4. delayed destroys that came due, coroutines, delayed calls, tweens
  if (!delayedDestroys_.empty()) {
    // In place: the ones not due yet keep their order.
    size_t kept = 0;
    for (size_t i = 0; i < delayedDestroys_.size(); ++i) {
      const DelayedDestroy d = delayedDestroys_[i];
      Object* o = d.target.Get();
      if (!o) continue;
      if (d.due > Time::time) {
        delayedDestroys_[kept++] = d;
        continue;
      }
      if (d.isComponent) componentDestroyQueue_.push_back(Ref<Component>(static_cast<Component*>(o)));
      else MarkForDestroy(static_cast<GameObject*>(o));
    }
    delayedDestroys_.resize(kept);
  }
  ForEachSystem([&](EngineSystem& sys) { sys.AfterUpdate(); });

  // 5. LateUpdate, deferred destroys, render
  RunList(lateList_, [](Behaviour* b) { b->LateUpdate(); });
  ForEachSystem([&](EngineSystem& sys) { sys.AfterLateUpdate(); });
  FlushDestroyed();
  ForEachSystem([&](EngineSystem& sys) { sys.EndFrame(); });

  inFrame_ = false;
  for (auto* list : {&updateList_, &fixedList_, &lateList_})
    list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
}

}  // namespace mf
