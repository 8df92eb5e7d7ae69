#include "platform/render/Texture.h"

#include <stb/stb_image.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace mf {

namespace {
std::atomic<uint32_t> g_nextTextureId{1};

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

Texture::Texture(std::string name, int width, int height)
    : name_(std::move(name)), width_(std::max(width, 1)), height_(std::max(height, 1)), id_(g_nextTextureId++) {
  pixels_.assign(size_t(width_) * height_ * 4, 255);
}

void Texture::SetPixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

Color Texture::GetPixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

namespace {

struct TextureState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures;
  bool scanned = false;
};
TextureState& State() {
  static TextureState s;
  return s;
}

std::shared_ptr<Texture> Procedural(std::string_view name) {
  const int n = 64;
  auto t = std::make_shared<Texture>(std::string(name), n, n);
  auto fill = [&](auto fn) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) t->SetPixel(x, y, fn(x, y));
  };
  if (name == "white") {
    // all 255 already
  } else if (name == "checker") {
    fill([](int x, int y) { return ((x / 8 + y / 8) % 2) ? Color{0.75f, 0.75f, 0.75f} : Color::White(); });
  } else if (name == "stripes") {
    fill([](int, int y) { return (y / 8) % 2 ? Color{0.7f, 0.7f, 0.7f} : Color::White(); });
  } else if (name == "grid") {
    fill([](int x, int y) { return (x % 16 == 0 || y % 16 == 0) ? Color{0.6f, 0.6f, 0.6f} : Color::White(); });
  } else if (name == "noise") {
    uint32_t s = 0x9E3779B9u;
    fill([&](int, int) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      float v = 0.8f + 0.2f * float(s & 0xFFFF) / 65535.f;
      return Color{v, v, v};
    });
  } else if (name == "gradient") {
    fill([&](int, int y) {
      float v = 1.f - float(y) / (n - 1);
      return Color{v, v, v};
    });
  } else {
    return nullptr;
  }
  return t;
}

void ScanAssets(TextureState& s) {
  if (s.scanned) return;
  s.scanned = true;
  std::error_code ec;
  std::filesystem::path dir = Assets::Folder() / "textures";
  if (!std::filesystem::is_directory(dir, ec)) return;
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".png") s.textures.emplace(e.path().stem().string(), nullptr);  // loaded on use
}

}  // namespace

std::shared_ptr<Texture> TextureLibrary::LoadPng(const std::string& path, std::string name) {
  int w = 0, h = 0, ch = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &ch, 4);
  if (!data) {
    Log::ErrorF("texture ", path, ": can't load (", stbi_failure_reason() ? stbi_failure_reason() : "unknown", ")");
    return nullptr;
  }
  auto t = std::make_shared<Texture>(std::move(name), w, h);
  std::copy(data, data + size_t(w) * h * 4, t->Pixels().begin());
  stbi_image_free(data);
  return t;
}

std::shared_ptr<Texture> TextureLibrary::Find(std::string_view name) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  ScanAssets(s);
  auto it = s.textures.find(name);
  if (it != s.textures.end() && it->second) return it->second;
  std::shared_ptr<Texture> t;
  if (it != s.textures.end()) {
    auto path = Assets::Folder() / "textures" / (std::string(name) + ".png");
    t = LoadPng(path.string(), std::string(name));
  } else {
    t = Procedural(name);
  }
  if (t) s.textures[std::string(name)] = t;
  return t;
}

bool TextureLibrary::Exists(std::string_view name) {
  for (const char* p : {"white", "checker", "stripes", "grid", "noise", "gradient"})
    if (name == p) return true;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  ScanAssets(s);
  return s.textures.count(name) > 0;
}

void TextureLibrary::Register(std::shared_ptr<Texture> t) {
  if (!t) return;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.textures[t->name()] = std::move(t);
}

std::shared_ptr<Texture> TextureLibrary::White() {
  static std::shared_ptr<Texture> w = Find("white");
  return w;
}

}  // namespace mf
