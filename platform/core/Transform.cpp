#include "platform/core/Transform.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace mf {
namespace {
uint64_t g_hierarchyCounter = 1;
}

uint64_t Transform::HierarchyStamp() { return g_hierarchyCounter; }
void Transform::HierarchyChanged() { ++g_hierarchyCounter; }

void Transform::MarkDirty() { changeStamp_ = ++latestStamp_; }

void Transform::UpdateWorld() const {
  const uint64_t stamp = ChangeStamp();
  if (stamp == worldStamp_) return;
  // T * R * S written out: the rotation's columns scaled, the position last
  // (the same values as the three products, without them).
  Matrix4x4 local = glm::mat4_cast(localRotation_);
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = Vector4(localPosition_, 1);
  if (parent_) {
    parent_->UpdateWorld();
    world_ = parent_->world_ * local;
  } else {
    world_ = local;
  }
  worldStamp_ = stamp;
}

void Transform::UpdateRotation() const {
  const uint64_t stamp = ChangeStamp();
  if (stamp == rotationStamp_) return;
  if (parent_) {
    parent_->UpdateRotation();
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
  } else {
    worldRotation_ = localRotation_;
  }
  rotationStamp_ = stamp;
}

const Quaternion& Transform::WorldRotation() const {
  UpdateRotation();
  return worldRotation_;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
  UpdateWorld();
  return world_;
}

Vector3 Transform::position() const {
  UpdateWorld();
  return Vector3(world_[3]);
}

void Transform::position(const Vector3& p) {
  if (parent_) {
    localPosition_ = Vector3(glm::inverse(parent_->localToWorldMatrix()) * Vector4(p, 1));
  } else {
    localPosition_ = p;
  }
  MarkDirty();
}

void Transform::localPosition(const Vector3& p) {
  localPosition_ = p;
  MarkDirty();
}

Quaternion Transform::rotation() const { return WorldRotation(); }

void Transform::rotation(const Quaternion& q) {
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
  MarkDirty();
}

void Transform::localRotation(const Quaternion& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}

void Transform::localScale(const Vector3& s) {
  localScale_ = s;
  MarkDirty();
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  // One parent inverse for both.
  if (parent_) {
    localPosition_ = Vector3(glm::inverse(parent_->localToWorldMatrix()) * Vector4(p, 1));
    localRotation_ = glm::normalize(glm::inverse(parent_->WorldRotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  MarkDirty();
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
  Vector3 d = target - position();
  if (glm::dot(d, d) < 1e-12f) return;
  rotation(math::LookRotation(d, up));
}

void Transform::Translate(const Vector3& delta, Space space) {
  position(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(const Vector3& euler, Space space) {
  Quaternion r = math::Euler(euler);
  if (space == Space::Self) localRotation(localRotation_ * r);
  else rotation(r * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  Quaternion r = math::AngleAxis(degrees, axis);
  position(point + r * (position() - point));
  rotation(r * rotation());
}

Vector3 Transform::TransformPoint(const Vector3& p) const { return Vector3(localToWorldMatrix() * Vector4(p, 1)); }
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return Vector3(glm::inverse(localToWorldMatrix()) * Vector4(p, 1));
}
Vector3 Transform::TransformVector(const Vector3& v) const { return Vector3(localToWorldMatrix() * Vector4(v, 0)); }

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  parent_ = nullptr;
  HierarchyChanged();
  MarkDirty();  // now a root: its world pose is its local one
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  if (p == parent_) return;
  if (p && p->IsChildOf(this)) {
    Log::ErrorF("SetParent: '", gameObject()->name, "' cannot become a child of its own descendant '",
                p->gameObject()->name, "'");
    return;
  }
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  DetachFromParent();
  parent_ = p;
  if (p) p->children_.push_back(this);
  HierarchyChanged();
  if (worldPositionStays) {
    Vector3 ps = p ? p->lossyScale() : Vector3(1);
    localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                          ps.z != 0 ? ws.z / ps.z : ws.z);
    MarkDirty();  // the cached world pose was made under the old parent
    position(wp);
    rotation(wr);
  }
  MarkDirty();
  GameObject* go = gameObject();
  if (go && go->engine_) go->engine_->UpdateActivation(go, p ? p->gameObject()->activeInHierarchy() : true);
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (auto* c : cur->children_)
      if (c->gameObject()->name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
  HierarchyChanged();
}

std::string Transform::Path() const {
  std::string p = gameObject()->name;
  for (Transform* t = parent_; t; t = t->parent_) p = t->gameObject()->name + "/" + p;
  return p;
}

}  // namespace mf
