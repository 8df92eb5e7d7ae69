#pragma once
// Draws draw lists with OpenGL ES 3.0 (GLSL ES 3.00, the same shaders on the
// desktop and the phone). Needs a current GL context for its whole life: the
// window host and the offscreen host create it after making theirs current
// and destroy it before deleting the context.
#include <memory>

#include "platform/render/RenderSystem.h"

namespace mf {

class GlBackend : public GraphicsBackend {
 public:
  // nullptr (logged) when the shaders do not build.
  static std::unique_ptr<GlBackend> Create();
  ~GlBackend() override;

  void Draw(const DrawList& list, int width, int height) override;
  bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) override;

 private:
  GlBackend();
  bool Init();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mf
