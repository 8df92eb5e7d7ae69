#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/sched/Scheduler.h"

namespace mf {
namespace {

// Records "what@frame" lines so tests can check both order and timing.
struct Journal {
  std::vector<std::string> lines;
  void Add(const std::string& what) { lines.push_back(what + "@" + std::to_string(Time::frameCount)); }
};

// Flags its frame's destruction: tells that a stopped coroutine was freed.
struct FrameGuard {
  bool* freed;
  ~FrameGuard() { *freed = true; }
};

struct Host : Behaviour {};

// Records Update and LateUpdate, and can start a coroutine from Update.
struct Ticker : Behaviour {
  Journal* journal = nullptr;
  std::function<void(Ticker&)> onUpdate;
  void Update() override {
    journal->Add("update");
    if (onUpdate) std::exchange(onUpdate, nullptr)(*this);
  }
  void LateUpdate() override { journal->Add("late"); }
};

Coroutine Loop(Journal* j, bool* freed) {
  FrameGuard guard{freed};
  for (;;) {
    j->Add("tick");
    co_await NextFrame();
  }
}

Coroutine WaitThenLog(Journal* j, std::string what, float seconds) {
  co_await WaitForSeconds(seconds);
  j->Add(what);
}

class SchedulerTest : public ::testing::Test {
 protected:
  // Before the engine: frames still alive at teardown write their flags then.
  Journal journal;
  std::map<std::string, bool> freed;
  Engine engine;
  GameObject* go = engine.CreateGameObject("host");
  Host* host = go->AddComponent<Host>();
  Scheduler& scheduler = engine.GetSystem<Scheduler>();

  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine.Step(dt);
  }
};

TEST_F(SchedulerTest, DeactivationStopsCoroutinesButDelayedCallsGoOn) {
  CoroutineId id = host->StartCoroutine(Loop(&journal, &freed[""]));
  EXPECT_NE(id, 0u);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"tick@0"}));  // ran at once, up to its first wait
  host->Invoke([&] { journal.Add("call"); }, 0.35f);

  Steps(2);
  go->SetActive(false);
  EXPECT_TRUE(freed[""]);
  EXPECT_FALSE(scheduler.IsRunning(id));
  Steps(3);
  go->SetActive(true);  // coming back does not bring the coroutine back
  Steps(1);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"tick@0", "tick@1", "tick@2", "call@4"}));
  EXPECT_EQ(scheduler.CoroutineCount(), 0u);
}

TEST_F(SchedulerTest, InactiveObjectRefusesCoroutinesWithAnError) {
  LogCapture log;
  go->SetActive(false);
  EXPECT_EQ(host->StartCoroutine(Loop(&journal, &freed[""])), 0u);
  EXPECT_TRUE(journal.lines.empty());
  EXPECT_TRUE(log.Contains("'host' is inactive"));

  // A parent's deactivation counts too.
  go->SetActive(true);
  GameObject* child = engine.CreateGameObject("child", go->transform());
  Host* childHost = child->AddComponent<Host>();
  bool& childFreed = freed["child"];
  childHost->StartCoroutine(Loop(&journal, &childFreed));
  go->SetActive(false);
  EXPECT_TRUE(childFreed);
}

TEST_F(SchedulerTest, DestroyEndsCoroutinesAndDelayedCalls) {
  host->StartCoroutine(Loop(&journal, &freed[""]));
  host->Invoke([&] { journal.Add("call"); }, 0.15f);
  host->InvokeRepeating([&] { journal.Add("repeat"); }, 0.15f, 0.1f);
  Destroy(go);  // removed at the end of frame 1: it still acts during that frame
  Steps(3);
  EXPECT_TRUE(freed[""]);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"tick@0", "tick@1"}));
  EXPECT_EQ(scheduler.InvokeCount(), 0u);
}

TEST_F(SchedulerTest, DestroyingTheBehaviourAloneEndsItsWorkOnly) {
  Host* other = go->AddComponent<Host>();
  bool& freedMine = freed["mine"];
  bool& freedOther = freed["other"];
  host->StartCoroutine(Loop(&journal, &freedMine));
  other->StartCoroutine(Loop(&journal, &freedOther));
  host->Invoke([&] { journal.Add("mine"); }, 0.25f);
  other->Invoke([&] { journal.Add("other"); }, 0.25f);
  Destroy(host);
  Steps(1);
  EXPECT_TRUE(freedMine);
  EXPECT_FALSE(freedOther);
  journal.lines.clear();
  Steps(2);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"tick@2", "tick@3", "other@3"}));
}

TEST_F(SchedulerTest, CancelInvokeAndStopCoroutine) {
  CoroutineId id = host->StartCoroutine(Loop(&journal, &freed[""]));
  host->InvokeRepeating([&] { journal.Add("repeat"); }, 0.1f, 0.1f);
  Steps(1);
  host->StopCoroutine(id);
  host->CancelInvoke();
  EXPECT_TRUE(freed[""]);
  Steps(2);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"tick@0", "tick@1", "repeat@1"}));

  // StopAllCoroutines stops only this behaviour's coroutines.
  Host* other = go->AddComponent<Host>();
  bool& a = freed["a"];
  bool& b = freed["b"];
  host->StartCoroutine(Loop(&journal, &a));
  other->StartCoroutine(Loop(&journal, &b));
  host->StopAllCoroutines();
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  // An id of someone else's coroutine does not stop it.
  LogCapture log;
  CoroutineId others = other->StartCoroutine(Loop(&journal, &b));
  host->StopCoroutine(others);
  EXPECT_TRUE(scheduler.IsRunning(others));
  EXPECT_TRUE(log.Contains("belongs to another behaviour"));
}

TEST_F(SchedulerTest, ZeroTimeScaleHoldsScaledWaitsOnly) {
  host->StartCoroutine(WaitThenLog(&journal, "scaled", 0.2f));
  host->Invoke([&] { journal.Add("call"); }, 0.2f);
  host->StartCoroutine([](Journal* j) -> Coroutine {
    co_await WaitForSecondsRealtime(0.2f);
    j->Add("realtime");
  }(&journal));
  host->StartCoroutine([](Journal* j) -> Coroutine {
    co_await NextFrame();
    j->Add("next");
  }(&journal));
  Time::timeScale = 0;
  Steps(5);
  Time::timeScale = 1;
  Steps(2);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"next@1", "realtime@2", "scaled@7", "call@7"}));
}

TEST_F(SchedulerTest, EqualDueTimesRunFirstInFirstOut) {
  // Registered in this order; D is due earlier; E comes a frame later with a
  // shorter delay and the same due time as A, B and C.
  host->Invoke([&] { journal.Add("A"); }, 0.3f);
  host->StartCoroutine(WaitThenLog(&journal, "B", 0.3f));
  host->Invoke([&] { journal.Add("C"); }, 0.3f);
  host->Invoke([&] { journal.Add("D"); }, 0.2f);
  Steps(1);
  host->Invoke([&] { journal.Add("E"); }, 0.2f);
  host->StartCoroutine(WaitThenLog(&journal, "F", 0.2f));
  Steps(2);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"D@2", "A@3", "B@3", "C@3", "E@3", "F@3"}));
}

TEST_F(SchedulerTest, WorkStartedWhileTheSchedulerRunsWaitsForTheNextFrame) {
  host->Invoke(
      [&] {
        journal.Add("outer");
        host->Invoke([&] { journal.Add("inner call"); }, 0);
        host->StartCoroutine(WaitThenLog(&journal, "inner wait", 0));
        host->StartCoroutine([](Journal* j) -> Coroutine {  // never suspends: done at once
          j->Add("no wait");
          co_return;
        }(&journal));
      },
      0.1f);
  Steps(2);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"outer@1", "no wait@1", "inner call@2", "inner wait@2"}));
}

TEST_F(SchedulerTest, UpdateEndOfFrameAndLateUpdateOrder) {
  auto* ticker = go->AddComponent<Ticker>();
  ticker->journal = &journal;
  Steps(1);
  journal.lines.clear();
  ticker->onUpdate = [&](Ticker& t) {
    t.StartCoroutine([](Journal* j) -> Coroutine {
      co_await WaitForEndOfFrame();
      j->Add("end");
      co_await WaitForEndOfFrame();
      j->Add("end again");
    }(&journal));
    t.Invoke([&] { journal.Add("call"); }, 0);  // due now, after Update: this frame
  };
  Steps(2);
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"update@2", "call@2", "late@2", "end@2", "update@3", "late@3", "end again@3"}));
}

Coroutine Inner(Journal* j, bool* freed, bool fail) {
  FrameGuard guard{freed};
  j->Add("inner start");
  co_await WaitForSeconds(0.1f);
  if (fail) throw std::runtime_error("inner failed");
  co_await WaitForSeconds(0.1f);
  j->Add("inner end");
}

Coroutine Outer(Journal* j, bool* innerFreed, bool fail, bool catchIt) {
  j->Add("outer start");
  if (catchIt) {
    try {
      co_await Inner(j, innerFreed, fail);
    } catch (const std::exception& e) {
      j->Add(std::string("caught ") + e.what());
    }
  } else {
    co_await Inner(j, innerFreed, fail);
  }
  j->Add("outer end");
}

TEST_F(SchedulerTest, NestedCoroutineRunsToItsEndInsideTheOuterOne) {
  host->StartCoroutine(Outer(&journal, &freed[""], false, false));
  Steps(3);
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"outer start@0", "inner start@0", "inner end@2", "outer end@2"}));
  EXPECT_TRUE(freed[""]);
}

TEST_F(SchedulerTest, ExceptionsEndTheCoroutineOrReachTheAwaitingOne) {
  LogCapture log;
  host->StartCoroutine(Outer(&journal, &freed[""], true, true));
  Steps(1);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"outer start@0", "inner start@0", "caught inner failed@1",
                                                     "outer end@1"}));
  EXPECT_FALSE(log.Contains("ended by an exception"));

  journal.lines.clear();
  CoroutineId id = host->StartCoroutine(Outer(&journal, &freed[""], true, false));
  Steps(2);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"outer start@1", "inner start@1"}));
  EXPECT_FALSE(scheduler.IsRunning(id));
  EXPECT_TRUE(log.Contains("of 'host' ended by an exception: inner failed"));
}

TEST_F(SchedulerTest, StoppingTheOuterCoroutineFreesTheNestedOne) {
  host->StartCoroutine(Outer(&journal, &freed[""], false, false));
  Steps(1);
  go->SetActive(false);
  EXPECT_TRUE(freed[""]);
  EXPECT_EQ(scheduler.CoroutineCount(), 0u);
}

TEST_F(SchedulerTest, WaitUntilIsAskedOnceAFrameUntilTrue) {
  int asked = 0;
  bool open = false;
  host->StartCoroutine([](Journal* j, int* asked, bool* open) -> Coroutine {
    co_await WaitUntil([=] {
      ++*asked;
      return *open;
    });
    j->Add("open");
  }(&journal, &asked, &open));
  Steps(3);
  EXPECT_EQ(asked, 3);
  open = true;
  Time::timeScale = 0;  // not a timed wait: pausing does not hold it
  Steps(2);
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"open@4"}));
}

TEST_F(SchedulerTest, WaitUntilThatDeactivatesOrThrowsEndsSafely) {
  LogCapture log;
  host->StartCoroutine([](GameObject* go, bool* freed) -> Coroutine {
    FrameGuard guard{freed};
    co_await WaitUntil([go] {
      go->SetActive(false);
      return true;
    });
    ADD_FAILURE() << "resumed after its object was deactivated";
  }(go, &freed[""]));
  Steps(1);
  EXPECT_TRUE(freed[""]);

  go->SetActive(true);
  CoroutineId id = host->StartCoroutine([]() -> Coroutine {
    co_await WaitUntil([]() -> bool { throw std::runtime_error("bad predicate"); });
  }());
  Steps(1);
  EXPECT_FALSE(scheduler.IsRunning(id));
  EXPECT_TRUE(log.Contains("WaitUntil threw: bad predicate"));
}

TEST_F(SchedulerTest, CoroutineThatDeactivatesItsObjectIsFreedAtItsNextWait) {
  host->StartCoroutine([](Journal* j, GameObject* go, bool* freed) -> Coroutine {
    FrameGuard guard{freed};
    co_await WaitForSeconds(0.1f);
    go->SetActive(false);
    j->Add("after deactivate");  // runs on to the next suspension, as the caller expects
    co_await WaitForSeconds(0.1f);
    j->Add("never");
  }(&journal, go, &freed[""]));
  Steps(3);
  EXPECT_TRUE(freed[""]);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"after deactivate@1"}));
}

TEST_F(SchedulerTest, InvokeRepeatingKeepsItsPeriodAndCatchesUp) {
  LogCapture log;
  host->InvokeRepeating([&] { journal.Add("r"); }, 0.2f, 0.1f);
  Steps(2);
  engine.Step(0.3f);  // a long frame runs the missed periods in order
  Steps(1);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"r@2", "r@3", "r@3", "r@3", "r@4"}));

  journal.lines.clear();
  host->CancelInvoke();
  host->InvokeRepeating([&] { journal.Add("once"); }, 0.1f, 0);
  Steps(3);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"once@5"}));
  EXPECT_TRUE(log.Contains("repeat rate must be above 0"));
}

// A repeating call that cancels itself and invokes again from its own run:
// the new call may take the freed place, the old one never comes back; calls
// a repeating call adds keep it repeating.
TEST_F(SchedulerTest, RepeatingCallCancelledFromItsOwnRunStaysCancelled) {
  int runs = 0;
  host->InvokeRepeating(
      [&] {
        journal.Add("r");
        if (++runs == 2) {
          host->CancelInvoke();
          host->Invoke([&] { journal.Add("after"); }, 0.1f);
        }
      },
      0.1f, 0.1f);
  Steps(5);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"r@1", "r@2", "after@3"}));
  EXPECT_EQ(scheduler.InvokeCount(), 0u);

  journal.lines.clear();
  int added = 0;
  host->InvokeRepeating(
      [&] {
        journal.Add("r");
        for (int i = 0; i < 8; ++i) host->Invoke([&] { ++added; }, 0);
      },
      0.1f, 0.1f);
  Steps(3);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"r@6", "r@7", "r@8"}));
  EXPECT_EQ(added, 16);  // the calls of the last run are due next frame
  EXPECT_EQ(scheduler.InvokeCount(), 9u);
}

TEST_F(SchedulerTest, ThrowingDelayedCallIsLoggedAndOthersRun) {
  LogCapture log;
  host->Invoke([] { throw std::runtime_error("boom"); }, 0.1f);
  host->Invoke([&] { journal.Add("after"); }, 0.1f);
  Steps(1);
  EXPECT_TRUE(log.Contains("Delayed call of 'host' threw: boom"));
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"after@1"}));
}

}  // namespace
}  // namespace mf
