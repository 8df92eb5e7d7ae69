#pragma once
// The one directional light (the first enabled Light by creation order): it
// shines along its transform's +z. Its ambient colour lights every surface
// from all sides. Without a light, a soft default from above is used.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace mf {

class Light : public Behaviour {
 public:
  Color color() const { return color_; }
  void color(const Color& c) { color_ = c; }
  float intensity() const { return intensity_; }
  void intensity(float i) { intensity_ = i; }
  Color ambient() const { return ambient_; }
  void ambient(const Color& c) { ambient_ = c; }

  void OnEnable() override;
  void OnDisable() override;
  static void RegisterType();

 private:
  Color color_ = Color::White();
  float intensity_ = 1;
  Color ambient_{0.45f, 0.45f, 0.5f, 1};
};

}  // namespace mf
