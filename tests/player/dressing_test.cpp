#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <set>

#include "levels/LevelController.h"
#include "platform/app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "player/AssetSpawner.h"
#include "player/BoundryCreator.h"
#include "player/Dressing.h"
#include "player/FloorHints.h"
#include "player/PlayerController.h"

using namespace mf;

namespace {

constexpr float kEps = 1e-4f;

class DressingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlatformTypes();
    RegisterDressingTypes();
    engine = std::make_unique<Engine>(EngineConfig{.seed = 3});
  }
  void TearDown() override {
    engine.reset();
    LevelController::_instance = nullptr;
  }

  // An empty piece template, optionally authored at a scale.
  TemplateRef Piece(const std::string& name, Vector3 scale = Vector3(1)) {
    Template& t = templates.emplace_back();
    t.name = t.root.name = name;
    t.file = name + ".json";
    t.root.scale = scale;
    return TemplateRef{{name}, &t};
  }
  Transform* Marker(const char* name, Transform* parent, Vector3 at) {
    GameObject* m = engine->CreateGameObject(name, parent);
    m->transform()->localPosition(at);
    return m->transform();
  }
  // A creator built inactive, as content builds it, and started by its first frame.
  BoundryCreator* Boundary(Vector3 start, Vector3 end, float randomAmount, float space = 1) {
    GameObject* go = engine->CreateGameObject("Boundry");
    go->SetActive(false);
    auto* b = go->AddComponent<BoundryCreator>();
    b->boundryPrefabs = {Piece("Fence"), Piece("Rock")};
    b->startPos = Marker("Start", go->transform(), start);
    b->endPos = Marker("End", go->transform(), end);
    b->randomAmount = randomAmount;
    b->space = space;
    go->SetActive(true);
    engine->Step(0.02f);
    return b;
  }
  static std::vector<Vector3> Positions(const std::vector<Ref<GameObject>>& pool) {
    std::vector<Vector3> out;
    for (auto& p : pool) out.push_back(p->transform()->position());
    return out;
  }

  std::unique_ptr<Engine> engine;
  std::deque<Template> templates;
};

TEST_F(DressingTest, BoundaryPieceCountFollowsTheMarkerSpan) {
  struct Case {
    float startX, endX, space;
    size_t pieces;  // both rows
  } cases[] = {
      {-3, 3, 1, 12},     // six per row
      {0, 2.5f, 1, 4},    // the part short of a full space places nothing
      {0, 0.9f, 1, 0},    // shorter than one space
      {2, -2, 1, 0},      // markers the wrong way round
      {-10, 10, 4, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startX << ".." << c.endX << " space " << c.space);
    auto* b = Boundary({c.startX, 0, -5}, {c.endX, 0, 5}, 0.5f, c.space);
    EXPECT_EQ(b->pool.size(), c.pieces);
    for (auto& p : b->pool) EXPECT_EQ(p->transform()->parent(), b->transform());
  }
}

TEST_F(DressingTest, WithoutJitterPiecesStandSpaceApartOnBothMarkerLines) {
  auto* b = Boundary({-4, 0, -6}, {4, 0, 7}, 0, 2);
  std::vector<Vector3> expected;
  for (float z : {-6.f, 7.f})
    for (int i = 0; i < 4; ++i) expected.push_back({-4 + 2.f * i, 0, z});
  auto got = Positions(b->pool);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, kEps) << i;
    EXPECT_NEAR(got[i].y, 0, kEps) << i;
    EXPECT_NEAR(got[i].z, expected[i].z, kEps) << i;
  }
}

TEST_F(DressingTest, JitterPushesEachRowOutwardOnly) {
  const float space = 1.5f, amount = 0.8f;
  auto* b = Boundary({0, 0, -10}, {30, 0, 10}, amount, space);
  ASSERT_EQ(b->pool.size(), 40u);
  std::set<std::string> kinds;
  for (size_t k = 0; k < b->pool.size(); ++k) {
    Vector3 p = b->pool[k]->transform()->position();
    bool front = k < 20;
    int i = static_cast<int>(front ? k : k - 20);
    EXPECT_LE(std::abs(p.x - space * i), amount * space + kEps) << k;
    if (front) {
      EXPECT_LE(p.z, -10 + kEps);
      EXPECT_GE(p.z, -10 - amount * space - kEps);
    } else {
      EXPECT_GE(p.z, 10 - kEps);
      EXPECT_LE(p.z, 10 + amount * space + kEps);
    }
    kinds.insert(b->pool[k]->name);
  }
  EXPECT_EQ(kinds.size(), 2u) << "pieces are drawn from every template";
}

TEST_F(DressingTest, RebuildRemovesEveryOldPieceAndKeyBRebuilds) {
  auto* b = Boundary({0, 0, -2}, {5, 0, 2}, 1);
  auto first = b->pool;
  auto firstPositions = Positions(first);
  b->CreateBoundry();
  engine->Step(0.02f);
  for (auto& old : first) EXPECT_FALSE(old) << "an old piece survived the rebuild";
  EXPECT_EQ(b->pool.size(), 10u);
  EXPECT_EQ(b->transform()->childCount(), 2 + 10) << "two markers and one set of pieces";

  auto second = b->pool;
  auto& input = engine->GetSystem<InputSystem>();
  input.Enqueue({InputEvent::Type::KeyDown, KeyCode::B});
  engine->Step(0.02f);
  input.Enqueue({InputEvent::Type::KeyUp, KeyCode::B});
  engine->Step(0.02f);
  for (auto& old : second) EXPECT_FALSE(old);
  ASSERT_EQ(b->pool.size(), 10u);
  EXPECT_NE(Positions(b->pool), firstPositions) << "new random values";
  EXPECT_EQ(b->transform()->childCount(), 2 + 10);
}

TEST_F(DressingTest, BoundaryWithoutPiecesOrAStepPlacesNothingAndSaysSo) {
  LogCapture log;
  auto* b = Boundary({0, 0, 0}, {5, 0, 0}, 0, 0);
  EXPECT_TRUE(b->pool.empty());
  EXPECT_TRUE(log.Contains("space 0 is not positive"));
  b->space = 1;
  b->boundryPrefabs.clear();
  b->CreateBoundry();
  EXPECT_TRUE(b->pool.empty());
  EXPECT_TRUE(log.Contains("no boundryPrefabs"));
}

class FoliageTest : public DressingTest {
 protected:
  AssetSpawner* Spawner(std::vector<TemplateRef> plain, std::vector<TemplateRef> scaled, int count,
                        const std::function<void(AssetSpawner&, Transform& area)>& setUp = {}) {
    GameObject* go = engine->CreateGameObject("Foliage");
    go->SetActive(false);
    auto* s = go->AddComponent<AssetSpawner>();
    s->fooliagePrefabs = std::move(plain);
    s->scaledFooliagePrefabs = std::move(scaled);
    s->count = count;
    GameObject* area = engine->CreateGameObject("Area");
    area->transform()->position({100, 0, 0});  // the corners are read in the world
    s->startPos = Marker("A", area->transform(), {8, 3, -4});
    s->endPos = Marker("B", area->transform(), {-2, 0, 6});
    if (setUp) setUp(*s, *area->transform());
    go->SetActive(true);
    engine->Step(0.02f);
    return s;
  }
};

TEST_F(FoliageTest, ScattersOverTheRectangleTurnedAboutYAndScaledOnlyFromTheScaledList) {
  auto* s = Spawner({Piece("Bush", {2, 2, 2})}, {Piece("Grass"), Piece("Flower")}, 300);
  ASSERT_EQ(s->pool.size(), 300u);
  int plain = 0;
  for (auto& p : s->pool) {
    Transform* t = p->transform();
    EXPECT_EQ(t->parent(), s->transform());
    Vector3 at = t->position();
    EXPECT_GE(at.x, 98 - kEps);
    EXPECT_LE(at.x, 108 + kEps);
    EXPECT_GE(at.z, -4 - kEps);
    EXPECT_LE(at.z, 6 + kEps);
    EXPECT_NEAR(at.y, 0, kEps);
    Vector3 e = t->localEulerAngles();
    EXPECT_NEAR(std::abs(math::DeltaAngle(e.x, 0)) + std::abs(math::DeltaAngle(e.z, 0)), 0, 1e-2f);
    EXPECT_NEAR(e.y, std::round(e.y), 1e-2f) << "whole degrees";
    if (p->name == "Bush") {
      ++plain;
      EXPECT_EQ(t->localScale(), Vector3(2)) << "plain foliage keeps its own size";
    } else {
      Vector3 sc = t->localScale();
      EXPECT_EQ(sc.x, sc.y);
      EXPECT_EQ(sc.x, sc.z);
      EXPECT_GE(sc.x, 0.4f - kEps);
      EXPECT_LE(sc.x, 0.8f + kEps);
    }
  }
  // One plain template in three: about a hundred.
  EXPECT_GT(plain, 60);
  EXPECT_LT(plain, 140);
}

TEST_F(FoliageTest, EmptyListsPlaceNothingAndOneEmptyListIsNeverDrawnFrom) {
  LogCapture log;
  EXPECT_TRUE(Spawner({}, {}, 30)->pool.empty());
  EXPECT_TRUE(log.Lines().empty()) << log.Text();
  EXPECT_EQ(Spawner({Piece("Bush")}, {}, 20)->pool.size(), 20u);
  EXPECT_EQ(Spawner({}, {Piece("Grass")}, 20)->pool.size(), 20u);
}

// Pieces keep their distance on the ground from each object kept clear and
// from its children (a station group's stations), wherever they stand in y.
TEST_F(FoliageTest, PiecesKeepClearOfTheListedObjectsAndTheirChildren) {
  std::vector<Vector3> spots;
  auto* s = Spawner({Piece("Bush")}, {Piece("Grass")}, 300, [&](AssetSpawner& sp, Transform& area) {
    Transform* start = Marker("Start", &area, {3, 0, 1});
    Transform* stations = Marker("Stations", &area, {0, 5, 0});  // a group: its own spot is clear too
    Transform* pad = Marker("Pad", stations, {6, -5, -2});
    sp.keepClear = {Ref<Transform>(start), Ref<Transform>(stations), Ref<Transform>()};  // a missing one is skipped
    sp.clearRadius = 1.5f;
    spots = {start->position(), stations->position(), pad->position()};
  });
  EXPECT_EQ(s->pool.size(), 300u);  // a spot a fifth of the area: a clear one is always found
  int near = 0;
  for (auto& p : s->pool)
    for (const Vector3& c : spots) {
      const Vector3 at = p->transform()->position();
      const float d = std::hypot(at.x - c.x, at.z - c.z);
      EXPECT_GE(d, 1.5f - kEps);
      near += d < 2.5f;
    }
  EXPECT_GT(near, 0) << "pieces still come close";
}

class FloorHintsTest : public DressingTest {
 protected:
  void SetUp() override {
    DressingTest::SetUp();
    // The level flow's reference to the character, without starting the flow.
    GameObject* flow = engine->CreateGameObject("LevelController");
    flow->SetActive(false);
    LevelController::_instance = flow->AddComponent<LevelController>();
    GameObject* player = engine->CreateGameObject("Player");
    player->SetActive(false);
    LevelController::_instance->currentPlayer = player->AddComponent<PlayerController>();
    playerAt = player->transform();

    GameObject* go = engine->CreateGameObject("Hint");
    go->transform()->position({5, 0, 5});
    hint = go->AddComponent<FloorHints>();
    GameObject* holder = engine->CreateGameObject("Holder", go->transform());
    holder->SetActive(false);
    img = engine->CreateGameObject("Arrow", holder->transform())->AddComponent<SpriteRenderer>();
    img->color({1, 0.5f, 0, 1});
    txt = engine->CreateGameObject("Label", holder->transform())->AddComponent<TextMesh>();
    hint->holder = holder;
    hint->imgs = {img};
    hint->txts = {txt};
  }
  void Walk(float distanceFromHint) { playerAt->position({5 + distanceFromHint, 0, 5}); }
  void Frame() { engine->Step(0.05f); }

  Transform* playerAt = nullptr;
  FloorHints* hint = nullptr;
  SpriteRenderer* img = nullptr;
  TextMesh* txt = nullptr;
};

TEST_F(FloorHintsTest, ShowsWithinTenHoldsUntilTwoThenFadesAndStaysFaded) {
  Walk(10.5f);
  Frame();
  EXPECT_FALSE(hint->holder->activeSelf());
  Walk(9.9f);
  Frame();
  EXPECT_TRUE(hint->holder->activeSelf());
  Walk(2.1f);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(img->color().a, 1);
  EXPECT_EQ(txt->color().a, 1);

  Walk(1.9f);
  Frame();
  EXPECT_TRUE(hint->isDone());
  EXPECT_EQ(img->color().a, 1) << "the frame that marks it done does not fade";
  // Then alpha * (1 - 2 * dt) a frame, the colour kept, whether or not the character stays.
  Walk(30);
  for (int i = 1; i <= 10; ++i) {
    Frame();
    ASSERT_NEAR(img->color().a, std::pow(0.9f, float(i)), 1e-4f) << "frame " << i;
    ASSERT_NEAR(txt->color().a, std::pow(0.9f, float(i)), 1e-4f) << "frame " << i;
  }
  EXPECT_EQ(img->color().r, 1);
  EXPECT_EQ(img->color().g, 0.5f);
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_LT(img->color().a, 0.01f);
  EXPECT_TRUE(hint->holder->activeSelf());
  EXPECT_TRUE(img->gameObject()->activeSelf());
  EXPECT_TRUE(txt->gameObject()->activeSelf());
}

TEST_F(FloorHintsTest, WaitsWhileThereIsNoCharacter) {
  LevelController::_instance->currentPlayer = {};
  Frame();
  LevelController::_instance = nullptr;
  Frame();
  EXPECT_FALSE(hint->holder->activeSelf());
  EXPECT_FALSE(hint->isDone());
}

}  // namespace
