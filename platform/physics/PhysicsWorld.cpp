// [SECTION] records          what the world keeps per collider, body and joint
// [SECTION] shapes           Bullet shapes from authored values
// [SECTION] colliders        own collision objects, sync from transforms
// [SECTION] bodies           simulated rigid bodies and their compound shapes
// [SECTION] joints           cone-twist constraints between simulated bodies
// [SECTION] step             the fixed step: sync, step, write back
// [SECTION] triggers         pair tracking and event hand-out
// [SECTION] queries          ray casts
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectMemory.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace mf {

// =============================================================================
// [SECTION] records
// =============================================================================
namespace physics_detail {

enum ObjectKind { kOwnCollider = 1, kBodyObject = 2 };
// Broadphase groups. Solid colliders without a simulated body never pair with
// each other: a level full of static and kinematic boxes costs nothing.
enum Group : int { kGroupSolid = 1, kGroupBody = 2, kGroupTrigger = 4, kGroupAll = 7 };

struct BodyRec;

constexpr uint32_t kNoPair = ~0u;

// The behaviours of one object, inline for the usual few: a collider taking
// its receivers, and a hand-out copying them, allocate nothing.
class BehaviourList {
 public:
  static constexpr size_t kInline = 8;
  size_t size() const { return n_; }
  const Ref<Behaviour>& operator[](size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }
  void push_back(Ref<Behaviour> b) {
    if (n_ < kInline) inline_[n_] = b;
    else more_.push_back(b);
    ++n_;
  }
  void clear() {
    n_ = 0;
    more_.clear();
  }

 private:
  std::array<Ref<Behaviour>, kInline> inline_{};
  std::vector<Ref<Behaviour>> more_;
  size_t n_ = 0;
};

struct ColliderRec {
  Collider* collider = nullptr;
  uint64_t serial = 0;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // own object; null while part of a body
  BodyRec* body = nullptr;
  // The values the shape was made from, to notice authored changes.
  Collider::Kind kind = Collider::Kind::Box;
  Vector3 center{0};
  Vector3 dims{0};
  Vector3 scale{1};
  bool trigger = false;
  // Behaviours of the object that may hear trigger events, refreshed when the
  // object's component list changes.
  BehaviourList receivers;
  size_t receiversFor = static_cast<size_t>(-1);  // component count they were taken at
  bool hearsStay = false;                         // a receiver overrides OnTriggerStay
  size_t slot = 0;                                // index in the world's collider list
  // The trigger pairs it is in: a list threaded through the pair slots.
  uint32_t firstPair = kNoPair;
  uint32_t pairCount = 0;
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  uint64_t serial = 0;
  std::unique_ptr<btRigidBody> body;  // set while simulated
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderRec*> children;
  uint64_t stamp = 0;
  float mass = 1, drag = 0, angularDrag = 0;
  bool gravity = true;
  int depth = 0;
  bool asleepWritten = false;  // the pose of the step it fell asleep in is written once
  bool Simulated() const { return body != nullptr; }
};

struct JointRec {
  CharacterJoint* joint = nullptr;
  std::unique_ptr<btConeTwistConstraint> constraint;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;
};

// Pairs live in slots that keep their index for their whole life, linked in
// creation order: a pair that ends is unlinked, nothing else moves. Each pair
// is also in the lists of its two colliders (side 0 is a's, side 1 b's).
struct Pair {
  ColliderRec* a = nullptr;  // lower serial
  ColliderRec* b = nullptr;
  uint64_t key = 0;
  uint64_t seen = 0;   // step it was last found in
  uint64_t order = 0;  // creation order
  uint32_t prev = kNoPair, next = kNoPair;
  uint32_t prevOf[2] = {kNoPair, kNoPair}, nextOf[2] = {kNoPair, kNoPair};
  bool alive = false;
  int SideOf(const ColliderRec* r) const { return r == a ? 0 : 1; }
};

// What a ray cast checks for every collider: the bits of the authored values
// its shape was made from, and where the component keeps them (a sphere's one
// value three times); the transform and its change stamp as last synced. One
// array, no virtual calls or branches per kind: the check runs before every
// query and step.
struct Watch {
  const Collider* collider;
  const Transform* transform;
  uint64_t stamp;
  const void* dim[3];
  uint32_t was[6];  // center x y z, dims
  bool trigger;
};

struct PendingExit {
  Ref<Collider> gone;   // the collider that was disabled, deactivated or destroyed
  Ref<Collider> stays;  // its partner, whose object hears the Exit
};

}  // namespace physics_detail

using namespace physics_detail;

namespace {

// Bullet allocates all through a step: broadphase tree nodes as moved objects
// are re-inserted, algorithms and their pair tables as pairs come and go. Its
// memory comes from the engine's size classes instead of the heap, so steady
// play reaches a point where physics takes nothing from it. Bullet frees with
// the pointer only: a header keeps the block's size. Installed before main, so
// no block taken from malloc is ever handed to this free.
constexpr size_t kBulletHeader = 16;

void* BulletAlloc(size_t bytes) {
  auto* block = static_cast<unsigned char*>(ObjectMemory::Allocate(bytes + kBulletHeader));
  *reinterpret_cast<size_t*>(block) = bytes + kBulletHeader;
  return block + kBulletHeader;
}

void BulletFree(void* p) {
  if (!p) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kBulletHeader;
  ObjectMemory::Free(block, *reinterpret_cast<size_t*>(block));
}

const bool gBulletMemory = [] {
  btAlignedAllocSetCustom(BulletAlloc, BulletFree);
  return true;
}();

}  // namespace

namespace {

inline btVector3 Bt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 Mf(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion Mf(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

// Lets trigger pairs through even when neither object is awake: static and
// kinematic colliders are kept "sleeping" so that Bullet does not recompute
// their bounds every step (we do it when they move).
class Dispatcher final : public btCollisionDispatcher {
 public:
  // The list of contact manifolds grows with the most touching pairs ever:
  // room for a busy fight (a village touches at a few hundred at most).
  explicit Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    m_manifoldsPtr.reserve(1024);
  }
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (a->getUserIndex2() == 1 || b->getUserIndex2() == 1)
      return a->checkCollideWith(b) && b->checkCollideWith(a);
    return btCollisionDispatcher::needsCollision(a, b);
  }
};

// The solver's working arrays (bodies, constraint rows and their orders) only
// grow, and they grow with the most ragdoll bodies and contacts ever solved in
// one step: a fight reaching a new count of falling corpses would allocate in
// that step. Room for a busy fight is made with the world instead.
class Solver final : public btSequentialImpulseConstraintSolver {
 public:
  Solver() {
    // A corpse is eleven bodies and ten joints of up to six rows, touching the
    // ground at a few dozen points; the village's fights solve one at a time
    // (12 bodies, 32 contacts, 46 rows at most over 3 000 frames). Room for
    // ten times that, some 240 KiB.
    constexpr int kBodies = 128, kContacts = 256, kRows = 512, kJoints = 128;
    m_tmpSolverBodyPool.reserve(kBodies);
    m_tmpSolverContactConstraintPool.reserve(kContacts);
    m_tmpSolverContactFrictionConstraintPool.reserve(2 * kContacts);
    m_tmpSolverNonContactConstraintPool.reserve(kRows);
    m_orderTmpConstraintPool.reserve(kContacts);
    m_orderNonContactConstraintPool.reserve(kRows);
    m_orderFrictionConstraintPool.reserve(2 * kContacts);
    m_tmpConstraintSizesPool.reserve(kJoints);
  }
};

// What the closed-form trigger algorithms share: the pair's manifold (taken
// here unless the dispatcher hands one in), no time of impact, and the
// contact points refreshed after each test.
class ClosedFormAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  ClosedFormAlgorithm(btPersistentManifold* mf, const btCollisionAlgorithmConstructionInfo& ci,
                      const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
      : btActivatingCollisionAlgorithm(ci, a, b), manifold_(mf) {
    if (!manifold_ && m_dispatcher->needsCollision(a->getCollisionObject(), b->getCollisionObject())) {
      manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
      ownManifold_ = true;
    }
  }
  ~ClosedFormAlgorithm() override {
    if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
  }
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_ && ownManifold_) manifolds.push_back(manifold_);
  }

 protected:
  void Refresh(btManifoldResult* out) const {
    if (ownManifold_) out->refreshContactPoints();
  }

  btPersistentManifold* manifold_;
  bool ownManifold_ = false;
};

// A sphere against a capsule in closed form: the nearest point of the
// capsule's segment to the sphere's centre. Bullet would run GJK and EPA for
// the pair, and a village has dozens of them at every step (the character's
// reach and the pick-up spheres against the zombies' capsules).
class SphereCapsuleAlgorithm final : public ClosedFormAlgorithm {
 public:
  SphereCapsuleAlgorithm(btPersistentManifold* mf, const btCollisionAlgorithmConstructionInfo& ci,
                         const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, bool capsuleFirst)
      : ClosedFormAlgorithm(mf, ci, a, b), capsuleFirst_(capsuleFirst) {}

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                        btManifoldResult* out) override {
    if (!manifold_) return;
    out->setPersistentManifold(manifold_);
    const btCollisionObjectWrapper* sw = capsuleFirst_ ? b : a;
    const btCollisionObjectWrapper* cw = capsuleFirst_ ? a : b;
    const auto* sphere = static_cast<const btSphereShape*>(sw->getCollisionShape());
    const auto* capsule = static_cast<const btCapsuleShape*>(cw->getCollisionShape());
    const btTransform& ct = cw->getWorldTransform();
    const btVector3 axis = ct.getBasis().getColumn(capsule->getUpAxis());
    const btVector3 centre = sw->getWorldTransform().getOrigin();
    const btScalar half = capsule->getHalfHeight();
    const btVector3 nearest = ct.getOrigin() + axis * btClamped((centre - ct.getOrigin()).dot(axis), -half, half);
    const btVector3 d = centre - nearest;
    const btScalar len = d.length();
    const btScalar dist = len - (sphere->getRadius() + capsule->getRadius());
    if (dist > manifold_->getContactBreakingThreshold()) {
      Refresh(out);
      return;
    }
    const btVector3 n = len > SIMD_EPSILON ? d / len : btVector3(1, 0, 0);  // from the capsule to the sphere
    // The normal is on the second object and points to the first.
    if (capsuleFirst_) out->addContactPoint(-n, centre - n * sphere->getRadius(), dist);
    else out->addContactPoint(n, nearest + n * capsule->getRadius(), dist);
    Refresh(out);
  }


  struct CreateFunc final : btCollisionAlgorithmCreateFunc {
    explicit CreateFunc(bool capsuleFirst) { m_swapped = capsuleFirst; }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
      void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereCapsuleAlgorithm));
      return new (mem) SphereCapsuleAlgorithm(ci.m_manifold, ci, a, b, m_swapped);
    }
  };

 private:
  bool capsuleFirst_;
};

// The parameter t in [0, 1] of the point of segment o + t d nearest to the
// box [-h, h]. The squared distance is convex and quadratic between the
// points where a coordinate crosses a face: each piece is solved exactly.
btScalar SegmentNearestToBox(const btVector3& o, const btVector3& d, const btVector3& h) {
  std::array<btScalar, 8> cuts{};
  int n = 0;
  cuts[n++] = 0;
  cuts[n++] = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < SIMD_EPSILON) continue;
    for (btScalar f : {-h[i], h[i]}) {
      btScalar t = (f - o[i]) / d[i];
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  }
  for (int k = 1; k < n; ++k)  // at most eight: an insertion sort
    for (int j = k; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
  auto dist2 = [&](btScalar t) {
    btScalar s = 0;
    for (int i = 0; i < 3; ++i) {
      btScalar p = o[i] + t * d[i], e = p > h[i] ? p - h[i] : p < -h[i] ? p + h[i] : 0;
      s += e * e;
    }
    return s;
  };
  btScalar best = 0, bestD = dist2(0);
  for (int k = 0; k + 1 < n; ++k) {
    const btScalar t0 = cuts[k], t1 = cuts[k + 1], mid = (t0 + t1) / 2;
    // Within the piece each coordinate is inside its slab or beyond one face for good.
    btScalar num = 0, den = 0;
    for (int i = 0; i < 3; ++i) {
      const btScalar p = o[i] + mid * d[i];
      if (p >= -h[i] && p <= h[i]) continue;
      const btScalar face = p > 0 ? h[i] : -h[i];
      num -= d[i] * (o[i] - face);
      den += d[i] * d[i];
    }
    btScalar t = den > 0 ? btClamped(num / den, t0, t1) : t0;
    for (btScalar c : {t, t1}) {
      btScalar dc = dist2(c);
      if (dc < bestD) bestD = dc, best = c;
    }
  }
  return best;
}

// A capsule or a sphere (a capsule of no length) against a box in closed
// form, for pairs with a trigger in them (nothing is pushed apart there, only
// the overlap counts): the village's zombies stand in the fuel piles' box
// triggers, houses and piles stand in the character's spheres, and Bullet
// would run GJK and EPA for each of them at every step. Like GJK it takes the
// box as its inner box rounded by the margin and the capsule as its segment
// rounded by the radius; a segment that reaches the inner box is pushed out
// along the face axis of least overlap.
class CapsuleBoxAlgorithm final : public ClosedFormAlgorithm {
 public:
  CapsuleBoxAlgorithm(btPersistentManifold* mf, const btCollisionAlgorithmConstructionInfo& ci,
                      const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, bool boxFirst)
      : ClosedFormAlgorithm(mf, ci, a, b), boxFirst_(boxFirst) {}

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                        btManifoldResult* out) override {
    if (!manifold_) return;
    out->setPersistentManifold(manifold_);
    const btCollisionObjectWrapper* bw = boxFirst_ ? a : b;
    const btCollisionObjectWrapper* cw = boxFirst_ ? b : a;
    const auto* box = static_cast<const btBoxShape*>(bw->getCollisionShape());
    const btCollisionShape* round = cw->getCollisionShape();
    const btTransform& bt = bw->getWorldTransform();
    const btTransform& ct = cw->getWorldTransform();
    const btMatrix3x3& basis = bt.getBasis();
    const btVector3 h = box->getHalfExtentsWithoutMargin();
    const btScalar margin = box->getMargin();
    btScalar half = 0, radius;
    btVector3 axis(0, 1, 0);
    if (round->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
      const auto* capsule = static_cast<const btCapsuleShape*>(round);
      half = capsule->getHalfHeight();
      radius = capsule->getRadius();
      axis = basis.transpose() * ct.getBasis().getColumn(capsule->getUpAxis());
    } else {
      radius = static_cast<const btSphereShape*>(round)->getRadius();
    }
    // The capsule's segment in the box's frame, from end to end.
    const btVector3 from = bt.invXform(ct.getOrigin()) - axis * half, along = axis * (2 * half);
    const btVector3 p = from + along * SegmentNearestToBox(from, along, h);
    const btVector3 q(btClamped(p.x(), -h.x(), h.x()), btClamped(p.y(), -h.y(), h.y()), btClamped(p.z(), -h.z(), h.z()));
    btVector3 n = p - q;  // from the box to the capsule, in the box's frame
    const btScalar len = n.length();
    btScalar dist;
    btVector3 onBox(0, 0, 0), onSegment(0, 0, 0);
    if (len > SIMD_EPSILON) {
      n /= len;
      dist = len - radius - margin;
      onBox = q;
      onSegment = p;
    } else {
      // The segment reaches the inner box: the face axis that takes the least push.
      const btVector3 to = from + along;
      btScalar least = BT_LARGE_FLOAT;
      for (int i = 0; i < 3; ++i) {
        const btScalar lo = std::min(from[i], to[i]), hi = std::max(from[i], to[i]);
        for (int sign : {1, -1}) {
          const btScalar push = sign > 0 ? h[i] - lo : hi + h[i];
          if (push >= least) continue;
          least = push;
          n = btVector3(0, 0, 0);
          n[i] = static_cast<btScalar>(sign);
          onSegment = (sign > 0) == (from[i] < to[i]) ? from : to;  // its deepest end
        }
      }
      dist = -least - radius - margin;
      onBox = onSegment + n * least;
    }
    if (dist > manifold_->getContactBreakingThreshold()) {
      Refresh(out);
      return;
    }
    const btVector3 nw = basis * n;
    // The normal is on the second object and points to the first.
    if (boxFirst_) out->addContactPoint(-nw, bt(onSegment) - nw * radius, dist);
    else out->addContactPoint(nw, bt(onBox) + nw * margin, dist);
    Refresh(out);
  }


  // Solid pairs keep Bullet's own algorithm: their contacts push bodies.
  struct CreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* solid = nullptr;
    explicit CreateFunc(bool boxFirst) { m_swapped = boxFirst; }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
      if (a->getCollisionObject()->getUserIndex2() != 1 && b->getCollisionObject()->getUserIndex2() != 1)
        return solid->CreateCollisionAlgorithm(ci, a, b);
      void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
      return new (mem) CapsuleBoxAlgorithm(ci.m_manifold, ci, a, b, m_swapped);
    }
  };

 private:
  bool boxFirst_;
};

void ReadAuthored(const Collider& c, Collider::Kind& kind, Vector3& center, Vector3& dims, bool& trigger) {
  kind = c.kind();
  center = c.center;
  trigger = c.isTrigger;
  switch (kind) {
    case Collider::Kind::Box: dims = static_cast<const BoxCollider&>(c).size; break;
    case Collider::Kind::Sphere: dims = {static_cast<const SphereCollider&>(c).radius(), 0, 0}; break;
    case Collider::Kind::Capsule: {
      auto& cc = static_cast<const CapsuleCollider&>(c);
      dims = {cc.radius, cc.height, static_cast<float>(cc.direction)};
      break;
    }
  }
}

int Depth(const Transform* t) {
  int d = 0;
  for (const Transform* p = t->parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

struct PhysicsWorld::Impl {
  Engine& engine;
  // Before the dispatcher, which holds them.
  SphereCapsuleAlgorithm::CreateFunc sphereCapsule{false}, capsuleSphere{true};
  CapsuleBoxAlgorithm::CreateFunc capsuleBox{false}, boxCapsule{true}, sphereBox{false}, boxSphere{true};
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  Solver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<std::unique_ptr<ColliderRec>> colliders;  // any order (ColliderRec::slot)
  std::vector<Watch> watches;                           // by the same slot
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<JointRec>> joints;
  uint64_t nextSerial = 1;
  uint64_t steps = 0;
  bool jointsDirty = false;
  uint64_t syncedAt = 0;  // Transform::LatestChangeStamp() at the last full sync
  uint64_t checkedFrame = ~uint64_t{0};  // frame whose authored values were compared last
  // Set while trigger events are handed out. It is the world's lock: pairs
  // ended by a callback are only marked (unlinked when the hand-out ends, their
  // Exit at the next step), and a step asked for from a callback is refused.
  bool dispatching = false;

  std::vector<Pair> pairSlots;
  std::vector<uint32_t> freePairs;
  uint32_t firstPair = kNoPair, lastPair = kNoPair;
  size_t livePairs = 0;
  uint64_t nextPairOrder = 1;
  // Removed collider records, kept with their lists' capacity: ragdolls and
  // drops switch colliders on and off in the middle of a fight.
  std::vector<std::unique_ptr<ColliderRec>> spareColliders;
  // The same for bodies and joints: every zombie brings eleven of each.
  std::vector<std::unique_ptr<BodyRec>> spareBodies;
  std::vector<std::unique_ptr<JointRec>> spareJoints;
  std::vector<PendingExit> pendingExits;
  std::vector<PendingExit> exitsNow;  // the ones being handed out
  struct Ended {
    Ref<Collider> a, b;
  };
  // Scratch, kept to avoid allocating every step.
  std::vector<uint32_t> fresh;  // pairs that began in this step
  std::vector<Ended> ended;     // pairs whose volumes stopped overlapping
  std::vector<uint32_t> unlinkLater;
  std::vector<uint32_t> endingNow;
  std::vector<BodyRec*> order;

  explicit Impl(Engine& e) : engine(e) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &sphereCapsule);
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &capsuleSphere);
    capsuleBox.solid = config.getCollisionAlgorithmCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    boxCapsule.solid = config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE);
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxCapsule);
    sphereBox.solid = config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    boxSphere.solid = config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE);
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
    // Sized once for a busy level (a village holds some 200 colliders and 130
    // pairs), so that a fight reaching a new peak does not grow them mid-frame.
    constexpr size_t kColliders = 1024, kPairs = 1024, kPerStep = 256;
    colliders.reserve(kColliders);
    watches.reserve(kColliders);
    spareColliders.reserve(kColliders);
    bodies.reserve(kColliders);
    spareBodies.reserve(kColliders);
    spareJoints.reserve(kColliders);
    // Ragdolls switch on eleven bone colliders at a death: records for a few
    // dozen corpses at once are made with the world, not in the fight.
    constexpr size_t kSpareColliders = 256;
    for (size_t i = 0; i < kSpareColliders; ++i) spareColliders.push_back(std::make_unique<ColliderRec>());
    // A death turns a zombie's eleven kinematic bones into simulated bodies
    // joined by ten cone-twist joints, and each bone's compound shape keeps a
    // tree walk stack (512 bytes) for each pair it meets: made then, from the
    // object memory, and none exist while the level loads. Blocks for twenty
    // corpses at once are taken now (kept by the memory's size classes, some
    // 430 KiB, shared by every world of the thread).
    constexpr size_t kCorpses = 20, kBones = 11, kJoints = 10, kTreeStack = 64 * sizeof(void*);
    WarmBlocks(sizeof(btRigidBody), kCorpses * kBones);
    WarmBlocks(sizeof(btConeTwistConstraint), kCorpses * kJoints);
    WarmBlocks(kTreeStack, kCorpses * kBones);
    WarmBlocks(sizeof(btDbvtNode), 2 * kCorpses * kBones);  // their broadphase leaves and branches
    GrowPairTable(kPairTable);
    pairSlots.reserve(kPairs);
    freePairs.reserve(kPairs);
    for (auto* v : {&fresh, &unlinkLater, &endingNow}) v->reserve(kPerStep);
    ended.reserve(kPerStep);
    order.reserve(kPerStep);
    pendingExits.reserve(kPerStep);
    exitsNow.reserve(kPerStep);
  }

  // The broadphase's pair table doubles when the overlapping pairs reach a new
  // peak (a village's fight: up to 512, from 256 after loading). It is grown
  // now, with pairs of stand-in proxies added and removed (about 40 KiB).
  static constexpr int kPairTable = 1024;
  void GrowPairTable(int pairs) {
    btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
    constexpr int kProxies = 64;  // 2 016 pairs among them
    std::array<btBroadphaseProxy, kProxies> stand{};
    for (int i = 0; i < kProxies; ++i) {
      stand[size_t(i)].m_uniqueId = -1 - i;  // no real proxy's
      stand[size_t(i)].m_collisionFilterGroup = stand[size_t(i)].m_collisionFilterMask = -1;
    }
    int added = 0;
    for (int i = 0; i < kProxies && added < pairs; ++i)
      for (int j = i + 1; j < kProxies && added < pairs; ++j, ++added)
        cache->addOverlappingPair(&stand[size_t(i)], &stand[size_t(j)]);
    for (int i = 0; i < kProxies; ++i) cache->removeOverlappingPairsContainingProxy(&stand[size_t(i)], &dispatcher);
  }

  // Leaves `count` blocks of Bullet's allocation of `bytes` on the free list.
  static void WarmBlocks(size_t bytes, size_t count) {
    std::vector<void*> blocks(count);
    for (auto& b : blocks) b = btAlignedAlloc(bytes, 16);
    for (void* b : blocks) btAlignedFree(b);
  }

  ~Impl() {
    for (auto& j : joints) {
      if (j->constraint) world.removeConstraint(j->constraint.get());
      j->joint->rec_ = nullptr;
    }
    for (auto& b : bodies) {
      if (b->body) world.removeRigidBody(b->body.get());
      b->rb->rec_ = nullptr;
    }
    for (auto& c : colliders) {
      if (c->object) world.removeCollisionObject(c->object.get());
      c->collider->rec_ = nullptr;
    }
  }

  // ===========================================================================
  // [SECTION] shapes
  // ===========================================================================
  static std::unique_ptr<btCollisionShape> MakeShape(const ColliderRec& r) {
    Vector3 s = glm::abs(r.scale);
    switch (r.kind) {
      case Collider::Kind::Box: {
        Vector3 h = glm::max(glm::abs(r.dims) * s * 0.5f, Vector3(1e-3f));
        return std::make_unique<btBoxShape>(Bt(h));
      }
      case Collider::Kind::Sphere: {
        float k = std::max(s.x, std::max(s.y, s.z));
        return std::make_unique<btSphereShape>(std::max(r.dims.x * k, 1e-3f));
      }
      case Collider::Kind::Capsule: {
        int dir = std::clamp(static_cast<int>(r.dims.z), 0, 2);
        float across = dir == 0 ? std::max(s.y, s.z) : dir == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        float radius = std::max(r.dims.x * across, 1e-3f);
        float cylinder = r.dims.y * s[dir] - 2 * radius;
        if (cylinder <= 0) return std::make_unique<btSphereShape>(radius);
        if (dir == 0) return std::make_unique<btCapsuleShapeX>(radius, cylinder);
        if (dir == 2) return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        return std::make_unique<btCapsuleShape>(radius, cylinder);
      }
    }
    return nullptr;
  }

  // The world pose of a point of the object, from its local values and the
  // parent's cached world matrix: cheaper than rebuilding the object's own
  // world matrix, which every moved collider would otherwise do each step.
  static btTransform ColliderPose(const Transform& t, const Vector3& center) {
    Vector3 lp = t.localPosition() + t.localRotation() * (t.localScale() * center);
    if (const Transform* p = t.parent()) {
      Vector3 wp = Vector3(p->localToWorldMatrix() * Vector4(lp, 1));
      return btTransform(Bt(glm::normalize(p->rotation() * t.localRotation())), Bt(wp));
    }
    return btTransform(Bt(t.localRotation()), Bt(lp));
  }

  static btTransform BodyPose(const Transform& t) { return btTransform(Bt(t.rotation()), Bt(t.position())); }

  // ===========================================================================
  // [SECTION] colliders
  // ===========================================================================
  BodyRec* SimulatedBodyFor(const Collider& c) {
    if (c.isTrigger) return nullptr;
    Rigidbody* rb = c.gameObject()->GetComponent<Rigidbody>();
    return rb && rb->rec_ && rb->rec_->Simulated() ? rb->rec_ : nullptr;
  }

  void AddOwnObject(ColliderRec& r) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(r.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    o->setUserPointer(&r);
    o->setUserIndex(kOwnCollider);
    o->setUserIndex2(r.trigger ? 1 : 0);
    o->setWorldTransform(ColliderPose(*r.collider->transform(), r.center));
    o->setActivationState(ISLAND_SLEEPING);
    int group = r.trigger ? kGroupTrigger : kGroupSolid;
    int mask = r.trigger ? kGroupAll : (kGroupBody | kGroupTrigger);
    world.addCollisionObject(o.get(), group, mask);
    r.object = std::move(o);
  }

  void RemoveOwnObject(ColliderRec& r) {
    if (!r.object) return;
    world.removeCollisionObject(r.object.get());
    r.object.reset();
  }

  void AddCollider(Collider& c) {
    if (c.rec_) return;
    std::unique_ptr<ColliderRec> rec = TakeSpare(spareColliders);
    ColliderRec& r = *rec;
    r.collider = &c;
    // A collider keeps its sequence number across disable / enable: event order stays put.
    if (c.serial_ == 0) c.serial_ = nextSerial++;
    r.serial = c.serial_;
    ReadAuthored(c, r.kind, r.center, r.dims, r.trigger);
    r.scale = c.transform()->lossyScale();
    r.shape = MakeShape(r);
    c.rec_ = &r;
    r.slot = colliders.size();
    colliders.push_back(std::move(rec));
    watches.emplace_back();
    Remember(r);
    watches[r.slot].stamp = c.transform()->ChangeStamp();
    if (BodyRec* b = SimulatedBodyFor(c)) {
      r.body = b;
      b->children.push_back(&r);
      RebuildCompound(*b);
    } else {
      AddOwnObject(r);
    }
  }

  void RemoveCollider(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    EndPairsOf(r);
    RemoveOwnObject(*r);
    if (BodyRec* b = r->body) {
      b->children.erase(std::remove(b->children.begin(), b->children.end(), r), b->children.end());
      r->body = nullptr;
      RebuildCompound(*b);
    }
    c.rec_ = nullptr;
    size_t i = r->slot;
    std::unique_ptr<ColliderRec> gone = std::move(colliders[i]);
    if (i + 1 != colliders.size()) {
      colliders[i] = std::move(colliders.back());
      colliders[i]->slot = i;
      watches[i] = watches.back();
    }
    colliders.pop_back();
    watches.pop_back();
    Recycle(std::move(gone));
  }

  // Back to the defaults of a new record, keeping the lists' capacity.
  void Recycle(std::unique_ptr<ColliderRec> r) {
    r->collider = nullptr;
    r->serial = 0;
    r->object.reset();
    r->shape.reset();
    r->body = nullptr;
    r->kind = Collider::Kind::Box;
    r->center = r->dims = Vector3{0};
    r->scale = Vector3{1};
    r->trigger = false;
    r->receivers.clear();
    r->receiversFor = static_cast<size_t>(-1);
    r->hearsStay = false;
    r->slot = 0;
    r->firstPair = kNoPair;
    r->pairCount = 0;
    spareColliders.push_back(std::move(r));
  }

  // The live pair of a and b, if any: looked up in the shorter of their lists
  // (a handful of pairs each; a map would allocate per new pair).
  uint32_t FindPair(const ColliderRec* a, const ColliderRec* b, uint64_t key) const {
    const ColliderRec* r = a->pairCount <= b->pairCount ? a : b;
    for (uint32_t s = r->firstPair; s != kNoPair;) {
      const Pair& p = pairSlots[s];
      if (p.key == key) return s;
      s = p.nextOf[p.SideOf(r)];
    }
    return kNoPair;
  }

  // Re-reads the authored values; returns true when the shape had to change.
  void RefreshShape(ColliderRec& r) {
    Collider& c = *r.collider;
    Collider::Kind kind;
    Vector3 center, dims;
    bool trigger;
    ReadAuthored(c, kind, center, dims, trigger);
    if (trigger != r.trigger) {
      // A trigger becomes solid (or back): it changes groups and maybe its body.
      RemoveCollider(c);
      AddCollider(c);
      return;
    }
    r.center = center;
    r.dims = dims;
    r.kind = kind;
    Remember(r);
    auto old = std::move(r.shape);
    r.shape = MakeShape(r);
    if (r.object) {
      r.object->setCollisionShape(r.shape.get());
      r.object->setWorldTransform(ColliderPose(*c.transform(), r.center));
      world.updateSingleAabb(r.object.get());
      // Cached contact points belong to the old shape.
      broadphase.getOverlappingPairCache()->cleanProxyFromPairs(r.object->getBroadphaseHandle(), &dispatcher);
    }
    if (r.body) RebuildCompound(*r.body);
  }

  static uint32_t Bits(const void* p) {
    uint32_t u;
    std::memcpy(&u, p, sizeof u);
    return u;
  }

  void Remember(const ColliderRec& r) {
    Watch& w = watches[r.slot];
    const Collider& c = *r.collider;
    w.collider = &c;
    w.transform = c.transform();
    switch (r.kind) {
      case Collider::Kind::Box: {
        const Vector3& s = static_cast<const BoxCollider&>(c).size;
        w.dim[0] = &s.x, w.dim[1] = &s.y, w.dim[2] = &s.z;
        break;
      }
      case Collider::Kind::Sphere:
        w.dim[0] = w.dim[1] = w.dim[2] = &static_cast<const SphereCollider&>(c).radius_;
        break;
      case Collider::Kind::Capsule: {
        auto& cc = static_cast<const CapsuleCollider&>(c);
        w.dim[0] = &cc.radius, w.dim[1] = &cc.height, w.dim[2] = &cc.direction;
        break;
      }
    }
    w.was[0] = Bits(&c.center.x), w.was[1] = Bits(&c.center.y), w.was[2] = Bits(&c.center.z);
    for (int k = 0; k < 3; ++k) w.was[3 + k] = Bits(w.dim[k]);
    w.trigger = c.isTrigger;
  }

  // Bit for bit: a NaN that stays is no change, and this runs before every ray cast.
  static bool Changed(const Watch& w) {
    const Collider& c = *w.collider;
    uint32_t d = (Bits(&c.center.x) ^ w.was[0]) | (Bits(&c.center.y) ^ w.was[1]) | (Bits(&c.center.z) ^ w.was[2]) |
                 (Bits(w.dim[0]) ^ w.was[3]) | (Bits(w.dim[1]) ^ w.was[4]) | (Bits(w.dim[2]) ^ w.was[5]);
    return d != 0 || c.isTrigger != w.trigger;
  }

  void SyncCollider(ColliderRec& r) {
    Watch& w = watches[r.slot];
    bool reshape = Changed(w);
    const Transform& t = *w.transform;
    uint64_t st = t.ChangeStamp();
    bool moved = st != w.stamp;
    w.stamp = st;
    if (moved) {
      Vector3 s = t.lossyScale();
      if (s != r.scale) {
        r.scale = s;
        reshape = true;
      }
    }
    if (reshape) {
      RefreshShape(r);  // also places the object
      return;
    }
    if (moved && r.object) {
      r.object->setWorldTransform(ColliderPose(t, r.center));
      world.updateSingleAabb(r.object.get());
    }
  }

  // ===========================================================================
  // [SECTION] bodies
  // ===========================================================================
  template <typename Rec>
  static std::unique_ptr<Rec> TakeSpare(std::vector<std::unique_ptr<Rec>>& spares) {
    if (spares.empty()) return std::make_unique<Rec>();
    auto rec = std::move(spares.back());
    spares.pop_back();
    return rec;
  }

  void AddBody(Rigidbody& rb) {
    if (rb.rec_) return;
    auto rec = TakeSpare(spareBodies);
    // Its colliders join the list when it starts simulating (a ragdoll at a death).
    if (rec->children.capacity() == 0) rec->children.reserve(2);
    rec->rb = &rb;
    rec->serial = nextSerial++;
    rb.rec_ = rec.get();
    bodies.push_back(std::move(rec));
    if (!rb.isKinematic()) StartSimulating(*rb.rec_);
  }

  void RemoveBody(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    StopSimulating(*b);
    rb.rec_ = nullptr;
    for (auto& j : joints)
      if (j->a == b || j->b == b) j->a = j->b = nullptr;
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == b; });
    if (it != bodies.end()) {
      // Back to a new record's values, the children list keeping its capacity.
      std::vector<ColliderRec*> children = std::move(b->children);
      children.clear();
      *b = BodyRec{};
      b->children = std::move(children);
      spareBodies.push_back(std::move(*it));
      bodies.erase(it);
    }
    jointsDirty = true;
  }

  void ReadBodyParams(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    float mass = rb.mass;
    if (!(mass > 0)) {
      Log::WarningF("Rigidbody on '", rb.name(), "': mass ", rb.mass, " is not positive; using 1");
      mass = 1;
    }
    b.mass = mass;
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.gravity = rb.useGravity;
  }

  void StartSimulating(BodyRec& b) {
    if (b.body) return;
    ReadBodyParams(b);
    // The object's solid colliders leave their own objects and join the body.
    for (auto& comp : b.rb->gameObject()->components()) {
      auto* c = dynamic_cast<Collider*>(comp.get());
      if (!c || !c->rec_ || c->rec_->trigger) continue;
      ColliderRec& r = *c->rec_;
      RemoveOwnObject(r);
      r.body = &b;
      b.children.push_back(&r);
    }
    b.compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.compound.get(), btVector3(0, 0, 0));
    info.m_startWorldTransform = BodyPose(*b.rb->transform());
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyObject);
    b.body->setUserIndex2(0);
    b.stamp = b.rb->transform()->ChangeStamp();
    RebuildCompound(b);  // adds the body to the world
    jointsDirty = true;
  }

  void StopSimulating(BodyRec& b) {
    if (!b.body) return;
    RemoveJointsOf(b);
    world.removeRigidBody(b.body.get());
    for (ColliderRec* r : b.children) {
      r->body = nullptr;
      watches[r->slot].stamp = 0;
      AddOwnObject(*r);
    }
    b.children.clear();
    b.body.reset();
    b.compound.reset();
    jointsDirty = true;
  }

  void ApplyBodyParams(BodyRec& b) {
    btRigidBody& body = *b.body;
    body.setDamping(std::clamp(b.drag, 0.f, 1.f), std::clamp(b.angularDrag, 0.f, 1.f));
    if (b.gravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(world.getGravity());
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
  }

  void RebuildCompound(BodyRec& b) {
    if (!b.body) return;
    if (b.body->isInWorld()) world.removeRigidBody(b.body.get());
    auto old = std::move(b.compound);
    b.compound = std::make_unique<btCompoundShape>();
    for (ColliderRec* r : b.children) {
      btTransform local = btTransform::getIdentity();
      local.setOrigin(Bt(r->center * r->scale));
      b.compound->addChildShape(local, r->shape.get());
    }
    btVector3 inertia(0, 0, 0);
    if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(b.mass, inertia);
    else inertia = btVector3(1, 1, 1) * (0.1f * b.mass);
    b.body->setCollisionShape(b.compound.get());
    b.body->setMassProps(b.mass, inertia);
    b.body->updateInertiaTensor();
    world.addRigidBody(b.body.get(), kGroupBody, kGroupAll);
    ApplyBodyParams(b);  // after adding: the world sets its own gravity on add
    b.body->activate(true);
  }

  // Authored values changed since the body was built (mass set right after AddComponent).
  void RefreshParams(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    if (rb.mass != b.mass || rb.drag != b.drag || rb.angularDrag != b.angularDrag || rb.useGravity != b.gravity) {
      ReadBodyParams(b);
      RebuildCompound(b);
    }
  }

  void SyncBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    RefreshParams(b);
    const Transform& t = *rb.transform();
    uint64_t st = t.ChangeStamp();
    if (st == b.stamp) return;
    // Moved by hand: teleport, keeping the velocity.
    b.stamp = st;
    btTransform pose = BodyPose(t);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.body->activate(true);
    world.updateSingleAabb(b.body.get());
  }

  void WriteBack() {
    order.clear();
    for (auto& b : bodies) {
      if (!b->body) continue;
      bool active = b->body->isActive();
      if (!active && b->asleepWritten) continue;
      b->asleepWritten = !active;
      b->depth = Depth(b->rb->transform());
      order.push_back(b.get());
    }
    // Parents first: a ragdoll's bones are nested, and moving a parent moves its children.
    std::sort(order.begin(), order.end(), [](const BodyRec* x, const BodyRec* y) {
      return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
    });
    for (BodyRec* b : order) {
      const btTransform& w = b->body->getWorldTransform();
      Transform* t = b->rb->transform();
      t->position(Mf(w.getOrigin()));
      t->rotation(Mf(w.getRotation()));
    }
    for (BodyRec* b : order) {
      uint64_t st = b->rb->transform()->ChangeStamp();
      b->stamp = st;
      for (ColliderRec* r : b->children) watches[r->slot].stamp = st;
    }
  }

  // ===========================================================================
  // [SECTION] joints
  // ===========================================================================
  void RemoveJointsOf(BodyRec& b) {
    for (auto& j : joints)
      if (j->constraint && (j->a == &b || j->b == &b)) {
        world.removeConstraint(j->constraint.get());
        j->constraint.reset();
        j->a = j->b = nullptr;
      }
  }

  void RemoveJoint(JointRec& j) {
    if (j.constraint) world.removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.a = j.b = nullptr;
  }

  void RefreshJoints() {
    jointsDirty = false;
    for (auto& jp : joints) {
      JointRec& j = *jp;
      CharacterJoint& cj = *j.joint;
      Rigidbody* ra = cj.GetComponent<Rigidbody>();
      Rigidbody* rbB = cj.connectedBody.Get();
      BodyRec* a = ra ? ra->rec_ : nullptr;
      BodyRec* b = rbB ? rbB->rec_ : nullptr;
      bool want = a && b && a != b && a->Simulated() && b->Simulated();
      if (!want) {
        RemoveJoint(j);
        continue;
      }
      if (j.constraint && j.a == a && j.b == b) continue;
      RemoveJoint(j);
      CreateJoint(j, *a, *b);
    }
  }

  void CreateJoint(JointRec& j, BodyRec& a, BodyRec& b) {
    CharacterJoint& cj = *j.joint;
    const Transform& ta = *a.rb->transform();
    btTransform wa = a.body->getWorldTransform();
    Vector3 pivotWorld = ta.TransformPoint(cj.anchor);
    Vector3 x = glm::length(cj.axis) > 1e-6f ? glm::normalize(cj.axis) : Vector3(1, 0, 0);
    Vector3 y = cj.swingAxis - x * glm::dot(x, cj.swingAxis);
    if (glm::length(y) < 1e-6f) y = std::abs(x.y) < 0.9f ? glm::cross(x, Vector3(0, 1, 0)) : glm::cross(x, Vector3(1, 0, 0));
    y = glm::normalize(y);
    Vector3 z = glm::cross(x, y);
    btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    btTransform fa(basis, wa.inverse() * Bt(pivotWorld));
    btTransform fb = b.body->getWorldTransform().inverse() * wa * fa;
    auto c = std::make_unique<btConeTwistConstraint>(*a.body, *b.body, fa, fb);
    auto rad = [](float deg) { return std::clamp(deg, 1.f, 179.f) * math::kDeg2Rad; };
    // Bullet: swing span 1 is about the frame's z axis, span 2 about its y axis.
    c->setLimit(rad(cj.swing2Limit), rad(cj.swing1Limit), rad(cj.twistLimit));
    world.addConstraint(c.get(), !cj.enableCollision);
    j.constraint = std::move(c);
    j.a = &a;
    j.b = &b;
  }

  // ===========================================================================
  // [SECTION] step
  // ===========================================================================
  // With `maybeMoved` false no transform has changed since the last full sync:
  // only authored values are looked at.
  void SyncColliders(bool maybeMoved) {
    for (size_t i = 0; i < colliders.size();) {
      // The components and transforms are spread over the heap: ask for them a few ahead.
      if (i + 16 < watches.size()) {
        __builtin_prefetch(&watches[i + 16].collider->center);
        watches[i + 16].transform->Prefetch();
      }
      const Watch& w = watches[i];
      if (!Changed(w) && (!maybeMoved || w.transform->ChangeStamp() == w.stamp)) {
        ++i;
        continue;
      }
      ColliderRec* r = colliders[i].get();
      SyncCollider(*r);
      // A trigger flag change re-registers the collider: another one took its slot.
      if (i < colliders.size() && colliders[i].get() == r) ++i;
    }
  }

  void SyncAll() {
    syncedAt = Transform::LatestChangeStamp();
    checkedFrame = engine.FrameCount();
    SyncColliders(true);
    for (auto& b : bodies)
      if (b->body) SyncBody(*b);
  }

  // Before a query. Moved transforms are always caught up with (nothing to do
  // when none moved). Authored values are compared once per frame, by the
  // frame's first query, and by every query outside a frame: looking at every
  // collider would otherwise cost more than the ray. Body parameters wait for
  // the step; they do not change what a ray hits.
  void SyncForQuery() {
    const uint64_t now = Transform::LatestChangeStamp();
    const bool check = !engine.InFrame() || engine.FrameCount() != checkedFrame;
    if (now == syncedAt) {
      if (!check) return;
      checkedFrame = engine.FrameCount();
      SyncColliders(false);
      return;
    }
    syncedAt = now;
    checkedFrame = engine.FrameCount();
    SyncColliders(true);
    for (auto& b : bodies)
      if (b->body && b->rb->transform()->ChangeStamp() != b->stamp) SyncBody(*b);
  }

  void Step() {
    if (dispatching) {
      Log::Error("PhysicsWorld: a fixed step asked for from a trigger callback is ignored");
      return;
    }
    if (jointsDirty) RefreshJoints();
    SyncAll();
    float dt = Time::fixedDeltaTime;
    if (dt > 0) world.stepSimulation(dt, 0);
    ++steps;
    WriteBack();
    FindPairs();
    Dispatch();
  }

  // ===========================================================================
  // [SECTION] triggers
  // ===========================================================================
  static uint64_t Key(const ColliderRec* a, const ColliderRec* b) { return (a->serial << 32) | b->serial; }

  static ColliderRec* RecOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == kOwnCollider) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyObject) {
      auto* b = static_cast<BodyRec*>(o->getUserPointer());
      if (b->children.empty()) return nullptr;
      if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) childIndex = 0;
      return b->children[static_cast<size_t>(childIndex)];
    }
    return nullptr;
  }

  void FindPairs() {
    fresh.clear();
    ended.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      if (o0->getUserIndex2() != 1 && o1->getUserIndex2() != 1) continue;  // no trigger involved
      int np = m->getNumContacts();
      int deepest = -1;
      float depth = 0;
      for (int k = 0; k < np; ++k) {
        float d = m->getContactPoint(k).getDistance();
        if (d < depth) {
          depth = d;
          deepest = k;
        }
      }
      if (deepest < 0) continue;
      const btManifoldPoint& pt = m->getContactPoint(deepest);
      ColliderRec* a = RecOf(o0, pt.m_index0);
      ColliderRec* b = RecOf(o1, pt.m_index1);
      if (!a || !b || a == b) continue;
      if (a->collider->gameObject() == b->collider->gameObject()) continue;
      if (a->serial > b->serial) std::swap(a, b);
      uint64_t key = Key(a, b);
      // A pair may show up twice (two manifolds of one compound): the second finds the first.
      if (uint32_t s = FindPair(a, b, key); s != kNoPair) pairSlots[s].seen = steps;
      else fresh.push_back(NewPair(a, b, key));
    }
    for (uint32_t s = firstPair; s != kNoPair;) {
      const Pair& p = pairSlots[s];
      uint32_t next = p.next;
      if (p.seen != steps) {
        ended.push_back({Ref<Collider>(p.a->collider), Ref<Collider>(p.b->collider)});
        EndPair(s);
      }
      s = next;
    }
    std::sort(fresh.begin(), fresh.end(), [&](uint32_t x, uint32_t y) { return pairSlots[x].key < pairSlots[y].key; });
    for (uint32_t s : fresh) LinkPair(s);
  }

  // Not linked yet: new pairs join the creation order sorted, after the step's search.
  uint32_t NewPair(ColliderRec* a, ColliderRec* b, uint64_t key) {
    uint32_t s;
    if (!freePairs.empty()) {
      s = freePairs.back();
      freePairs.pop_back();
    } else {
      s = static_cast<uint32_t>(pairSlots.size());
      pairSlots.emplace_back();
    }
    Pair& p = pairSlots[s];
    p = Pair{};
    p.a = a;
    p.b = b;
    p.key = key;
    p.seen = steps;
    p.order = nextPairOrder++;
    p.alive = true;
    Thread(s, a);
    Thread(s, b);
    ++livePairs;
    return s;
  }

  void LinkPair(uint32_t s) {
    Pair& p = pairSlots[s];
    p.prev = lastPair;
    p.next = kNoPair;
    (lastPair != kNoPair ? pairSlots[lastPair].next : firstPair) = s;
    lastPair = s;
  }

  void UnlinkPair(uint32_t s) {
    Pair& p = pairSlots[s];
    (p.prev != kNoPair ? pairSlots[p.prev].next : firstPair) = p.next;
    (p.next != kNoPair ? pairSlots[p.next].prev : lastPair) = p.prev;
    freePairs.push_back(s);
  }

  // Puts pair s at the head of r's list.
  void Thread(uint32_t s, ColliderRec* r) {
    Pair& p = pairSlots[s];
    int side = p.SideOf(r);
    p.prevOf[side] = kNoPair;
    p.nextOf[side] = r->firstPair;
    if (r->firstPair != kNoPair) {
      Pair& head = pairSlots[r->firstPair];
      head.prevOf[head.SideOf(r)] = s;
    }
    r->firstPair = s;
    ++r->pairCount;
  }

  void Unthread(uint32_t s, ColliderRec* r) {
    Pair& p = pairSlots[s];
    int side = p.SideOf(r);
    uint32_t prev = p.prevOf[side], next = p.nextOf[side];
    if (prev != kNoPair) {
      Pair& q = pairSlots[prev];
      q.nextOf[q.SideOf(r)] = next;
    } else {
      r->firstPair = next;
    }
    if (next != kNoPair) {
      Pair& q = pairSlots[next];
      q.prevOf[q.SideOf(r)] = prev;
    }
    --r->pairCount;
  }

  void EndPair(uint32_t s) {
    Pair& p = pairSlots[s];
    p.alive = false;
    --livePairs;
    Unthread(s, p.a);
    Unthread(s, p.b);
    // The hand-out walks the list: it stays linked until the walk is over.
    if (dispatching) unlinkLater.push_back(s);
    else UnlinkPair(s);
  }

  void EndPairsOf(ColliderRec* r) {
    if (r->pairCount == 0) return;
    endingNow.clear();
    for (uint32_t s = r->firstPair; s != kNoPair;) {
      endingNow.push_back(s);
      const Pair& p = pairSlots[s];
      s = p.nextOf[p.SideOf(r)];
    }
    std::sort(endingNow.begin(), endingNow.end(),
              [&](uint32_t x, uint32_t y) { return pairSlots[x].order < pairSlots[y].order; });
    for (uint32_t s : endingNow) {
      const Pair& p = pairSlots[s];
      ColliderRec* other = p.a == r ? p.b : p.a;
      pendingExits.push_back({Ref<Collider>(r->collider), Ref<Collider>(other->collider)});
      EndPair(s);
    }
  }

  enum class Event { Enter, Stay, Exit };

  static bool IsPhysicsPart(const Component* c) {
    return dynamic_cast<const Collider*>(c) || dynamic_cast<const Rigidbody*>(c) ||
           dynamic_cast<const CharacterJoint*>(c);
  }

  static const BehaviourList& Receivers(ColliderRec& r) {
    GameObject* g = r.collider->gameObject();
    const auto& comps = g->components();
    if (r.receiversFor != comps.size()) {
      r.receivers.clear();
      r.hearsStay = false;
      for (auto& c : comps)
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !IsPhysicsPart(b)) {
          r.receivers.push_back(b);
          r.hearsStay = r.hearsStay || b->Overrides(kCallTriggerStay);
        }
      r.receiversFor = comps.size();
    }
    return r.receivers;
  }

  static bool HearsStay(ColliderRec& r) {
    Receivers(r);
    return r.hearsStay;
  }

  // Hands one event to the behaviours of `receiver`'s object. The receivers are
  // copied first (on the stack for the usual few): a callback may disable the
  // collider or change the object, which would free or rebuild the list.
  static void Deliver(const Ref<Collider>& receiver, const Ref<Collider>& other, Event e) {
    Collider* rc = receiver.Get();
    if (!rc) return;
    BehaviourList list;
    if (ColliderRec* r = rc->rec_) {
      list = Receivers(*r);
    } else {
      for (auto& c : rc->gameObject()->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !IsPhysicsPart(b)) list.push_back(b);
    }
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
      Behaviour* b = list[i].Get();
      Collider* o = other.Get();
      if (!o) return;
      if (!b || !b->isActiveAndEnabled()) continue;
      switch (e) {
        case Event::Enter: b->OnTriggerEnter(*o); break;
        case Event::Stay:
          if (b->Overrides(kCallTriggerStay)) b->OnTriggerStay(*o);
          break;
        case Event::Exit: b->OnTriggerExit(*o); break;
      }
    }
  }

  // A behaviour of the object went away: its colliders take their receivers anew.
  static void ForgetReceivers(const GameObject& g) {
    for (auto& c : g.components())
      if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->rec_)
        col->rec_->receiversFor = static_cast<size_t>(-1);
  }

  // First side, then second, unless a callback of the first ended the pair (its
  // Exit then comes at the next step).
  void DeliverPair(uint32_t s, Event e) {
    const Pair& p = pairSlots[s];
    if (!p.alive) return;
    Ref<Collider> a(p.a->collider), b(p.b->collider);
    Deliver(a, b, e);
    if (pairSlots[s].alive) Deliver(b, a, e);
  }

  // The same for Stay, skipping a side none of whose behaviours overrides it
  // (a zombie in a fuel pile hears nothing of it, at every step).
  void DeliverStay(uint32_t s) {
    const Pair& p = pairSlots[s];
    Ref<Collider> a(p.a->collider), b(p.b->collider);
    if (HearsStay(*p.a)) Deliver(a, b, Event::Stay);
    if (pairSlots[s].alive && HearsStay(*pairSlots[s].b)) Deliver(b, a, Event::Stay);
  }

  void Dispatch() {
    if (pendingExits.empty() && livePairs == 0 && ended.empty()) return;
    // Callbacks may queue new ones (handed out at the next step); both lists keep their capacity.
    exitsNow.swap(pendingExits);
    dispatching = true;
    for (auto& x : exitsNow) Deliver(x.stays, x.gone, Event::Exit);
    exitsNow.clear();
    for (uint32_t s : fresh) DeliverPair(s, Event::Enter);
    // Slots are neither freed nor added while dispatching: the links stay valid.
    for (uint32_t s = firstPair; s != kNoPair; s = pairSlots[s].next) {
      const Pair& p = pairSlots[s];
      if (p.alive && (HearsStay(*p.a) || HearsStay(*p.b))) DeliverStay(s);
    }
    for (auto& x : ended) {
      Deliver(x.a, x.b, Event::Exit);
      Deliver(x.b, x.a, Event::Exit);
    }
    dispatching = false;
    for (uint32_t s : unlinkLater) UnlinkPair(s);
    unlinkLater.clear();
  }
  // Exits of a collider about to be deleted go out now, while it still exists.
  void FlushExitsOf(Collider& c) {
    if (pendingExits.empty()) return;
    // On the stack for the usual few: a callback may come back here for another collider.
    constexpr size_t kInline = 8;
    std::array<PendingExit, kInline> small;
    std::vector<PendingExit> large;
    size_t n = 0;
    auto& pe = pendingExits;
    for (size_t i = 0; i < pe.size();) {
      if (pe[i].gone.Get() == &c) {
        if (n < kInline) small[n] = pe[i];
        else large.push_back(pe[i]);
        ++n;
        pe.erase(pe.begin() + static_cast<long>(i));
      } else if (pe[i].stays.Get() == &c) {
        pe.erase(pe.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    // Outside a frame this is the engine or a test tearing the scene down:
    // nobody should be told anything then.
    if (!engine.InFrame()) return;
    for (size_t i = 0; i < n; ++i) {
      const PendingExit& x = i < kInline ? small[i] : large[i - kInline];
      Deliver(x.stays, x.gone, Event::Exit);
    }
  }

  // ===========================================================================
  // [SECTION] queries
  // ===========================================================================
  // A ray whose origin lies less than this inside a volume starts on its
  // surface: going in, it hits at distance 0 (ground whose top is the origin).
  static constexpr float kOnSurface = 1e-3f;

  struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    bool hitTriggers = false;
    int child = -1;
    RayCallback(const btVector3& f, const btVector3& t) : ClosestRayResultCallback(f, t) {
      m_collisionFilterGroup = kGroupAll;
      m_collisionFilterMask = kGroupAll;
      // Capsules and bodies go through GJK: hit points exact to about a millimetre;
      // the default sub-simplex cast is off by up to the shape's margin.
      m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return hitTriggers || o->getUserIndex2() != 1;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    void Take(const btCollisionObject* o, float fraction, const btVector3& point, const btVector3& normal) {
      if (fraction >= m_closestHitFraction) return;
      m_closestHitFraction = fraction;
      m_collisionObject = o;
      m_hitPointWorld = point;
      m_hitNormalWorld = normal;
      child = -1;
    }
  };

  // Box in its own frame (half extents h), unit direction d. Returns the
  // distance to the entry point and the entry face's normal.
  static bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float& t, btVector3& n) {
    float enter = -std::numeric_limits<float>::infinity(), exit = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
      if (std::abs(d[i]) < 1e-12f) {
        if (o[i] < -h[i] || o[i] > h[i]) return false;
        continue;
      }
      float t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
      float s = -1;  // moving up the axis, the ray enters through the low face
      if (t0 > t1) {
        std::swap(t0, t1);
        s = 1;
      }
      if (t0 > enter) {
        enter = t0;
        axis = i;
        sign = s;
      }
      exit = std::min(exit, t1);
    }
    if (axis < 0 || enter > exit || exit < 0) return false;
    // Behind the entry face by more than the tolerance: the ray starts inside.
    if (-enter * std::abs(d[axis]) > kOnSurface) return false;
    t = enter > 0 ? enter : 0.f;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
  }

  static bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float& t) {
    btVector3 oc = o - c;
    float b = oc.dot(d), cc = oc.length2() - r * r;
    float disc = b * b - cc;
    if (disc < 0) return false;
    float sq = std::sqrt(disc), t0 = -b - sq, t1 = -b + sq;
    if (t1 < 0) return false;
    if (t0 < 0 && (r - oc.length() > kOnSurface || b >= 0)) return false;  // inside, or leaving
    t = t0 > 0 ? t0 : 0.f;
    return true;
  }

  // Capsule along local axis `up` (segment of half length hh, radius r): the
  // union of the side and the two end spheres, so its entry is the earliest of theirs.
  static bool RayCapsule(const btVector3& o, const btVector3& d, int up, float hh, float r, float& t, btVector3& n) {
    btVector3 a(0, 0, 0);
    a[up] = 1;
    float oy = o[up], dy = d[up];
    btVector3 onSeg = a * std::clamp(oy, -hh, hh);
    if (r - (o - onSeg).length() > kOnSurface) return false;  // starts inside
    bool any = false;
    btVector3 op = o - a * oy, dp = d - a * dy;
    float A = dp.length2(), B = op.dot(dp), C = op.length2() - r * r;
    float disc = B * B - A * C;
    if (A > 1e-12f && disc >= 0) {
      float sq = std::sqrt(disc), t0 = (-B - sq) / A, t1 = (-B + sq) / A;
      if (t1 >= 0 && !(t0 < 0 && B >= 0)) {
        float tc = t0 > 0 ? t0 : 0.f;
        float y = oy + tc * dy;
        if (y >= -hh && y <= hh) {
          t = tc;
          n = op + dp * tc;
          any = true;
        }
      }
    }
    for (float side : {-hh, hh}) {
      float ts;
      btVector3 c = a * side;
      if (RaySphere(o, d, c, r, ts) && (!any || ts < t)) {
        t = ts;
        n = o + d * ts - c;
        any = true;
      }
    }
    if (any) n = n.length2() > 0 ? n.normalized() : btVector3(a * (oy >= 0 ? 1.f : -1.f));
    return any;
  }

  // Boxes, spheres and capsules are solved exactly; the compound shapes of
  // bodies take Bullet's convex cast.
  void RayTestObject(const btCollisionObject* o, const btVector3& from, const btVector3& to, const btVector3& dir,
                     float dist, RayCallback& cb) {
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& w = o->getWorldTransform();
    float t = 0;
    switch (shape->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE: {
        btVector3 n;
        btVector3 lo = w.invXform(from), ld = w.getBasis().transpose() * dir;
        if (RayBox(lo, ld, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), t, n) && t <= dist)
          cb.Take(o, t / dist, from + dir * t, w.getBasis() * n);
        return;
      }
      case SPHERE_SHAPE_PROXYTYPE: {
        const btVector3& c = w.getOrigin();
        float r = static_cast<const btSphereShape*>(shape)->getRadius();
        if (RaySphere(from, dir, c, r, t) && t <= dist) {
          btVector3 p = from + dir * t;
          cb.Take(o, t / dist, p, r > 0 ? (p - c) / r : btVector3(0, 1, 0));
        }
        return;
      }
      case CAPSULE_SHAPE_PROXYTYPE: {
        auto* cap = static_cast<const btCapsuleShape*>(shape);
        btVector3 n;
        btVector3 lo = w.invXform(from), ld = w.getBasis().transpose() * dir;
        if (RayCapsule(lo, ld, cap->getUpAxis(), cap->getHalfHeight(), cap->getRadius(), t, n) && t <= dist)
          cb.Take(o, t / dist, from + dir * t, w.getBasis() * n);
        return;
      }
      default: {
        btTransform f(btMatrix3x3::getIdentity(), from), e(btMatrix3x3::getIdentity(), to);
        btCollisionWorld::rayTestSingle(f, e, const_cast<btCollisionObject*>(o), shape, w, cb);
      }
    }
  }

  struct RayCandidates final : btBroadphaseRayCallback {
    Impl& impl;
    RayCallback& cb;
    btVector3 from, to, dir;
    float dist;
    RayCandidates(Impl& i, RayCallback& c, const btVector3& f, const btVector3& t, const btVector3& d, float len)
        : impl(i), cb(c), from(f), to(t), dir(d), dist(len) {
      for (int k = 0; k < 3; ++k) {
        m_rayDirectionInverse[k] = d[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[k];
        m_signs[k] = m_rayDirectionInverse[k] < 0;
      }
      m_lambda_max = len;
    }
    bool process(const btBroadphaseProxy* proxy) override {
      if (cb.m_closestHitFraction == 0) return false;
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (cb.hitTriggers || o->getUserIndex2() != 1) impl.RayTestObject(o, from, to, dir, dist, cb);
      return true;
    }
  };

  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
               QueryTriggerInteraction triggers) {
    float len = glm::length(direction);
    if (!(len > 1e-8f) || !(maxDistance > 0)) return false;
    SyncForQuery();
    Vector3 d = direction / len;
    float dist = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    btVector3 from = Bt(origin), to = Bt(origin + d * dist);
    RayCallback cb(from, to);
    cb.hitTriggers = triggers == QueryTriggerInteraction::Collide;
    RayCandidates candidates(*this, cb, from, to, Bt(d), dist);
    broadphase.rayTest(from, to, candidates);
    if (!cb.hasHit()) return false;
    ColliderRec* r = RecOf(cb.m_collisionObject, cb.child);
    if (!r) return false;
    hit.point = Mf(cb.m_hitPointWorld);
    btVector3 nrm = cb.m_hitNormalWorld;
    hit.normal = nrm.length2() > 0 ? Mf(nrm.normalized()) : Vector3(0, 1, 0);
    hit.distance = cb.m_closestHitFraction * dist;
    hit.collider = Ref<Collider>(r->collider);
    return true;
  }
};

// =============================================================================
// PhysicsWorld
// =============================================================================

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::FixedStep() { impl_->Step(); }

void PhysicsWorld::OnComponentDestroyed(Component& c) {
  if (c.gameObject() && c.IsBehaviour()) impl_->ForgetReceivers(*c.gameObject());
  if (auto* col = dynamic_cast<Collider*>(&c)) {
    if (col->rec_) impl_->RemoveCollider(*col);
    impl_->FlushExitsOf(*col);
  } else if (auto* rb = dynamic_cast<Rigidbody*>(&c)) {
    if (rb->rec_) impl_->RemoveBody(*rb);
  } else if (auto* j = dynamic_cast<CharacterJoint*>(&c)) {
    if (j->rec_) Remove(*j);
  }
}

bool PhysicsWorld::Raycast(const Vector3& o, const Vector3& d, RaycastHit& hit, float maxDistance,
                           QueryTriggerInteraction q) {
  return impl_->Raycast(o, d, hit, maxDistance, q);
}
Vector3 PhysicsWorld::gravity() const { return Mf(impl_->world.getGravity()); }
void PhysicsWorld::gravity(const Vector3& g) {
  impl_->world.setGravity(Bt(g));
  for (auto& b : impl_->bodies)
    if (b->body) impl_->ApplyBodyParams(*b);
}
void PhysicsWorld::SyncTransforms() { impl_->SyncAll(); }
size_t PhysicsWorld::PairCount() const { return impl_->livePairs; }
size_t PhysicsWorld::ColliderCount() const { return impl_->colliders.size(); }
uint64_t PhysicsWorld::StepCount() const { return impl_->steps; }

void PhysicsWorld::Add(Collider& c) { impl_->AddCollider(c); }
void PhysicsWorld::Remove(Collider& c) { impl_->RemoveCollider(c); }
void PhysicsWorld::ShapeChanged(Collider& c) {
  if (c.rec_) impl_->RefreshShape(*c.rec_);
}
void PhysicsWorld::Add(Rigidbody& rb) { impl_->AddBody(rb); }
void PhysicsWorld::Remove(Rigidbody& rb) { impl_->RemoveBody(rb); }
void PhysicsWorld::KinematicChanged(Rigidbody& rb) {
  BodyRec* b = rb.rec_;
  if (!b) return;
  if (rb.isKinematic()) impl_->StopSimulating(*b);
  else impl_->StartSimulating(*b);
}

Vector3 PhysicsWorld::Velocity(const Rigidbody& rb, bool angular) const {
  BodyRec* b = rb.rec_;
  if (!b || !b->body) return {0, 0, 0};
  return Mf(angular ? b->body->getAngularVelocity() : b->body->getLinearVelocity());
}
void PhysicsWorld::SetVelocity(Rigidbody& rb, const Vector3& v, bool angular) {
  BodyRec* b = rb.rec_;
  if (!b || !b->body) return;
  impl_->RefreshParams(*b);
  if (angular) b->body->setAngularVelocity(Bt(v));
  else b->body->setLinearVelocity(Bt(v));
  b->body->activate(true);
}
void PhysicsWorld::AddForce(Rigidbody& rb, const Vector3& f, ForceMode mode) {
  BodyRec* b = rb.rec_;
  if (!b || !b->body) return;
  impl_->RefreshParams(*b);
  btRigidBody& body = *b->body;
  switch (mode) {
    case ForceMode::Force: body.applyCentralForce(Bt(f)); break;
    case ForceMode::Acceleration: body.applyCentralForce(Bt(f * b->mass)); break;
    case ForceMode::Impulse: body.applyCentralImpulse(Bt(f)); break;
    case ForceMode::VelocityChange: body.applyCentralImpulse(Bt(f * b->mass)); break;
  }
  body.activate(true);
}
bool PhysicsWorld::IsSleeping(const Rigidbody& rb) const {
  BodyRec* b = rb.rec_;
  return b && b->body && !b->body->isActive();
}
void PhysicsWorld::WakeUp(Rigidbody& rb) {
  if (BodyRec* b = rb.rec_; b && b->body) b->body->activate(true);
}

void PhysicsWorld::Add(CharacterJoint& j) {
  if (j.rec_) return;
  auto rec = Impl::TakeSpare(impl_->spareJoints);
  rec->joint = &j;
  j.rec_ = rec.get();
  impl_->joints.push_back(std::move(rec));
  impl_->jointsDirty = true;
}
void PhysicsWorld::Remove(CharacterJoint& j) {
  JointRec* r = j.rec_;
  if (!r) return;
  impl_->RemoveJoint(*r);
  j.rec_ = nullptr;
  auto& v = impl_->joints;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == r; });
  if (it == v.end()) return;
  *r = JointRec{};
  impl_->spareJoints.push_back(std::move(*it));
  v.erase(it);
}
bool PhysicsWorld::IsActive(const CharacterJoint& j) const { return j.rec_ && j.rec_->constraint; }

}  // namespace mf

