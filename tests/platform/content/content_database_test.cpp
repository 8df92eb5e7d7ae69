#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_test_types.h"
#include "platform/content/ContentDatabase.h"
#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Reflection.h"

using namespace mf;
using namespace mf::test;

namespace {

class ContentDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    ContentLoadResult r = ContentDatabase::LoadAll(Fixture("good"));
    ASSERT_TRUE(r) << r.error;
    db = std::move(r.database);
  }
  void TearDown() override {
    db.reset();
    ClearAssetLookups();
  }
  GameObject* Make(const char* name) {
    const Template* t = db->FindTemplate(name);
    EXPECT_NE(t, nullptr) << name;
    return t ? Instantiate(*t) : nullptr;
  }
  static GameObject* At(GameObject* root, const char* path) {
    Transform* t = root->transform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject() : nullptr;
  }

  Engine engine;
  std::unique_ptr<ContentDatabase> db;
};

TEST_F(ContentDatabaseTest, EveryFieldKindIsReadFromJson) {
  EXPECT_EQ(ContentDatabase::Current(), db.get());
  GameObject* go = Make("probe");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name, "probe");  // unnamed root: the template's name
  EXPECT_EQ(go->tag, "enemy");
  EXPECT_EQ(go->layer, 3);
  EXPECT_NEAR(go->transform()->localPosition().z, 3, 1e-5);
  EXPECT_NEAR(go->transform()->localEulerAngles().y, 90, 1e-3);
  EXPECT_NEAR(go->transform()->localScale().x, 2, 1e-5);
  GameObject* head = At(go, "Head");
  GameObject* eye = At(go, "Head/Eye");
  EXPECT_FALSE(eye->activeSelf());

  auto* p = go->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 7);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->label, "Bob");
  EXPECT_EQ(p->v2, Vector2(1, 2));
  EXPECT_EQ(p->v3, Vector3(1, 2, 3));
  EXPECT_EQ(p->v4, Vector4(1, 2, 3, 4));
  EXPECT_EQ(p->hex, Color(1, 0, 0, 128 / 255.f));
  EXPECT_EQ(p->rgba, Color(0, 0.5f, 1, 1));
  EXPECT_EQ(p->size, Size::large);
  EXPECT_EQ(p->go.Get(), head);
  EXPECT_EQ(p->tr.Get(), eye->transform());
  EXPECT_EQ(p->sensor.Get(), eye->GetComponent<Sensor>());
  EXPECT_FLOAT_EQ(p->sensor->range, 4);
  EXPECT_EQ(p->spawn.get(), db->FindTemplate("zombie"));
  EXPECT_EQ(p->material.name, "Bone");
  EXPECT_EQ(p->sprite.name, "Moon");
  EXPECT_EQ(p->sound.name, "Groan");
  EXPECT_EQ(p->ints, (std::vector<int>{3, 1, 2}));
  ASSERT_EQ(p->points.size(), 3u);
  EXPECT_EQ(p->points[0].Get(), go->transform());
  EXPECT_EQ(p->points[1].Get(), head->transform());
  EXPECT_FALSE(p->points[2]);
  EXPECT_EQ(p->loot.coins, 5);
  EXPECT_FLOAT_EQ(p->loot.chance, 0.25f);
  EXPECT_EQ(p->loot.dropAt.Get(), head);
  EXPECT_EQ(p->loot.names, (std::vector<std::string>{"gold", "gem"}));
  ASSERT_EQ(p->loots.size(), 2u);
  EXPECT_EQ(p->loots[0].coins, 1);
  EXPECT_FALSE(p->loots[0].dropAt);
  EXPECT_EQ(p->loots[1].dropAt.Get(), eye);
}

TEST_F(ContentDatabaseTest, NestedTemplatesTakeOverridesExtraPartsAndKeepTheirReferencesInside) {
  GameObject* horde = Make("horde");
  ASSERT_NE(horde, nullptr);
  GameObject* walker = At(horde, "Pack/Walker");
  GameObject* boss = At(horde, "Pack/Boss");
  auto* wp = walker->GetComponent<Probe>();
  auto* bp = boss->GetComponent<Probe>();

  // As authored in zombie.json, each bound inside its own instance.
  EXPECT_EQ(walker->tag, "enemy");
  EXPECT_NEAR(walker->transform()->localPosition().x, 1, 1e-5);
  EXPECT_FLOAT_EQ(wp->speed, 1.5f);
  EXPECT_EQ(wp->tr.Get(), At(walker, "Head")->transform());
  EXPECT_EQ(bp->tr.Get(), At(boss, "Head")->transform());
  EXPECT_EQ(bp->sensor.Get(), At(boss, "Head/Eye")->GetComponent<Sensor>());
  EXPECT_FLOAT_EQ(wp->sensor->range, 2);

  // Overrides: root values, a nested struct merged key by key, children by path.
  EXPECT_EQ(boss->tag, "boss");
  EXPECT_FLOAT_EQ(bp->speed, 4);
  EXPECT_EQ(bp->loot.coins, 50);
  EXPECT_FLOAT_EQ(bp->loot.chance, 0.5f);
  EXPECT_NEAR(At(boss, "Head")->transform()->localScale().x, 2, 1e-5);
  EXPECT_NEAR(At(boss, "Head")->transform()->localPosition().y, 1.6, 1e-5);
  EXPECT_FALSE(At(boss, "Head/Eye")->activeSelf());
  EXPECT_FLOAT_EQ(At(boss, "Head/Eye")->GetComponent<Sensor>()->range, 9);
  EXPECT_TRUE(At(walker, "Head/Eye")->activeSelf());

  // Extra component and child on the instance; their "@" paths start at horde's root.
  EXPECT_NE(boss->GetComponent<Journal>(), nullptr);
  EXPECT_EQ(At(boss, "Crown")->GetComponent<Probe>()->go.Get(), At(boss, "Head"));
  auto* leader = At(horde, "Leader")->GetComponent<Probe>();
  EXPECT_EQ(leader->go.Get(), boss);
  EXPECT_EQ(leader->tr.Get(), At(walker, "Head")->transform());
  EXPECT_EQ(leader->sensor.Get(), At(boss, "Head/Eye")->GetComponent<Sensor>());

  // The nested template itself is untouched.
  GameObject* plain = Make("zombie");
  EXPECT_EQ(plain->tag, "enemy");
  EXPECT_FLOAT_EQ(plain->GetComponent<Probe>()->speed, 1.5f);
  EXPECT_FLOAT_EQ(At(plain, "Head/Eye")->GetComponent<Sensor>()->range, 2);
}

TEST_F(ContentDatabaseTest, VariantsNestAgain) {
  GameObject* brute = Make("brute");
  EXPECT_EQ(brute->name, "brute");
  EXPECT_FLOAT_EQ(brute->GetComponent<Probe>()->speed, 9);
  GameObject* squad = Make("squad");
  for (const char* name : {"B1", "B2"}) {
    GameObject* b = At(squad, name);
    auto* p = b->GetComponent<Probe>();
    EXPECT_FLOAT_EQ(p->speed, 9) << name;
    EXPECT_EQ(p->tr.Get(), At(b, "Head")->transform()) << name;
    EXPECT_EQ(p->sensor.Get(), At(b, "Head/Eye")->GetComponent<Sensor>()) << name;
  }
}

TEST_F(ContentDatabaseTest, ScenesAndTheBuildIndex) {
  EXPECT_EQ(db->sceneCountInBuildSettings(), 2);
  ASSERT_NE(db->SceneAt(0), nullptr);
  EXPECT_EQ(db->SceneAt(0)->name, "boot");
  EXPECT_EQ(db->SceneAt(1)->name, "arena");
  EXPECT_EQ(db->SceneAt(2), nullptr);
  EXPECT_EQ(db->SceneAt(-1), nullptr);
  const SceneAsset* menu = db->FindScene("menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->buildIndex, -1);
  EXPECT_EQ(menu->file, "good/scenes/menu.json");
  ASSERT_EQ(db->FindScene("arena")->roots.size(), 3u);
  EXPECT_EQ(db->FindScene("arena")->roots[1]->root.name, "Z");
  EXPECT_EQ(db->TemplateNames(), (std::vector<std::string>{"brute", "horde", "probe", "squad", "zombie"}));
}

TEST_F(ContentDatabaseTest, ContentErrorsNameTheFileTheJsonPathAndTheReason) {
  struct Case {
    const char* folder;
    const char* message;
  };
  const Case cases[] = {
      {"bad_json",
       "bad_json/templates/zombie.json: line 3, column 28: syntax error while parsing object - unexpected string "
       "literal; expected '}'"},
      {"unknown_component", "unknown_component/templates/zombie.json: /components/1: unknown component \"Zombi\""},
      {"unknown_field", "unknown_field/templates/zombie.json: /components/1/sped: unknown field \"sped\" of Probe"},
      {"wrong_type", "wrong_type/templates/zombie.json: /components/1/speed: expected float, found string"},
      {"unknown_key",
       "unknown_key/templates/zombie.json: /children/0/positon: unknown key \"positon\" in an object node"},
      {"bad_vector", "bad_vector/templates/zombie.json: /position: expected vector3 as an array of 3 numbers"},
      {"unresolved_child",
       "unresolved_child/templates/zombie.json: /components/0/tr: unresolved reference \"@Head/Nose\": no such "
       "child in template \"zombie\""},
      {"unresolved_component",
       "unresolved_component/templates/zombie.json: /components/0/sensor: unresolved reference \"@Head\": the "
       "object has no Sensor"},
      {"unresolved_in_list",
       "unresolved_in_list/templates/zombie.json: /components/0/loots/1/dropAt: unresolved reference \"@Hand\": "
       "no such child in template \"zombie\""},
      {"unresolved_template",
       "unresolved_template/templates/zombie.json: /components/0/spawn: unresolved reference: no template named "
       "\"ghost\""},
      {"unresolved_material",
       "unresolved_material/templates/a_skin.json: /components/0/material: unresolved reference: no material "
       "named \"Chrome\""},
      {"unknown_nested",
       "unknown_nested/templates/zombie.json: /children/1/template: no template named \"ghoul\""},
      {"cycle", "cycle/templates/b.json: /children/0/children/0/template: template cycle: a -> b -> a"},
      {"self_cycle", "self_cycle/templates/self.json: /template: template cycle: self -> self"},
      {"duplicate",
       "duplicate/templates/zombie.json: template \"zombie\" is also defined in duplicate/templates/a.json"},
      // Overridden values are reported where the override is written.
      {"override_wrong_type",
       "override_wrong_type/templates/horde.json: /children/0/overrides/Head~1Eye/components/Sensor/range: "
       "expected float, found string"},
      {"override_unknown_child",
       "override_unknown_child/templates/horde.json: /children/0/overrides/Hand: no child \"Hand\" in template "
       "\"zombie\""},
      {"override_rename",
       "override_rename/templates/horde.json: /children/0/overrides/Head/name: an override can't rename an object "
       "(references inside the template use its name); rename the instance with \"name\" on the template node"},
      // Nested content is reported in its own file, with the include site.
      {"nested_error",
       "nested_error/templates/zombie.json: /components/0/speed: expected float, found bool (in "
       "nested_error/templates/horde.json: /children/1)"},
      {"ambiguous",
       "ambiguous/templates/zombie.json: /components/0/tr: ambiguous reference \"@zombie/Head\": 2 objects named "
       "\"zombie\" under the root; give them distinct names (in ambiguous/templates/horde.json: /children/0)"},
      {"scene_field", "scene_field/scenes/arena.json: /objects/1/components/0/count: expected int, found float"},
      {"index_unknown", "index_unknown/scenes/index.json: /1: no scene named \"missing\""},
  };
  for (const Case& c : cases) {
    ContentLoadResult r = ContentDatabase::LoadAll(Fixture("errors/") + c.folder);
    EXPECT_FALSE(r) << c.folder;
    EXPECT_EQ(r.error, c.message) << c.folder;
    // A failed load leaves the loaded content in place.
    EXPECT_EQ(ContentDatabase::Current(), db.get()) << c.folder;
    EXPECT_EQ(Assets::FindTemplate("zombie"), db->FindTemplate("zombie")) << c.folder;
  }
  EXPECT_EQ(engine.ObjectCount(), 0u) << "validation builds nothing in the game's engine";

  ContentLoadResult missing = ContentDatabase::LoadAll(Fixture("nowhere"));
  EXPECT_THAT(missing.error, ::testing::EndsWith("content/nowhere: no such content folder"));
}

TEST_F(ContentDatabaseTest, ErrorsCarryTheirPartsAndTheDatabaseUninstallsItself) {
  try {
    ContentDatabase::Load(Fixture("errors/nested_error"));
    FAIL() << "loaded a broken folder";
  } catch (const ContentLoadError& e) {
    EXPECT_EQ(e.file(), "nested_error/templates/zombie.json");
    EXPECT_EQ(e.path(), "/components/0/speed");
    EXPECT_EQ(e.reason(), "expected float, found bool");
    EXPECT_EQ(e.includedFrom(), "nested_error/templates/horde.json: /children/1");
  }
  db.reset();
  EXPECT_EQ(ContentDatabase::Current(), nullptr);
  EXPECT_EQ(Assets::FindTemplate("zombie"), nullptr);
}

TEST_F(ContentDatabaseTest, ACloneKeepsItsInnerReferencesInsideTheCopy) {
  GameObject* original = Make("zombie");
  GameObject* copy = Instantiate(*original);
  ASSERT_NE(copy, nullptr);
  auto* op = original->GetComponent<Probe>();
  auto* cp = copy->GetComponent<Probe>();
  EXPECT_EQ(cp->tr.Get(), At(copy, "Head")->transform());
  EXPECT_EQ(cp->sensor.Get(), At(copy, "Head/Eye")->GetComponent<Sensor>());
  EXPECT_EQ(op->tr.Get(), At(original, "Head")->transform());
  EXPECT_EQ(cp->loot.coins, 2);
}

}  // namespace
