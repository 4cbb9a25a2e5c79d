/*
 * Checks that scheduled notifications survive in a JSON file from one FileNotifications to the
 * next. Each test takes a fresh path from scheduleFile() and opens it with a made-up current time,
 * often more than once, to see what was shown and what still waits. Time moves only by the number
 * given to the constructor, so nothing has to sleep. Damaged text and extreme numbers are fed in
 * through the same file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/notifications/FileNotifications.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// The process id keeps parallel runs apart, and name the tests within one run. The directory is
// removed and not created, so a test that writes the file itself must create it first.
fs::path scheduleFile(const char* name) {
    const fs::path dir = fs::temp_directory_path() / ("quillory-notify-" + std::to_string(::getpid()) + name);
    fs::remove_all(dir);
    return dir / "notifications.json";
}
}  // namespace

TEST(FileNotificationsTest, DueNotificationsAreShownAtTheNextStartAndTheRestStayScheduled) {
    const fs::path file = scheduleFile("due");
    {
        FileNotifications n(file, 1000);
        n.registerChannel({"daily", "Daily", "Generic", 3});
        n.schedule({0, "daily", "Soon", "a", "icon", "icon", 2000});
        n.schedule({0, "daily", "Later", "b", "icon", "icon", 9000});
    }
    {
        // At 5000 the entry for 2000 is due and the one for 9000 is not.
        FileNotifications n(file, 5000);
        ASSERT_EQ(n.shownAtStart().size(), 1u);
        EXPECT_EQ(n.shownAtStart()[0].title, "Soon");
        ASSERT_EQ(n.scheduled().size(), 1u);
        EXPECT_EQ(n.scheduled()[0].title, "Later");
    }
    FileNotifications again(file, 5001);
    EXPECT_TRUE(again.shownAtStart().empty());  // shown once only
    again.cancelAllScheduled();
    // 99999 is past the 9000 of Later, so it would be shown here had the cancelling not reached
    // the file while again was still alive.
    FileNotifications last(file, 99999);
    EXPECT_TRUE(last.shownAtStart().empty());
    EXPECT_TRUE(last.scheduled().empty());
    fs::remove_all(file.parent_path());
}

TEST(FileNotificationsTest, AnUnreadableScheduleIsIgnored) {
    const fs::path file = scheduleFile("bad");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{ not json";
    FileNotifications n(file, 10);
    EXPECT_TRUE(n.scheduled().empty());
    EXPECT_GT(n.schedule({0, "daily", "t", "x", "", "", 20}), 0);
    // n still exists, so schedule() must have written the file by itself and not left that to the
    // destructor.
    FileNotifications reopened(file, 10);
    EXPECT_EQ(reopened.scheduled().size(), 1u);
    fs::remove_all(file.parent_path());
}

TEST(FileNotificationsTest, DamagedSchedulesAreSetAsideAndHostileNumbersRefused) {
    struct Case {
        std::string text;
        bool setAside;
    };
    // The first four cannot be read as a schedule: broken syntax, an array at the top, a number no
    // double can hold, and nesting 100000 deep. The last is valid JSON with values out of range or
    // of the wrong type, so the file itself is accepted.
    const Case cases[] = {
        {"{ not json", true},
        {"[1, 2]", true},
        {R"({"lastId": 1e400})", true},
        {std::string(100000, '[') + std::string(100000, ']'), true},
        {R"({"lastId": 1e300, "channels": [{"id": "c", "importance": 1e300}, 7],
             "scheduled": [{"id": 1e300, "title": 5, "fireAt": 1e300}, "x"]})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const fs::path file = scheduleFile("hostile");
        fs::create_directories(file.parent_path());
        std::ofstream(file) << c.text;
        FileNotifications n(file, 10);
        int kept = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            kept += entry.path().filename().string().rfind("notifications.json.damaged-", 0) == 0 ? 1 : 0;
        EXPECT_EQ(kept, c.setAside ? 1 : 0);
        if (!c.setAside) {
            // The entry stays, its refused numbers at their defaults (a time of 0 is long due) and
            // its mistyped title empty.
            ASSERT_EQ(n.shownAtStart().size(), 1u);
            EXPECT_EQ(n.shownAtStart()[0].id, 0);
            EXPECT_EQ(n.shownAtStart()[0].fireAt, 0);
            EXPECT_EQ(n.shownAtStart()[0].title, "");
        }
        EXPECT_GT(n.schedule({0, "daily", "t", "x", "", "", 20}), 0);
        fs::remove_all(file.parent_path());
    }
}

TEST(FileNotificationsTest, IdsStartAgainAtOneInsteadOfOverflowing) {
    const fs::path file = scheduleFile("ids");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << R"({"lastId": 2147483646})";
    FileNotifications n(file, 10);
    // 2147483646 + 1 is the largest 32-bit int. The id after it would overflow, so counting
    // resumes at 1, which keeps ids above 0.
    EXPECT_EQ(n.schedule({0, "daily", "a", "x", "", "", 20}), 2147483647);
    EXPECT_EQ(n.schedule({0, "daily", "b", "x", "", "", 20}), 1);
    fs::remove_all(file.parent_path());
}
