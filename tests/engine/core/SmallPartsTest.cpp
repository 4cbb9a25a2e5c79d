// Events, randomness, resources and Unix time.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/Clock.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"

using namespace engine;

TEST(EventTest, HandlersRunInOrderAndMayRemoveThemselvesOrOthers) {
    Event<int> e;
    std::vector<std::string> calls;
    // Declared ahead of the first handler, which captures it by reference: the token is filled in
    // only after that handler has been added.
    EventToken second = 0;
    EventToken first = e.add([&](int v) {
        calls.push_back("first" + std::to_string(v));
        e.remove(second);  // not yet run: skipped this time
    });
    second = e.add([&](int) { calls.push_back("second"); });
    int owner = 0;
    // The address of owner serves as a key, under which removeAll later drops this handler without
    // needing its token.
    e.add([&](int) { calls.push_back("owned"); }, &owner);
    e.invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "owned"}));
    e.removeAll(&owner);
    e.remove(first);
    // The second handler was removed during the call, the owned one by its key and the first by
    // its token, so none is left.
    EXPECT_TRUE(e.empty());
}

TEST(RandomTest, SameSeedSameDrawsAndInclusiveBounds) {
    Random a(42), b(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int x = a.rangeInclusive(3, 6);
        EXPECT_EQ(x, b.rangeInclusive(3, 6));
        seen.insert(x);
    }
    // With 2000 draws over four values, both ends of the range are bound to turn up, which shows
    // that 6 is included.
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    EXPECT_EQ(a.rangeInclusive(5, 5), 5);
    for (int i = 0; i < 500; ++i) {
        const float f = a.range(-1.0f, 2.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 2.0f);
        // The small margin allows for float rounding at the rim.
        EXPECT_LE(glm::length(a.insideUnitCircle()), 1.0f + 1e-6f);
        EXPECT_LE(glm::length(a.insideUnitSphere()), 1.0f + 1e-6f);
        const int e = a.rangeExclusive(0, 3);
        EXPECT_TRUE(e >= 0 && e < 3);
    }
}

TEST(ResourcesTest, FindsByPathWithoutExtensionAndStaysInsideItsFolder) {
    const auto dir = std::filesystem::temp_directory_path() / "quillory-res-test";
    std::filesystem::create_directories(dir / "Levels");
    std::ofstream(dir / "Levels" / "Level_1.json") << R"({"b": 1, "a": 2})";
    std::ofstream(dir / "Levels" / "Broken.json") << R"({"b": )";
    std::ofstream(dir / "note.txt") << "hello";
    // This file really exists beside the folder, so an absent result below means the path was
    // refused and not that nothing was there.
    std::ofstream(dir.parent_path() / "outside.txt") << "secret";
    Resources res(dir);

    auto level = res.json("Levels/Level_1");
    ASSERT_TRUE(level);
    // Sorted keys would put "a" first.
    EXPECT_EQ(level->begin().key(), "b");  // member order is kept
    EXPECT_EQ(res.text("note"), "hello");
    EXPECT_FALSE(res.text("Levels/Level_2"));
    EXPECT_FALSE(res.text("../outside"));
    EXPECT_FALSE(res.text("/etc/passwd"));

    log::LogCapture logs;
    // Called without an error string, json reports the fault to the log, with the path in it.
    EXPECT_FALSE(res.json("Levels/Broken"));
    EXPECT_TRUE(logs.contains(log::Level::Error, "Levels/Broken"));

    // The override wins over the file on disk, even though that file has already been read once.
    res.addOverride("Levels/Level_1", R"({"x": 1})");
    EXPECT_TRUE(res.json("Levels/Level_1")->contains("x"));
    std::filesystem::remove_all(dir);
}

TEST(ClockTest, UnixTimeCanBeFixed) {
    setUnixTimeOverride(1700000000);
    EXPECT_EQ(unixTimeSeconds(), 1700000000);
    // Returns to the real clock; a time left fixed would carry over into later tests in the same
    // process. The real time is past the fixed value, so the comparison tells the two apart.
    setUnixTimeOverride(std::nullopt);
    EXPECT_GT(unixTimeSeconds(), 1700000000);
}
