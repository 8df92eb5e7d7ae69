#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/ObjectMemory.h"
#include "platform/core/Reflection.h"
#include "platform/core/SpareBuffers.h"

// Heap allocations of this binary, counted while a test asks for it.
namespace {
std::atomic<bool> gCount{false};
std::atomic<int> gAllocs{0};
void* Counted(std::size_t n) {
  if (gCount.load(std::memory_order_relaxed)) gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Counted(n); }
void* operator new[](std::size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace mf;

namespace {

class Guard : public Behaviour {
 public:
  float speed = 1;
  Ref<Transform> eye;
  Ref<Guard> self;
  std::vector<Ref<Transform>> limbs;
  std::vector<int> path;
  TemplateRef drop;
  int updates = 0;
  void Update() override { ++updates; }
};

// Builds a replacement in its OnDestroy: during the sweep, while the
// behaviours deleted before it still sit in the engine's lists.
class Heir : public Behaviour {
 public:
  Guard** made = nullptr;
  void OnDestroy() override { *made = gameObject()->engine().CreateGameObject("heir")->AddComponent<Guard>(); }
};

void Register() {
  TypeRegistry::Instance()
      .Component<Guard>("Guard")
      .Field("speed", &Guard::speed)
      .Field("eye", &Guard::eye)
      .Field("self", &Guard::self)
      .Field("limbs", &Guard::limbs)
      .Field("path", &Guard::path)
      .Field("drop", &Guard::drop);
}

// Root (Guard) / Body / {Head / Eye, Arm}: lists, references and nesting.
Template GuardTemplate() {
  Template t;
  t.name = "guard";
  t.root.name = "Guard";
  ComponentDesc c;
  c.type = TypeRegistry::Instance().Find("Guard");
  c.fields = {{"speed", 2.5},     {"eye", "@Body/Head/Eye"},        {"self", "@"},
              {"path", {4, 5, 6}}, {"limbs", {"@Body/Arm", "@Body"}}, {"drop", "template:coin"}};
  c.jsonPath = "/components/0";
  t.root.components.push_back(c);
  TemplateNode body, head, eye, arm;
  body.name = "Body";
  head.name = "Head";
  eye.name = "Eye";
  arm.name = "Arm";
  head.children.push_back(eye);
  body.children.push_back(head);
  body.children.push_back(arm);
  t.root.children.push_back(body);
  return t;
}

class ObjectMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Register();
    Assets::SetTemplateLookup([this](std::string_view n) { return n == "coin" ? &coin_ : nullptr; });
  }
  void TearDown() override { Assets::SetTemplateLookup(nullptr); }
  Template coin_;
  Engine engine;
};

TEST(ObjectMemory, BlocksAreReusedLastInFirstOutWithinTheirSizeClass) {
  if (!ObjectMemory::Pooled()) GTEST_SKIP() << "objects go to the heap in this build";
  struct Case {
    size_t first, second;
    bool sameBlock;
  };
  const Case cases[] = {
      {200, 200, true},   // the same size
      {200, 193, true},   // the same 16-byte class
      {200, 216, false},  // the next class
      {ObjectMemory::kMaxBlock + 8, ObjectMemory::kMaxBlock + 8, false},  // heap, not pooled: no promise
  };
  for (const Case& c : cases) {
    void* a = ObjectMemory::Allocate(c.first);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    ObjectMemory::Free(a, c.first);
    void* b = ObjectMemory::Allocate(c.second);
    if (c.sameBlock) {
      EXPECT_EQ(a, b) << c.first << " then " << c.second;
    } else if (c.second <= ObjectMemory::kMaxBlock) {
      EXPECT_NE(a, b) << c.first << " then " << c.second;
    }
    ObjectMemory::Free(b, c.second);
  }
}

// Room made as a level loads must serve a later, higher peak without a chunk
// or a buffer from the heap, and must not be made again while it is there.
TEST(ObjectMemory, RoomKeptAheadServesANewPeakWithoutTheHeap) {
  if (!ObjectMemory::Pooled()) GTEST_SKIP() << "objects go to the heap in this build";
  constexpr size_t kBytes = 3504;  // a class no other test uses
  constexpr size_t kLive = 40;
  std::vector<void*> live;
  for (size_t i = 0; i < kLive; ++i) live.push_back(ObjectMemory::Allocate(kBytes));
  while (ObjectMemory::FreeBlocks(kBytes) > 0) live.push_back(ObjectMemory::Allocate(kBytes));  // none spare

  ObjectMemory::KeepRoom(25);
  const size_t room = ObjectMemory::FreeBlocks(kBytes);
  EXPECT_GE(room, (live.size() + 3) / 4);
  const uint64_t chunks = ObjectMemory::ChunkCount();
  ObjectMemory::KeepRoom(25);  // room enough: nothing taken
  EXPECT_EQ(ObjectMemory::ChunkCount(), chunks);

  // The new peak: blocks of their own, usable, from the room.
  std::vector<void*> more;
  for (size_t i = 0; i < room; ++i) {
    void* p = ObjectMemory::Allocate(kBytes);
    std::memset(p, int(i), kBytes);
    more.push_back(p);
  }
  EXPECT_EQ(ObjectMemory::ChunkCount(), chunks);
  std::vector<void*> all = live;
  all.insert(all.end(), more.begin(), more.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a block handed out twice";
  for (void* p : all) ObjectMemory::Free(p, kBytes);

  // Lists: buffers kept for a quarter more of those handed out.
  SpareBuffers<int> spare;
  std::vector<std::vector<int>> lists(64);
  for (auto& l : lists) spare.Take(l, 3);
  SpareBuffersKeepRoom(25);
  EXPECT_GE(spare.Kept(3), 16u);
  std::vector<std::vector<int>> peak(16);
  gAllocs = 0;
  gCount = true;
  for (auto& l : peak) spare.Take(l, 3);
  gCount = false;
  EXPECT_EQ(gAllocs, 0);
  for (auto& l : peak) EXPECT_GE(l.capacity(), 3u);
}

TEST_F(ObjectMemoryTest, ADeletedObjectsMemoryServesTheNextWhileItsHandlesStayNull) {
  GameObject* a = engine.CreateGameObject("a");
  Guard* ga = a->AddComponent<Guard>();
  const Ref<GameObject> ra = a;
  const Ref<Guard> rga = ga;
  const uint64_t idA = a->InstanceId();
  const void* memA = a;
  const void* memGuard = ga;
  engine.DestroyImmediate(a);

  GameObject* b = engine.CreateGameObject("b");
  Guard* gb = b->AddComponent<Guard>();
  if (ObjectMemory::Pooled()) {
    EXPECT_EQ(static_cast<const void*>(b), memA);
    EXPECT_EQ(static_cast<const void*>(gb), memGuard);
  }
  // Same memory (and slot), new generation: the old handles name nothing.
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rga);
  EXPECT_EQ(ra.Get(), nullptr);
  EXPECT_NE(b->InstanceId(), idA);
  EXPECT_EQ(Ref<GameObject>(b).Get(), b);
  EXPECT_EQ(Ref<Guard>(gb).Get(), gb);
  EXPECT_EQ(gb->speed, 1);
  EXPECT_TRUE(gb->limbs.empty());
}

TEST_F(ObjectMemoryTest, ABehaviourBuiltInADeletedOnesMemoryDuringTheSweepUpdatesOncePerFrame) {
  GameObject* first = engine.CreateGameObject("first");
  first->AddComponent<Guard>();
  GameObject* second = engine.CreateGameObject("second");
  Guard* heir = nullptr;
  second->AddComponent<Heir>()->made = &heir;
  engine.Step(0.016f);  // both started and in the update list
  engine.Destroy(first);
  engine.Destroy(second);
  engine.Step(0.016f);  // the sweep deletes first, then second's OnDestroy builds the heir
  ASSERT_NE(heir, nullptr);
  const Ref<Guard> alive = heir;
  for (int i = 0; i < 3; ++i) engine.Step(0.016f);
  ASSERT_TRUE(alive);
  EXPECT_EQ(heir->updates, 3) << "one Update per frame from the frame after the sweep";
}

TEST_F(ObjectMemoryTest, RespawningATemplateReadsItAsFreshAndTakesNothingFromTheHeap) {
  const Template t = GuardTemplate();
  // Two rounds fill the object memory and the kept lists and buffers.
  for (int round = 0; round < 2; ++round) {
    engine.Destroy(Instantiate(t));
    engine.FlushDestroyed();
  }
  GameObject* before = Instantiate(t);
  const Ref<GameObject> stale = before;
  const Ref<Transform> staleEye = before->GetComponent<Guard>()->eye;
  engine.Destroy(before);
  engine.FlushDestroyed();

  gAllocs = 0;
  gCount = true;
  GameObject* go = Instantiate(t);
  gCount = false;
  const int spawnAllocs = gAllocs;

  ASSERT_NE(go, nullptr);
  auto* g = go->GetComponent<Guard>();
  EXPECT_FALSE(stale);
  EXPECT_FALSE(staleEye);
  EXPECT_FLOAT_EQ(g->speed, 2.5f);
  EXPECT_EQ(g->eye.Get(), go->transform()->Find("Body/Head/Eye"));
  EXPECT_EQ(g->self.Get(), g);
  ASSERT_EQ(g->limbs.size(), 2u);
  EXPECT_EQ(g->limbs[0].Get(), go->transform()->Find("Body/Arm"));
  EXPECT_EQ(g->limbs[1].Get(), go->transform()->Find("Body"));
  EXPECT_EQ(g->path, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(g->drop.get(), &coin_);
  EXPECT_EQ(go->transform()->childCount(), 1);
  EXPECT_EQ(go->transform()->Find("Body")->childCount(), 2);

  gAllocs = 0;
  gCount = true;
  engine.Destroy(go);
  engine.FlushDestroyed();
  gCount = false;
  const int deleteAllocs = gAllocs;
  if (!ObjectMemory::Pooled()) GTEST_SKIP() << "objects go to the heap in this build";
  EXPECT_EQ(spawnAllocs, 0);
  EXPECT_EQ(deleteAllocs, 0);
}

}  // namespace
