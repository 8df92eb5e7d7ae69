#pragma once
// A GL context without a display (SDL's offscreen video driver, EGL pbuffer),
// attached to an engine's renderer. Nothing is drawn until the screen is
// read: a screenshot or ReadPixels draws the scene as it is at that moment
// (so long headless runs cost no GL time). Tests use it to check what is
// drawn. Destroy it before the engine.
//
//   auto gfx = OffscreenGraphics::Create(engine, 540, 960);   // nullptr: logged
//   RunHeadless(engine, options);
//   if (gfx) gfx->Screenshot(options.screenshotPath);
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace mf {

class OffscreenGraphics {
 public:
  // Sets Screen::width/height to w × h. nullptr (with a log line) when no
  // offscreen GL ES 3 context can be made.
  static std::unique_ptr<OffscreenGraphics> Create(Engine& engine, int width, int height);
  ~OffscreenGraphics();
  OffscreenGraphics(const OffscreenGraphics&) = delete;
  OffscreenGraphics& operator=(const OffscreenGraphics&) = delete;

  // What the last frame drew, as a PNG (stb_image_write).
  bool Screenshot(const std::string& path);
  // RGBA rows from the top.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  OffscreenGraphics() = default;
  Engine* engine_ = nullptr;
  void* window_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace mf
