#pragma once
// A perspective (or orthographic) camera looking along its transform's +z.
// Screen points are pixels with the origin at the bottom-left; z of a screen
// point is the distance in front of the camera in world units.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace mf {

struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The six planes of a view volume, from a view-projection matrix.
struct Frustum {
  Vector4 planes[6];
  static Frustum FromMatrix(const Matrix4x4& viewProjection);
  bool Intersects(const Bounds& b) const;
  bool Intersects(const Vector3& center, float radius) const;  // a sphere
};

class Camera : public Behaviour {
 public:
  // The first enabled camera tagged "MainCamera" (by creation order), else the
  // first enabled camera, else nullptr.
  static Camera* main();

  float fieldOfView() const { return fieldOfView_; }  // vertical, degrees
  void fieldOfView(float f) { fieldOfView_ = f; }
  float nearClipPlane() const { return near_; }
  void nearClipPlane(float n) { near_ = n; }
  float farClipPlane() const { return far_; }
  void farClipPlane(float f) { far_ = f; }
  bool orthographic() const { return orthographic_; }
  void orthographic(bool o) { orthographic_ = o; }
  float orthographicSize() const { return orthographicSize_; }  // half the view height, world units
  void orthographicSize(float s) { orthographicSize_ = s; }
  Color backgroundColor() const { return background_; }
  void backgroundColor(const Color& c) { background_ = c; }
  float depth() const { return depth_; }  // cameras draw in increasing depth
  void depth(float d) { depth_ = d; }

  // Width / height of the screen unless set; ResetAspect returns to that.
  float aspect() const;
  void aspect(float a) { aspectOverride_ = a; }
  void ResetAspect() { aspectOverride_ = 0; }
  int pixelWidth() const;
  int pixelHeight() const;

  Matrix4x4 worldToCameraMatrix() const;  // left-handed view space, +z forward
  Matrix4x4 projectionMatrix() const;     // to GL clip space
  Matrix4x4 ViewProjection() const { return projectionMatrix() * worldToCameraMatrix(); }

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;  // 0..1 across the screen
  // z: distance in front of the camera.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ScreenPointToRay(const Vector2& screen) const { return ScreenPointToRay(Vector3(screen, 0)); }

  // True when any part of the box may be in view.
  bool InView(const Bounds& worldBounds) const;

  void OnEnable() override;
  void OnDisable() override;

  static void RegisterType();

 private:
  float fieldOfView_ = 60;
  float near_ = 0.3f;
  float far_ = 1000;
  bool orthographic_ = false;
  float orthographicSize_ = 5;
  Color background_{0.53f, 0.75f, 0.92f, 1};
  float depth_ = 0;
  float aspectOverride_ = 0;
};

}  // namespace mf
