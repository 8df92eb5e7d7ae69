/*
 * Checks the gun pictures from the asset data itself. The gun templates give each gun's picture
 * name, the game scene gives the catalogue's rows, and the test joins the two by template name,
 * finds each sprite and measures its pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/render/Sprite.h"

using namespace mf;
namespace fs = std::filesystem;

namespace {

// With exceptions turned off, malformed JSON yields a discarded value instead of a throw.
nlohmann::json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  return nlohmann::json::parse(in, nullptr, false);
}

// Template name -> the gunPic its GunScript authors.
std::map<std::string, std::string> GunPictures() {
  // Keyed by the template's name field, not its file name. Templates without a GunScript are left
  // out.
  std::map<std::string, std::string> out;
  for (auto& e : fs::directory_iterator(Assets::Folder() / "templates" / "guns")) {
    if (e.path().extension() != ".json") continue;
    nlohmann::json t = ReadJson(e.path());
    for (auto& c : t.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "GunScript") out[t.value("name", "")] = c["infos"].value("gunPic", "");
  }
  return out;
}

// The catalogue's templates: every variant of every row, then the minigun.
std::vector<std::vector<std::string>> CatalogueRows() {
  nlohmann::json scene = ReadJson(Assets::Folder() / "scenes" / "game.json");
  std::vector<std::vector<std::string>> rows;
  // A std::function, because a lambda cannot call itself by name. It searches all nested objects
  // and arrays, so the controller may sit at any depth.
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
    if (j.is_object() && j.value("type", "") == "GameController") {
      for (auto& row : j["guns"]) {
        auto& names = rows.emplace_back();
        // Drops the reference's nine-character prefix to leave the template name.
        for (auto& ref : row["gunPrefab"]) names.push_back(ref.get<std::string>().substr(9));
      }
      rows.push_back({j["miniGun"].get<std::string>().substr(9)});
    }
    if (j.is_structured())
      for (auto& v : j) walk(v);
  };
  walk(scene);
  return rows;
}

struct Coverage {
  int covered = 0, total = 0;
  bool allWhite = true;
  std::vector<uint8_t> alpha;
};

Coverage Measure(const Sprite& sp) {
  const Texture& tex = *sp.texture;
  Coverage c;
  int x0 = int(sp.uvMin.x * tex.width()), x1 = int(sp.uvMax.x * tex.width());
  // Texture rows run top-down; uv (0, 0) is the bottom-left.
  int y0 = int((1 - sp.uvMax.y) * tex.height()), y1 = int((1 - sp.uvMin.y) * tex.height());
  // For a sprite with v from 0.75 to 1 in a texture 100 high, y0 is 0 and y1 is 25: the top
  // quarter.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* px = tex.Pixels().data() + (size_t(y) * tex.width() + x) * 4;
      ++c.total;
      c.covered += px[3] > 127;
      // Colour counts wherever alpha is above zero, so soft edges must be white too; fully
      // transparent pixels may hold anything.
      if (px[3] > 0 && (px[0] != 255 || px[1] != 255 || px[2] != 255)) c.allWhite = false;
      c.alpha.push_back(px[3]);
    }
  return c;
}

// Each catalogue gun shows a picture of its own: a white silhouette (so the
// buttons' tint and the locked black still apply) that neither vanishes nor
// fills its cell, shared by a gun's variants and by no other gun.
TEST(GunIcons, EveryCatalogueGunHasItsOwnSilhouette) {
  auto pictures = GunPictures();
  auto rows = CatalogueRows();
  ASSERT_EQ(rows.size(), 9u);
  // One map catches two guns naming the same picture, the other catches identical pixels under
  // different names.
  std::map<std::string, std::string> ownerOfPicture;
  std::map<std::vector<uint8_t>, std::string> ownerOfPixels;
  for (auto& row : rows) {
    ASSERT_FALSE(row.empty());
    for (auto& name : row) {
      SCOPED_TRACE(name);
      // Must come before the lookup below, as operator[] would insert an empty entry.
      ASSERT_TRUE(pictures.count(name)) << "no gun template named " << name;
      const std::string& pic = pictures[name];
      ASSERT_EQ(pic.rfind("sprite:", 0), 0u) << pic;
      EXPECT_EQ(pic, pictures[row.front()]) << "variants of one gun share its picture";
      auto sp = SpriteLibrary::Find(pic.substr(7));
      ASSERT_TRUE(sp && sp->texture) << pic;
      Coverage c = Measure(*sp);
      ASSERT_GT(c.total, 0);
      // For 4096 pixels the two bounds let 342 to 2047 covered ones pass.
      EXPECT_GT(c.covered, c.total / 12) << pic << " is nearly empty";
      EXPECT_LT(c.covered, c.total / 2) << pic << " is a block, not a silhouette";
      EXPECT_TRUE(c.allWhite) << pic;
      // Variants share the first one's picture, so registering them too would report a false
      // clash.
      if (name != row.front()) continue;
      auto [it, fresh] = ownerOfPicture.emplace(pic, name);
      EXPECT_TRUE(fresh) << name << " and " << it->second << " share " << pic;
      auto [px, freshPixels] = ownerOfPixels.emplace(c.alpha, name);
      EXPECT_TRUE(freshPixels) << name << " and " << px->second << " look the same";
    }
  }
}

}  // namespace
