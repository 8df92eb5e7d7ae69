#pragma once
// Position, rotation and scale in a parent chain. World values are cached and
// recomputed lazily when the transform or one of its ancestors changes: a write
// stamps only the written transform, and a read compares the newest stamp on
// its chain with the one its cache was made at (moving a root with a deep
// subtree touches one object, not the subtree).
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace mf {

enum class Space { World, Self };

class Transform : public Component {
 public:
  Vector3 position() const;
  void position(const Vector3& p);
  Vector3 localPosition() const { return localPosition_; }
  void localPosition(const Vector3& p);

  Quaternion rotation() const;
  void rotation(const Quaternion& q);
  Quaternion localRotation() const { return localRotation_; }
  void localRotation(const Quaternion& q);

  Vector3 eulerAngles() const { return math::ToEuler(rotation()); }
  void eulerAngles(const Vector3& e) { rotation(math::Euler(e)); }
  Vector3 localEulerAngles() const { return math::ToEuler(localRotation_); }
  void localEulerAngles(const Vector3& e) { localRotation(math::Euler(e)); }

  Vector3 localScale() const { return localScale_; }
  void localScale(const Vector3& s);
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3{0, 0, 1}; }
  Vector3 right() const { return rotation() * Vector3{1, 0, 0}; }
  Vector3 up() const { return rotation() * Vector3{0, 1, 0}; }
  void forward(const Vector3& f) { rotation(math::LookRotation(f, {0, 1, 0})); }

  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  void LookAt(const Vector3& target, const Vector3& up = {0, 1, 0});
  void LookAt(const Transform& target, const Vector3& up = {0, 1, 0}) { LookAt(target.position(), up); }
  void Translate(const Vector3& delta, Space space = Space::Self);
  void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);

  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }
  Vector3 TransformVector(const Vector3& v) const;
  const Matrix4x4& localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

  // Hierarchy. With worldPositionStays the world pose is kept; otherwise the
  // local values are kept and the world pose follows the new parent.
  Transform* parent() const { return parent_; }
  void parent(Transform* p) { SetParent(p, true); }
  void SetParent(Transform* p, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  const std::vector<Transform*>& children() const { return children_; }
  // Finds a descendant by a slash-separated path of names ("Arm/Hand").
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(static_cast<int>(parent_ ? parent_->children_.size() : 0)); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // "Root/Child/Grandchild".
  std::string Path() const;

  // Increases whenever this transform's world pose may have changed; systems
  // that mirror transforms (physics, navigation) compare it with their copy.
  // Every write takes a stamp newer than all before it, so the newest on the
  // chain rises whenever this transform or an ancestor is written. The answer
  // is kept until the next write anywhere: the transforms below one root, read
  // one after the other, walk the shared part of their chain once.
  uint64_t ChangeStamp() const {
    if (chainCheckedAt_ == latestStamp_) return chainStamp_;
    uint64_t s = changeStamp_;
    if (parent_) {
      const uint64_t p = parent_->ChangeStamp();
      if (p > s) s = p;
    }
    chainStamp_ = s;
    chainCheckedAt_ = latestStamp_;
    return s;
  }
  // Asks the cache for what ChangeStamp and the world matrix read (walks over
  // many transforms spread over the heap).
  void Prefetch() const {
    __builtin_prefetch(&changeStamp_);
    __builtin_prefetch(&world_);
  }
  // The newest stamp given to any transform: while it stays put, nothing moved.
  static uint64_t LatestChangeStamp() { return latestStamp_; }
  // Increases whenever a child is added, removed or reordered anywhere: while
  // it stays put, lists collected from the hierarchy still hold.
  static uint64_t HierarchyStamp();
  static void HierarchyChanged();

 private:
  friend class Engine;
  friend class GameObject;
  void MarkDirty();
  // Bring world_ (worldRotation_) up to date with the chain.
  void UpdateWorld() const;
  void UpdateRotation() const;
  const Quaternion& WorldRotation() const;
  void DetachFromParent();

  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1, 1, 1};
  mutable Matrix4x4 world_{1};
  mutable Quaternion worldRotation_{1, 0, 0, 0};
  // What a read walks up the chain for, side by side.
  uint64_t changeStamp_ = 1;  // the last write to this transform (locals or parent)
  Transform* parent_ = nullptr;
  mutable uint64_t chainStamp_ = 0;      // the newest stamp on the chain, as of
  mutable uint64_t chainCheckedAt_ = 0;  // this latestStamp_
  mutable uint64_t worldStamp_ = 0;      // the chain's stamp when world_ was made
  mutable uint64_t rotationStamp_ = 0;   // the same for worldRotation_ (computed on demand)
  static inline uint64_t latestStamp_ = 1;
  std::vector<Transform*> children_;
};

}  // namespace mf
