// Temporaries inside co_await expressions: arguments of awaited routines and predicates of waits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/SteppedWorld.h"

using namespace engine;

namespace {
// Adds nothing of its own; it is there because routines are started on a component.
struct Host : Component {};

// The token and text are taken by value, so they live in the coroutine's own frame and can still
// be read after the wait, when the caller's temporaries may be gone.
Routine childTakingValues(std::shared_ptr<int> token, std::string text, int* seen) {
    co_await NextFrame{};
    *seen += *token + static_cast<int>(text.size());
}

// The first child adds 1 + 4 and the second 10 + 2, so 17 in all. A wrong sum would point to an
// argument lost during the wait.
Routine parentPassingTemporaries(std::shared_ptr<int> token, int* seen) {
    co_await childTakingValues(token, std::string("four"), seen);
    co_await childTakingValues(std::make_shared<int>(10), "ab", seen);
}

Routine waitOnNamedPredicate(std::shared_ptr<bool> flag, int* done) {
    // The predicate holds its own share of the flag and sits in a named local, so that share is
    // given back when the routine's frame is destroyed.
    auto until = WaitUntil::owning([flag] { return *flag; });
    co_await until;
    ++*done;
}
}  // namespace

TEST(RoutineTemporariesTest, AwaitedRoutinesKeepTheirArgumentsAlive) {
    engine::testing::SteppedWorld sw;
    auto* host = sw->createObject("h")->addComponent<Host>();
    auto token = std::make_shared<int>(1);
    int seen = 0;
    host->startRoutine(parentPassingTemporaries(token, &seen));
    sw.frames(3);
    EXPECT_EQ(seen, 1 + 4 + 10 + 2);
    // Only the test's own reference is left: the copies in the parent and child frames have been
    // released, once each.
    EXPECT_EQ(token.use_count(), 1);
}

TEST(RoutineTemporariesTest, NamedPredicatesWithOwningCapturesAreReleased) {
    engine::testing::SteppedWorld sw;
    auto* host = sw->createObject("h")->addComponent<Host>();
    auto flag = std::make_shared<bool>(false);
    int done = 0;
    host->startRoutine(waitOnNamedPredicate(flag, &done));
    // The flag is still false here, so this frame polls and goes on waiting; the next one lets the
    // routine finish.
    sw.frame();
    *flag = true;
    sw.frame();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(flag.use_count(), 1);
}
