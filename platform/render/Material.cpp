#include "platform/render/Material.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace mf {

namespace {
std::atomic<uint32_t> g_nextMaterialId{1};
constexpr std::string_view kColor = "_Color", kMainTex = "_MainTex", kFill = "_Fillpercentage";
}  // namespace

Material::Material(std::string name) : name_(std::move(name)), id_(g_nextMaterialId++) {}

Material::Material(const Material& o)
    : shader(o.shader),
      blend(o.blend),
      doubleSided(o.doubleSided),
      name_(o.name_),
      id_(g_nextMaterialId++),
      color_(o.color_),
      mainTex_(o.mainTex_),
      mainOffset_(o.mainOffset_),
      mainScale_(o.mainScale_),
      fill_(o.fill_),
      colors_(o.colors_),
      floats_(o.floats_),
      textures_(o.textures_) {}

void Material::SetColor(std::string_view p, const Color& c) {
  if (p == kColor) color_ = c;
  else colors_[std::string(p)] = c;
}
Color Material::GetColor(std::string_view p) const {
  if (p == kColor) return color_;
  auto it = colors_.find(p);
  return it == colors_.end() ? Color::Clear() : it->second;
}
void Material::SetFloat(std::string_view p, float v) {
  if (p == kFill) fill_ = v;
  else floats_[std::string(p)] = v;
}
float Material::GetFloat(std::string_view p) const {
  if (p == kFill) return fill_;
  auto it = floats_.find(p);
  return it == floats_.end() ? 0.f : it->second;
}
void Material::SetTexture(std::string_view p, std::shared_ptr<Texture> t) {
  if (p == kMainTex) mainTex_ = std::move(t);
  else textures_[std::string(p)].tex = std::move(t);
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view p) const {
  if (p == kMainTex) return mainTex_;
  auto it = textures_.find(p);
  return it == textures_.end() ? nullptr : it->second.tex;
}
void Material::SetTextureOffset(std::string_view p, const Vector2& o) {
  if (p == kMainTex) mainOffset_ = o;
  else textures_[std::string(p)].offset = o;
}
Vector2 Material::GetTextureOffset(std::string_view p) const {
  if (p == kMainTex) return mainOffset_;
  auto it = textures_.find(p);
  return it == textures_.end() ? Vector2{0, 0} : it->second.offset;
}
void Material::SetTextureScale(std::string_view p, const Vector2& s) {
  if (p == kMainTex) mainScale_ = s;
  else textures_[std::string(p)].scale = s;
}
Vector2 Material::GetTextureScale(std::string_view p) const {
  if (p == kMainTex) return mainScale_;
  auto it = textures_.find(p);
  return it == textures_.end() ? Vector2{1, 1} : it->second.scale;
}
bool Material::HasProperty(std::string_view p) const {
  return p == kColor || p == kMainTex || p == kFill || colors_.count(p) || floats_.count(p) || textures_.count(p);
}

// --- library -------------------------------------------------------------------

namespace {

struct MaterialState {
  std::recursive_mutex mutex;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
  bool loadedDefaults = false;
};

MaterialState& State();

Color ParseColor(const nlohmann::json& j, const std::string& what) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') throw std::runtime_error(what + ": expected \"#RRGGBB\" or \"#RRGGBBAA\"");
    auto hex = [&](size_t at) {
      size_t used = 0;
      int v = std::stoi(s.substr(at, 2), &used, 16);
      if (used != 2) throw std::runtime_error(what + ": bad hex digits in \"" + s + "\"");
      return v / 255.f;
    };
    try {
      return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
    } catch (const std::invalid_argument&) {
      throw std::runtime_error(what + ": bad hex digits in \"" + s + "\"");
    }
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) throw std::runtime_error(what + ": colour components must be numbers");
      v[i] = j[i].get<float>();
    }
    return {v[0], v[1], v[2], v[3]};
  }
  throw std::runtime_error(what + ": expected a colour (\"#RRGGBB\" or [r, g, b(, a)])");
}

Vector2 ParseVec2(const nlohmann::json& j, const std::string& what) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    throw std::runtime_error(what + ": expected [x, y]");
  return {j[0].get<float>(), j[1].get<float>()};
}

std::shared_ptr<Material> FromJson(const std::string& name, const nlohmann::json& j) {
  if (!j.is_object()) throw std::runtime_error("material \"" + name + "\": expected an object");
  auto m = std::make_shared<Material>(name);
  for (auto& [key, v] : j.items()) {
    const std::string what = "material \"" + name + "\": \"" + key + "\"";
    if (key == "shader") {
      std::string s = v.is_string() ? v.get<std::string>() : "";
      if (s == "lit") m->shader = ShaderKind::Lit;
      else if (s == "unlit") m->shader = ShaderKind::Unlit;
      else throw std::runtime_error(what + ": expected \"lit\" or \"unlit\"");
    } else if (key == "blend") {
      std::string s = v.is_string() ? v.get<std::string>() : "";
      if (s == "opaque") m->blend = BlendMode::Opaque;
      else if (s == "transparent") m->blend = BlendMode::Transparent;
      else if (s == "additive") m->blend = BlendMode::Additive;
      else throw std::runtime_error(what + ": expected \"opaque\", \"transparent\" or \"additive\"");
    } else if (key == "color") {
      m->color(ParseColor(v, what));
    } else if (key == "texture") {
      if (v.is_null()) continue;
      if (!v.is_string()) throw std::runtime_error(what + ": expected a texture name");
      auto t = TextureLibrary::Find(v.get<std::string>());
      if (!t) throw std::runtime_error(what + ": no texture named \"" + v.get<std::string>() + "\"");
      m->mainTexture(t);
    } else if (key == "textureScale") {
      m->mainTextureScale(ParseVec2(v, what));
    } else if (key == "textureOffset") {
      m->mainTextureOffset(ParseVec2(v, what));
    } else if (key == "fill") {
      if (!v.is_number()) throw std::runtime_error(what + ": expected a number");
      m->SetFloat(kFill, v.get<float>());
    } else if (key == "doubleSided") {
      if (!v.is_boolean()) throw std::runtime_error(what + ": expected true or false");
      m->doubleSided = v.get<bool>();
    } else if (key == "floats") {
      if (!v.is_object()) throw std::runtime_error(what + ": expected an object of numbers");
      for (auto& [fk, fv] : v.items()) {
        if (!fv.is_number()) throw std::runtime_error(what + "/" + fk + ": expected a number");
        m->SetFloat(fk, fv.get<float>());
      }
    } else if (key == "colors") {
      if (!v.is_object()) throw std::runtime_error(what + ": expected an object of colours");
      for (auto& [ck, cv] : v.items()) m->SetColor(ck, ParseColor(cv, what + "/" + ck));
    } else {
      throw std::runtime_error(what + ": unknown key (shader, blend, color, texture, textureScale, "
                               "textureOffset, fill, doubleSided, floats, colors)");
    }
  }
  return m;
}

void AddBuiltins(MaterialState& s) {
  auto add = [&](const char* name, ShaderKind sh, BlendMode b, std::shared_ptr<Texture> tex = nullptr) {
    auto m = std::make_shared<Material>(name);
    m->shader = sh;
    m->blend = b;
    m->mainTexture(std::move(tex));
    s.materials[name] = m;
  };
  add("Default", ShaderKind::Lit, BlendMode::Opaque);
  add("Unlit", ShaderKind::Unlit, BlendMode::Opaque);
  add("Sprite", ShaderKind::Unlit, BlendMode::Transparent);
  add("Particle", ShaderKind::Unlit, BlendMode::Transparent);
  add("Line", ShaderKind::Unlit, BlendMode::Transparent);
  add("Text", ShaderKind::Unlit, BlendMode::Transparent);
}

MaterialState& State() {
  static MaterialState s;
  std::lock_guard lock(s.mutex);
  if (!s.loadedDefaults) {
    s.loadedDefaults = true;
    AddBuiltins(s);
    std::error_code ec;
    std::string dir = (Assets::Folder() / "materials").string();
    if (std::filesystem::is_directory(dir, ec)) MaterialLibrary::LoadDirectory(dir);
  }
  return s;
}

}  // namespace

std::shared_ptr<Material> MaterialLibrary::Parse(const std::string& name, const std::string& text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text, nullptr, true, true);
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error(std::string("not valid JSON: ") + e.what());
  }
  return FromJson(name, j);
}

int MaterialLibrary::LoadDirectory(const std::string& dir) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  int loaded = 0;
  for (auto& f : files) {
    std::ifstream in(f);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
      nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, true, true);
      if (j.is_object() && j.contains("materials")) {
        if (!j["materials"].is_object()) throw std::runtime_error("\"materials\" must be an object of name: material");
        for (auto& [name, def] : j["materials"].items()) {
          s.materials[name] = FromJson(name, def);
          ++loaded;
        }
      } else {
        std::string name = f.stem().string();
        s.materials[name] = FromJson(name, j);
        ++loaded;
      }
    } catch (const std::exception& e) {
      Log::ErrorF(f.string(), ": ", e.what(), "; skipped");
    }
  }
  return loaded;
}

std::shared_ptr<Material> MaterialLibrary::Find(std::string_view name) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.materials.find(name);
  return it == s.materials.end() ? nullptr : it->second;
}

bool MaterialLibrary::Exists(std::string_view name) { return Find(name) != nullptr; }

std::vector<std::string> MaterialLibrary::Names() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> out;
  for (auto& [k, v] : s.materials) out.push_back(k);
  return out;
}

void MaterialLibrary::Register(std::shared_ptr<Material> m) {
  if (!m) return;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.materials[m->name()] = std::move(m);
}

std::shared_ptr<Material> MaterialLibrary::Default() { return Find("Default"); }

}  // namespace mf
