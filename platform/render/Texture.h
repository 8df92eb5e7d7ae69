#pragma once
// CPU-side textures (RGBA8). The GL backend uploads them on first use and
// again whenever Version() changes. Textures are shared assets that outlive
// engines; they are found by name.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace mf {

class Texture {
 public:
  Texture(std::string name, int width, int height);

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t Id() const { return id_; }
  uint64_t Version() const { return version_; }

  // Row 0 is the top row of the image; uv (0, 0) is the bottom-left corner.
  std::vector<uint8_t>& Pixels() { return pixels_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  void SetPixel(int x, int y, const Color& c);
  Color GetPixel(int x, int y) const;
  void MarkChanged() { ++version_; }

  bool repeat = true;   // wrap mode: repeat (scrolling textures) or clamp
  bool filter = true;   // bilinear or nearest
  bool singleChannel = false;  // pixels hold one byte each (font atlas)

 private:
  std::string name_;
  int width_, height_;
  uint32_t id_;
  uint64_t version_ = 1;
  std::vector<uint8_t> pixels_;
};

// Built-in procedural textures: "white", "checker", "stripes", "grid",
// "noise", "gradient"; PNG files in assets/textures/ by file stem.
class TextureLibrary {
 public:
  static std::shared_ptr<Texture> Find(std::string_view name);
  static bool Exists(std::string_view name);
  static void Register(std::shared_ptr<Texture> t);
  // Loads a PNG (stb_image). Logs and returns nullptr on failure.
  static std::shared_ptr<Texture> LoadPng(const std::string& path, std::string name);
  static std::shared_ptr<Texture> White();
};

}  // namespace mf
