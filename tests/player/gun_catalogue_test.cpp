// The authored gun catalogue of the game scene, instantiated gun by gun.
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Instantiate.h"
#include "platform/core/Template.h"
#include "platform/render/ParticleSystem.h"
#include "player_world.h"

using namespace mf;

namespace player_test {
namespace {

using GunCatalogueTest = PlayerWorld;

// At least eight guns, each with two or more variants; every variant is a gun
// of its own number with a muzzle, a flash and its own look; one is double.
TEST_F(GunCatalogueTest, EveryGunHasVariantsAMuzzleAndItsOwnModel) {
  const SceneAsset* scene = content->FindScene("game");
  ASSERT_NE(scene, nullptr);
  const TemplateNode* systems = nullptr;
  for (const mf::Template* root : scene->roots)
    if (root->root.name == "Game") systems = root->root.Find("Systems");
  ASSERT_NE(systems, nullptr);
  const nlohmann::json* guns = nullptr;
  for (auto& c : systems->components)
    if (c.fields.contains("guns")) guns = &c.fields["guns"];
  ASSERT_NE(guns, nullptr);
  ASSERT_GE(guns->size(), 8u);

  std::set<std::string> looks;
  bool doubleGun = false;
  for (size_t n = 0; n < guns->size(); ++n) {
    const auto& variants = (*guns)[n]["gunPrefab"];
    EXPECT_GE(variants.size(), 2u) << "gun " << n;
    for (const auto& ref : variants) {
      std::string name = ref.get<std::string>().substr(std::string("template:").size());
      SCOPED_TRACE(name);
      GameObject* copy = Instantiate(Template(name));
      ASSERT_NE(copy, nullptr);
      auto* gun = copy->GetComponent<GunScript>();
      ASSERT_NE(gun, nullptr);
      EXPECT_EQ(gun->infos.gunNumber, static_cast<int>(n));
      EXPECT_TRUE(gun->bulletPos && gun->fireParticle && gun->endParticle);
      EXPECT_GT(gun->infos.range, 0);
      doubleGun |= gun->infos.isDoubleGun;
      std::string look;
      for (Transform* part : copy->transform()->children()) look += part->gameObject()->name + ",";
      looks.insert(look + std::to_string(gun->infos.baseFireRate));
    }
  }
  EXPECT_TRUE(doubleGun);
  EXPECT_EQ(looks.size(), 2 * guns->size()) << "every variant looks and fires its own way";
}

}  // namespace
}  // namespace player_test
