#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

using namespace mf;

namespace {

enum class Mood { calm = 0, angry = 1 };

struct Stats {
  int hp = 10;
  float armour = 0;
};

class Walker : public Behaviour {
 public:
  float speed = 1;
  int lives = 3;
  bool brave = false;
  std::string title;
  Vector3 offset{0, 0, 0};
  Color tint;
  Mood mood = Mood::calm;
  Stats stats;
  std::vector<int> path;
  Ref<Transform> eye;
  Ref<Walker> buddy;
  TemplateRef spawn;
  MaterialRef skin;
};

void Register() {
  EnumRegistry::Register<Mood>({{"calm", Mood::calm}, {"angry", Mood::angry}});
  auto& r = TypeRegistry::Instance();
  r.Struct<Stats>("Stats").Field("hp", &Stats::hp).Field("armour", &Stats::armour);
  r.Component<Walker>("Walker")
      .Field("speed", &Walker::speed)
      .Field("lives", &Walker::lives)
      .Field("brave", &Walker::brave)
      .Field("title", &Walker::title)
      .Field("offset", &Walker::offset)
      .Field("tint", &Walker::tint)
      .Field("mood", &Walker::mood)
      .Field("stats", &Walker::stats)
      .Field("path", &Walker::path)
      .Field("eye", &Walker::eye)
      .Field("buddy", &Walker::buddy)
      .Field("spawn", &Walker::spawn)
      .Field("skin", &Walker::skin);
}

Template Make(nlohmann::json fields) {
  Template t;
  t.name = "walker";
  t.file = "walker.json";
  t.root.name = "Walker";
  t.root.jsonPath = "";
  ComponentDesc c;
  c.type = TypeRegistry::Instance().Find("Walker");
  c.fields = std::move(fields);
  c.jsonPath = "/components/0";
  t.root.components.push_back(c);
  TemplateNode head;
  head.name = "Head";
  TemplateNode eye;
  eye.name = "Eye";
  head.children.push_back(eye);
  t.root.children.push_back(head);
  return t;
}

class InstantiateTest : public ::testing::Test {
 protected:
  void SetUp() override { Register(); }
  Engine engine;
};

TEST_F(InstantiateTest, AuthoredFieldsAreReadAndInTreeReferencesBound) {
  Template other;
  other.name = "coin";
  Assets::SetTemplateLookup([&](std::string_view n) { return n == "coin" ? &other : nullptr; });
  Template t = Make({{"speed", 2.5}, {"lives", 7}, {"brave", true}, {"title", "Bob"}, {"offset", {1, 2, 3}},
                     {"tint", "#FF000080"}, {"mood", "angry"}, {"stats", {{"hp", 40}}}, {"path", {3, 1, 2}},
                     {"eye", "@Head/Eye"}, {"buddy", "@"}, {"spawn", "template:coin"}, {"skin", "material:Zombie"}});
  GameObject* go = Instantiate(t, Vector3{5, 0, 0}, math::Euler({0, 90, 0}));
  ASSERT_NE(go, nullptr);
  auto* w = go->GetComponent<Walker>();
  EXPECT_FLOAT_EQ(w->speed, 2.5f);
  EXPECT_EQ(w->lives, 7);
  EXPECT_TRUE(w->brave);
  EXPECT_EQ(w->title, "Bob");
  EXPECT_EQ(w->offset, Vector3(1, 2, 3));
  EXPECT_FLOAT_EQ(w->tint.r, 1);
  EXPECT_NEAR(w->tint.a, 128 / 255.f, 1e-6);
  EXPECT_EQ(w->mood, Mood::angry);
  EXPECT_EQ(w->stats.hp, 40);
  EXPECT_EQ(w->path, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(w->eye.Get(), go->transform()->Find("Head/Eye"));
  EXPECT_EQ(w->buddy.Get(), w);
  EXPECT_EQ(w->spawn.get(), &other);
  EXPECT_EQ(w->skin.name, "Zombie");
  EXPECT_NEAR(go->transform()->position().x, 5, 1e-5);
  Assets::SetTemplateLookup(nullptr);
}

TEST_F(InstantiateTest, ContentErrorsNameFileJsonPathAndReason) {
  struct Case {
    nlohmann::json fields;
    std::string expect;
  };
  const Case cases[] = {
      {{{"speed", "fast"}}, "walker.json: /components/0/speed: expected float, found string"},
      {{{"sped", 1}}, "walker.json: /components/0/sped: unknown field \"sped\" of Walker"},
      {{{"eye", "@Head/Nose"}}, "walker.json: /components/0/eye: unresolved reference \"@Head/Nose\""},
      {{{"buddy", "@Head"}}, "/components/0/buddy: unresolved reference \"@Head\": the object has no Walker"},
      {{{"mood", "sad"}}, "/components/0/mood: unknown enum value \"sad\" (one of: calm, angry)"},
      {{{"path", {1, "x"}}}, "/components/0/path/1: expected int, found string"},
      {{{"stats", {{"hq", 1}}}}, "/components/0/stats/hq: unknown field \"hq\" of Stats"},
      {{{"spawn", "template:nothing"}}, "/components/0/spawn: unresolved reference: no template named \"nothing\""},
      {{{"tint", "#GG0000"}}, "/components/0/tint: bad colour"},
  };
  for (auto& c : cases) {
    LogCapture log;
    size_t before = engine.ObjectCount();
    Template t = Make(c.fields);
    EXPECT_EQ(Instantiate(t), nullptr);
    EXPECT_TRUE(log.Contains(c.expect)) << "wanted: " << c.expect << "\ngot: " << log.Text();
    EXPECT_EQ(engine.ObjectCount(), before) << "a failed build leaves nothing behind";
  }
}

TEST_F(InstantiateTest, CloneCopiesFieldsAndPointsInnerReferencesIntoTheCopy) {
  Template t = Make({{"speed", 4}, {"eye", "@Head/Eye"}, {"buddy", "@"}});
  GameObject* original = Instantiate(t);
  GameObject* outsider = engine.CreateGameObject("Outsider");
  auto* ow = original->GetComponent<Walker>();
  ow->path = {9, 9};
  original->transform()->GetChild(0)->gameObject()->SetActive(false);

  GameObject* copy = Instantiate(*original, Vector3{0, 0, 3}, Quaternion(1, 0, 0, 0));
  auto* cw = copy->GetComponent<Walker>();
  ASSERT_NE(cw, nullptr);
  EXPECT_NE(cw, ow);
  EXPECT_FLOAT_EQ(cw->speed, 4);
  EXPECT_EQ(cw->path, (std::vector<int>{9, 9}));
  EXPECT_EQ(cw->eye.Get(), copy->transform()->Find("Head/Eye"));
  EXPECT_EQ(cw->buddy.Get(), cw);
  EXPECT_FALSE(copy->transform()->GetChild(0)->gameObject()->activeSelf());
  // References outside the copied tree keep pointing where they did.
  ow->eye = outsider->transform();
  GameObject* copy2 = Instantiate(*original);
  EXPECT_EQ(copy2->GetComponent<Walker>()->eye.Get(), outsider->transform());
}

}  // namespace
