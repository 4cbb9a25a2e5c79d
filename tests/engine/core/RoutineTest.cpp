/*
 * Checks when routines run, what they wait for and what ends them. A component starts a routine,
 * which runs at once to its first wait and is then resumed by the stepped frames. Small coroutines
 * mark their steps with the frame number, and a shared token passed by value shows through its use
 * count whether a routine's frame has been destroyed. Stopping a routine, deactivating or
 * destroying its host, and an exception must each end just the routines concerned.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "support/SteppedWorld.h"

using namespace engine;
using engine::testing::SteppedWorld;

namespace {

struct Host : Component {};

// Records which frame each step of a routine ran on.
struct Trace {
    std::vector<std::pair<int, std::int64_t>> marks;
    // The frame count is 0 until the first frame has run, so a mark of 0 means the step ran inside
    // startRoutine.
    void mark(World& w, int step) { marks.emplace_back(step, w.time().frameCount); }
};

Routine waitSeconds(World* w, Trace* t, double s) {
    t->mark(*w, 0);
    co_await WaitForSeconds{s};
    t->mark(*w, 1);
}

// Runs until something stops it. Its parameter keeps one reference to the token for as long as the
// coroutine frame exists, so a use count back at 1 proves that the frame is gone.
Routine holdToken(std::shared_ptr<int> token, Trace* t, World* w) {
    (void)token;
    for (;;) {
        co_await NextFrame{};
        t->mark(*w, 1);
    }
}

// Steps 10 and 11 belong to the child and 0 and 1 to the parent, so a single trace shows how the
// two interleave.
Routine child(World* w, Trace* t) {
    t->mark(*w, 10);
    co_await NextFrame{};
    t->mark(*w, 11);
}

Routine parent(World* w, Trace* t) {
    t->mark(*w, 0);
    co_await child(w, t);
    t->mark(*w, 1);
}

// The exception comes after a wait, so it is raised while a frame is being stepped and not inside
// startRoutine.
Routine throwing(Trace* t, World* w) {
    t->mark(*w, 0);
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

class RoutineTest : public ::testing::Test {
  protected:
    // Each frame lasts 0.1 seconds. The order of these members matters: the object needs the
    // world, and the host needs the object.
    SteppedWorld sw{0.1};
    Object* obj = sw->createObject("host");
    Host* host = obj->addComponent<Host>();
    Trace trace;
};

}  // namespace

TEST_F(RoutineTest, StartRunsAtOnceToTheFirstWait) {
    auto h = host->startRoutine(waitSeconds(&sw.world(), &trace, 1.0));
    ASSERT_EQ(trace.marks.size(), 1u);
    EXPECT_EQ(trace.marks[0].second, 0);  // before any frame
    EXPECT_TRUE(h.running());
}

TEST_F(RoutineTest, WaitSecondsResumesOnFirstFrameReachingIt) {
    // Frame time 0.1: a wait of 0.3 started before frame 1 has elapsed 0.3 at frame 3.
    struct Case {
        double seconds;
        std::int64_t frame;
    };
    // A wait ends on the first frame whose time reaches it: 0.25 is not met by 0.2 at frame 2, so
    // it ends at frame 3, and 0.31 just misses frame 3. Even a wait of 0 gives up control until
    // frame 1.
    for (Case c : {Case{0.3, 3}, Case{0.25, 3}, Case{0.31, 4}, Case{0.0, 1}, Case{0.1, 1}}) {
        SteppedWorld w{0.1};
        Trace t;
        auto* h = w->createObject("h")->addComponent<Host>();
        h->startRoutine(waitSeconds(&w.world(), &t, c.seconds));
        w.frames(6);
        ASSERT_EQ(t.marks.size(), 2u) << c.seconds;
        EXPECT_EQ(t.marks[1].second, c.frame) << "wait of " << c.seconds;
    }
}

TEST_F(RoutineTest, WaitStartedMidFrameCountsFromThatFramesTime) {
    sw.frames(2);  // time 0.2
    host->startRoutine(waitSeconds(&sw.world(), &trace, 0.2));
    sw.frames(3);
    ASSERT_EQ(trace.marks.size(), 2u);
    // The wait begins at time 0.2 and is due at 0.4, which is frame 4; counted from time zero it
    // would have ended already at frame 2.
    EXPECT_EQ(trace.marks[1].second, 4);
}

TEST_F(RoutineTest, DeactivatingTheHostEndsItsRoutinesAndReleasesLocals) {
    auto token = std::make_shared<int>(7);
    auto h = host->startRoutine(holdToken(token, &trace, &sw.world()));
    // One reference is the test's, the other the routine's parameter.
    EXPECT_EQ(token.use_count(), 2);
    sw.frames(2);
    EXPECT_EQ(trace.marks.size(), 2u);
    obj->setActive(false);
    // Ending happens inside setActive: the handle and the use count show it with no frame in
    // between.
    EXPECT_FALSE(h.running());
    EXPECT_EQ(token.use_count(), 1);
    obj->setActive(true);  // reactivation does not bring it back
    sw.frames(3);
    EXPECT_EQ(trace.marks.size(), 2u);
}

TEST_F(RoutineTest, DeactivatingAParentOrDestroyingEndsRoutinesToo) {
    Object* top = sw->createObject("top");
    obj->setParent(top);
    auto token = std::make_shared<int>(1);
    auto h = host->startRoutine(holdToken(token, &trace, &sw.world()));
    // The host's own object stays switched on; losing an active ancestor is enough to end the
    // routine.
    top->setActive(false);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(token.use_count(), 1);

    top->setActive(true);
    auto h2 = host->startRoutine(holdToken(token, &trace, &sw.world()));
    EXPECT_TRUE(h2.running());
    top->destroy();
    EXPECT_FALSE(h2.running());
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(RoutineTest, StartingOnAnInactiveHostDoesNothing) {
    log::LogCapture logs;
    obj->setActive(false);
    auto token = std::make_shared<int>(1);
    auto h = host->startRoutine(holdToken(token, &trace, &sw.world()));
    // The refused coroutine is discarded together with its arguments, so the token is back to one
    // owner. The handle returned can still be asked and says it is not running.
    EXPECT_FALSE(h.running());
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_TRUE(logs.contains(log::Level::Warning, "inactive"));
}

TEST_F(RoutineTest, AwaitingAChildRunsItAtOnceAndResumesInTheFrameItEnds) {
    host->startRoutine(parent(&sw.world(), &trace));
    // parent step 0 and child step 10 both ran before any frame.
    ASSERT_EQ(trace.marks.size(), 2u);
    EXPECT_EQ(trace.marks[1], std::make_pair(10, std::int64_t{0}));
    sw.frame();
    // One frame finishes the child and carries the parent on to its next step, so nesting routines
    // costs no additional frame.
    ASSERT_EQ(trace.marks.size(), 4u);
    EXPECT_EQ(trace.marks[2], std::make_pair(11, std::int64_t{1}));
    EXPECT_EQ(trace.marks[3], std::make_pair(1, std::int64_t{1}));
}

TEST_F(RoutineTest, WaitingForAnotherRoutineEndsWhenItIsStopped) {
    auto token = std::make_shared<int>(1);
    auto other = host->startRoutine(holdToken(token, &trace, &sw.world()));
    bool resumed = false;
    struct Waiter {
        // A static function with parameters is used because parameters are copied into the
        // coroutine's frame. Captures of a lambda would stay in the lambda object, which can be
        // gone by the time the routine resumes.
        static Routine run(RoutineHandle h, bool* flag) {
            co_await h;
            *flag = true;
        }
    };
    host->startRoutine(Waiter::run(other, &resumed));
    sw.frame();
    EXPECT_FALSE(resumed);
    // The other routine would run forever, so the wait can end only by this stop. The waiter
    // resumes inside the call, before another frame.
    other.stop();
    EXPECT_TRUE(resumed);
}

TEST_F(RoutineTest, WaitUntilGoesOnAtOnceOrPollsEachFrame) {
    bool flag = true;
    int steps = 0;
    struct R {
        static Routine run(bool* f, int* s) {
            // The condition already holds, so the routine passes straight through and has counted
            // one step when startRoutine returns. The second wait finds the flag false and is
            // polled on frames.
            co_await WaitUntil{[f] { return *f; }};
            ++*s;
            *f = false;
            co_await WaitUntil{[f] { return *f; }};
            ++*s;
        }
    };
    host->startRoutine(R::run(&flag, &steps));
    EXPECT_EQ(steps, 1);
    sw.frames(3);
    EXPECT_EQ(steps, 1);
    flag = true;
    sw.frame();
    EXPECT_EQ(steps, 2);
}

TEST_F(RoutineTest, StopOneOrAllOfAComponent) {
    auto a = std::make_shared<int>(1);
    auto ha = host->startRoutine(holdToken(a, &trace, &sw.world()));
    auto hb = host->startRoutine(holdToken(a, &trace, &sw.world()));
    // Both routines belong to the same component and share the token; stopping by handle must pick
    // out just one.
    host->stopRoutine(ha);
    EXPECT_FALSE(ha.running());
    EXPECT_TRUE(hb.running());
    host->stopAllRoutines();
    EXPECT_FALSE(hb.running());
    EXPECT_EQ(a.use_count(), 1);
}

TEST_F(RoutineTest, ARoutineDestroyingItsOwnHostEndsCleanly) {
    struct R {
        static Routine run(Object* o, int* after) {
            co_await NextFrame{};
            // The routine is running while its host goes away, so its frame cannot be destroyed on
            // the spot. It carries on to the next wait, and the second increment is not reached.
            o->destroy();
            ++*after;  // runs to the next wait, then ends
            co_await NextFrame{};
            ++*after;
        }
    };
    int after = 0;
    host->startRoutine(R::run(obj, &after));
    sw.frames(3);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(sw->routines().runningCount(), 0u);
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
    log::LogCapture logs;
    auto token = std::make_shared<int>(1);
    auto h1 = host->startRoutine(throwing(&trace, &sw.world()));
    auto h2 = host->startRoutine(holdToken(token, &trace, &sw.world()));
    sw.frames(2);
    // The exception is caught and logged without reaching the frame loop, so the neighbour on the
    // same host keeps running.
    EXPECT_FALSE(h1.running());
    EXPECT_TRUE(h2.running());
    EXPECT_TRUE(logs.contains(log::Level::Error, "boom"));
}

TEST_F(RoutineTest, UnscaledWaitsUseTheUnscaledClock) {
    int done = 0;
    struct R {
        static Routine run(int* d) {
            co_await WaitForSecondsUnscaled{0.5};
            ++*d;
        }
    };
    host->startRoutine(R::run(&done));
    // Four frames of 0.1 make 0.4, short of 0.5; the fifth reaches it.
    sw.frames(4);
    EXPECT_EQ(done, 0);
    sw.frame();
    EXPECT_EQ(done, 1);
}

TEST_F(RoutineTest, StoppingAHostOrAComponentLeavesTheOthersRunning) {
    // Two hosts, two components on the first: each stop reaches exactly its own routines, also for
    // routines started after earlier ones ended.
    Object* other = sw->createObject("other");
    Host* otherHost = other->addComponent<Host>();
    Host* second = obj->addComponent<Host>();
    auto token = std::make_shared<int>(1);
    auto mine = host->startRoutine(holdToken(token, &trace, &sw.world()));
    auto secondsOwn = second->startRoutine(holdToken(token, &trace, &sw.world()));
    auto theirs = otherHost->startRoutine(holdToken(token, &trace, &sw.world()));
    // Stops the routines of this component alone, though the second component sits on the same
    // object.
    host->stopAllRoutines();
    EXPECT_FALSE(mine.running());
    EXPECT_TRUE(secondsOwn.running());
    EXPECT_TRUE(theirs.running());
    auto again = host->startRoutine(holdToken(token, &trace, &sw.world()));
    // Deactivation works on the whole object, so it ends the routine started after the earlier
    // stop as well as the second component's. The other object's routine is the one still counted
    // below.
    obj->setActive(false);
    EXPECT_FALSE(again.running());
    EXPECT_FALSE(secondsOwn.running());
    EXPECT_TRUE(theirs.running());
    sw.frames(2);
    EXPECT_TRUE(theirs.running());
    EXPECT_EQ(sw->routines().runningCount(), 1u);
    other->destroy();
    EXPECT_FALSE(theirs.running());
    EXPECT_EQ(token.use_count(), 1);
}
