#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderSystem.h"

namespace mf {

Frustum Frustum::FromMatrix(const Matrix4x4& m) {
  auto row = [&](int i) { return Vector4{m[0][i], m[1][i], m[2][i], m[3][i]}; };
  Frustum f;
  f.planes[0] = row(3) + row(0);
  f.planes[1] = row(3) - row(0);
  f.planes[2] = row(3) + row(1);
  f.planes[3] = row(3) - row(1);
  f.planes[4] = row(3) + row(2);
  f.planes[5] = row(3) - row(2);
  return f;
}

bool Frustum::Intersects(const Bounds& b) const {
  for (const Vector4& p : planes) {
    Vector3 n(p);
    float r = std::abs(n.x) * b.extents.x + std::abs(n.y) * b.extents.y + std::abs(n.z) * b.extents.z;
    if (glm::dot(n, b.center) + p.w + r < 0) return false;
  }
  return true;
}

// The planes are not normalised: the radius is scaled by each normal's length.
bool Frustum::Intersects(const Vector3& center, float radius) const {
  for (const Vector4& p : planes) {
    const Vector3 n(p);
    if (glm::dot(n, center) + p.w < -radius * glm::length(n)) return false;
  }
  return true;
}

Camera* Camera::main() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  auto* rs = e->FindSystem<RenderSystem>();
  if (!rs) return nullptr;
  Camera* tagged = nullptr;
  Camera* any = nullptr;
  for (Camera* c : rs->Cameras()) {
    uint64_t seq = c->gameObject()->CreationSequence();
    if (c->CompareTag("MainCamera") && (!tagged || seq < tagged->gameObject()->CreationSequence())) tagged = c;
    if (!any || seq < any->gameObject()->CreationSequence()) any = c;
  }
  return tagged ? tagged : any;
}

float Camera::aspect() const {
  if (aspectOverride_ > 0) return aspectOverride_;
  return Screen::height > 0 ? float(Screen::width) / float(Screen::height) : 1.f;
}
int Camera::pixelWidth() const { return Screen::width; }
int Camera::pixelHeight() const { return Screen::height; }

Matrix4x4 Camera::worldToCameraMatrix() const {
  // The camera's own frame without scale: left-handed, +z forward.
  const Transform* t = transform();
  Matrix4x4 world = glm::translate(Matrix4x4(1), t->position()) * glm::mat4_cast(t->rotation());
  return glm::inverse(world);
}

Matrix4x4 Camera::projectionMatrix() const {
  float a = aspect();
  if (orthographic_) {
    float h = orthographicSize_, w = h * a;
    return glm::orthoLH_NO(-w, w, -h, h, near_, far_);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView_), a, near_, far_);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
  Vector4 view = worldToCameraMatrix() * Vector4(p, 1);
  Vector4 clip = projectionMatrix() * view;
  float w = clip.w;
  if (std::abs(w) < 1e-12f) w = 1e-12f;
  return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& p) const {
  Vector3 v = WorldToViewportPoint(p);
  return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const {
  float nx = pixelWidth() > 0 ? s.x / pixelWidth() * 2 - 1 : 0;
  float ny = pixelHeight() > 0 ? s.y / pixelHeight() * 2 - 1 : 0;
  Matrix4x4 invProj = glm::inverse(projectionMatrix());
  // A point on the ray at view depth 1 (perspective) or on the near plane (orthographic).
  Vector4 nearView = invProj * Vector4(nx, ny, -1, 1);
  nearView /= nearView.w;
  Vector3 view;
  if (orthographic_) {
    view = {nearView.x, nearView.y, s.z};
  } else {
    Vector3 dir = Vector3(nearView) / nearView.z;  // z = 1
    view = dir * s.z;
  }
  Matrix4x4 camToWorld = glm::inverse(worldToCameraMatrix());
  return Vector3(camToWorld * Vector4(view, 1));
}

Ray Camera::ScreenPointToRay(const Vector3& s) const {
  Vector3 a = ScreenToWorldPoint({s.x, s.y, near_});
  Vector3 b = ScreenToWorldPoint({s.x, s.y, near_ + 1});
  Ray r;
  r.origin = a;
  r.direction = glm::normalize(b - a);
  return r;
}

bool Camera::InView(const Bounds& b) const { return Frustum::FromMatrix(ViewProjection()).Intersects(b); }

void Camera::OnEnable() { gameObject()->engine().GetSystem<RenderSystem>().AddCamera(this); }
void Camera::OnDisable() { gameObject()->engine().GetSystem<RenderSystem>().RemoveCamera(this); }

void Camera::RegisterType() {
  TypeRegistry::Instance()
      .Component<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView_)
      .Field("nearClipPlane", &Camera::near_)
      .Field("farClipPlane", &Camera::far_)
      .Field("orthographic", &Camera::orthographic_)
      .Field("orthographicSize", &Camera::orthographicSize_)
      .Field("backgroundColor", &Camera::background_)
      .Field("depth", &Camera::depth_);
}

}  // namespace mf
