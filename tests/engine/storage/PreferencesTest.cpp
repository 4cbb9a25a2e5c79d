/*
 * Checks that saved preferences survive what can happen to a process and its file: a normal close,
 * a kill, a full disk, a lock held elsewhere, a damaged file. Changes gather in memory and reach
 * SQLite together at a flush. The harsh cases therefore run a forked child that reports over a
 * pipe or by its exit code, after which the parent opens the file again and reads what really
 * arrived. The remaining tests cover the in-memory store, the notices raised by failing flushes,
 * the data folder and the holds that put flushes off.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/storage/Paths.h"
#include "engine/storage/PlayerNotices.h"
#include "engine/storage/SqlitePreferences.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class SqlitePreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side out of each other's folder.
        // Whatever an earlier run with the same name left behind is removed before the test
        // starts.
        dir = fs::temp_directory_path() / ("quillory-prefs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // The nested folder is not created here, so opening the store has to make it.
        file = dir / "nested" / "preferences.sqlite3";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, file;
};

// Both length and letter depend on i, and the number is at the end, so a value cut short or mixed
// from two flushes matches no i. For i = 7 it is 4007 times 'h' and then ":7".
std::string payloadFor(int i) {
    return std::string(static_cast<std::size_t>(4000 + i % 97), char('a' + i % 26)) + ":" + std::to_string(i);
}

}  // namespace

TEST(MemoryPreferencesTest, SetGetHasRemove) {
    MemoryPreferences p;
    EXPECT_FALSE(p.has("k"));
    EXPECT_EQ(p.getString("k", "fallback"), "fallback");
    p.set("k", "v");
    EXPECT_EQ(p.get("k"), "v");
    // An empty value is still a value: the key stays present until it is removed.
    p.set("k", "");
    EXPECT_TRUE(p.has("k"));
    p.remove("k");
    EXPECT_FALSE(p.get("k"));
    EXPECT_TRUE(p.flush());
}

TEST(MemoryPreferencesTest, IsTheHeadlessDefaultOfAWorld) {
    World w;
    // Nothing has been registered in this world, so the service lookup itself has to come up with
    // the in-memory store.
    auto& prefs = w.services().get<Preferences>();
    EXPECT_NE(dynamic_cast<MemoryPreferences*>(&prefs), nullptr);
}

TEST_F(SqlitePreferencesTest, FlushedValuesSurviveAReopenAndUnflushedOnesAreKeptByClose) {
    {
        auto p = SqlitePreferences::open(file);
        ASSERT_TRUE(p);
        // Quotes and a piece of SQL in the value show that it is stored as data and never becomes
        // part of a statement.
        p->set("QUILLORY_PLAYER_DATA", R"({"level":3,"text":"it's \"quoted\"; DROP TABLE x"})");
        p->set("gone", "x");
        ASSERT_TRUE(p->flush());
        // These two changes are not flushed by the test. The store writes them when it is
        // destroyed at the end of the block.
        p->remove("gone");
        p->set("late", "closing flushes");
    }
    auto p = SqlitePreferences::open(file);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->get("QUILLORY_PLAYER_DATA"), R"({"level":3,"text":"it's \"quoted\"; DROP TABLE x"})");
    EXPECT_FALSE(p->has("gone"));
    EXPECT_EQ(p->get("late"), "closing flushes");
}

TEST_F(SqlitePreferencesTest, AnUnopenableFileIsReportedAsAbsent) {
    fs::create_directories(dir);
    const fs::path blocker = dir / "file";
    {
        std::FILE* f = std::fopen(blocker.c_str(), "w");
        std::fclose(f);
    }
    // A plain file stands where the folder should be, so the folder cannot be made and there is
    // nothing to open.
    EXPECT_EQ(SqlitePreferences::open(blocker / "preferences.sqlite3"), nullptr);
}

TEST_F(SqlitePreferencesTest, AKilledWriterNeverLeavesAHalfWrittenOrLostValue) {
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFd[0]);
        auto p = SqlitePreferences::open(file);
        if (!p)
            ::_exit(3);
        // Both keys change before every flush and carry the same number, so a file holding only
        // part of a flush would show a counter and a payload that disagree.
        for (int i = 1;; ++i) {
            p->set("counter", std::to_string(i));
            p->set("payload", payloadFor(i));
            if (!p->flush())
                ::_exit(4);
            // The number is sent only after its flush has succeeded, so whatever the parent reads
            // must already be in the file.
            if (::write(pipeFd[1], &i, sizeof i) != sizeof i)
                ::_exit(5);
        }
    }
    ::close(pipeFd[1]);
    int acknowledged = 0;
    while (acknowledged < 40) {
        int v = 0;
        // If the child leaves early, the last write end of the pipe closes and read returns 0, so
        // the test fails instead of waiting for ever. That works only because the parent has
        // closed its own write end.
        ASSERT_EQ(::read(pipeFd[0], &v, sizeof v), static_cast<ssize_t>(sizeof v));
        acknowledged = v;
    }
    ::kill(child, SIGKILL);  // most likely in the middle of the next flush
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFd[0]);
    // Ended by the signal, not by one of its own exit codes: the child was still writing when it
    // was killed.
    ASSERT_TRUE(WIFSIGNALED(status));

    auto p = SqlitePreferences::open(file);
    ASSERT_TRUE(p);
    const int counter = std::stoi(p->getString("counter", "0"));
    EXPECT_GE(counter, acknowledged);  // nothing flushed is lost (the writer may have run ahead of the pipe)
    EXPECT_EQ(p->get("payload"), payloadFor(counter));  // the pair is from one flush, whole
}

// A full disk, made for one child process by a file size limit of 0 (no write may land anywhere):
// flushes fail and say so while it lasts, every change is kept, and the first flush once there is
// room again writes them all, so nothing is lost.
TEST_F(SqlitePreferencesTest, OnAFullDiskFlushesFailKeepTheChangesAndWriteThemAllOnceThereIsRoom) {
    // The limit belongs to a process, so setting it in a child leaves the test runner able to
    // write.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // SIGXFSZ is ignored first because its default action ends the process. Ignored, a write past
    // the limit fails with an error that the store can report.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        auto p = SqlitePreferences::open(file);
        if (!p)
            ::_exit(3);
        p->set("before", "1");
        if (!p->flush())
            ::_exit(4);
        std::string outcomes;
        // The observer is set after the first successful flush, so the outcomes hold just the
        // three that follow: two failures and a write, "--w".
        p->setFlushObserver([&outcomes](bool written) { outcomes += written ? 'w' : '-'; });
        rlimit room{};
        ::getrlimit(RLIMIT_FSIZE, &room);
        // Only the soft limit is lowered. The hard one stays as it was, which lets the child raise
        // the soft limit again later without special rights.
        rlimit full = room;
        full.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &full);
        // One value set and one removed: a failed flush has to keep both kinds of change.
        p->set("coins", payloadFor(7));
        p->remove("before");
        if (p->flush())
            ::_exit(5);
        p->set("level", "4");
        if (p->flush())
            ::_exit(6);
        if (p->get("coins") != payloadFor(7) || p->has("before"))
            ::_exit(7);  // play goes on with what is in memory
        ::setrlimit(RLIMIT_FSIZE, &room);
        p->set("stars", "3");
        if (!p->flush())
            ::_exit(8);
        if (outcomes != "--w")
            ::_exit(9);
        ::_exit(0);  // no close: only what the flush wrote is on disk
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Each step of the child leaves with its own number, so the status says which one failed: 6,
    // for example, means that the second flush on the full disk claimed success.
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child's step that went wrong";
    auto p = SqlitePreferences::open(file);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->get("coins"), payloadFor(7));
    EXPECT_EQ(p->get("level"), "4");
    EXPECT_EQ(p->get("stars"), "3");
    EXPECT_FALSE(p->has("before"));
}

// Another process holding the store's write lock: the flush fails (after the store's short wait for
// the lock) and keeps its changes, which the first flush after the lock is released writes.
TEST_F(SqlitePreferencesTest, AStoreLockedByAnotherProcessKeepsItsChangesUntilTheLockIsGone) {
    auto p = SqlitePreferences::open(file);
    ASSERT_TRUE(p);
    std::string outcomes;
    p->setFlushObserver([&outcomes](bool written) { outcomes += written ? 'w' : '-'; });
    // One pipe tells the parent that the lock is held, the other tells the child to let go.
    // Without them the flushes could run before the lock or after it.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        char go = 0;
        // BEGIN IMMEDIATE takes the write lock at once, without changing anything. A plain BEGIN
        // would wait for the first write to take it.
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
            ::_exit(3);
        if (::write(toParent[1], "l", 1) != 1 || ::read(toChild[0], &go, 1) != 1)
            ::_exit(4);
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(0);
    }
    char locked = 0;
    // Blocks until the child has the lock, so the flush below is certain to meet it.
    ASSERT_EQ(::read(toParent[0], &locked, 1), 1);
    p->set("coins", "650");
    EXPECT_FALSE(p->flush());
    EXPECT_EQ(p->get("coins"), "650");
    // Still locked: the next save fails too (without the long wait) and still keeps everything.
    p->set("stars", "3");
    EXPECT_FALSE(p->flush());
    ASSERT_EQ(::write(toChild[1], "u", 1), 1);
    int status = 0;
    // The byte only asks for the release. Waiting for the child to end makes sure that the lock is
    // gone before the next flush.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    p->set("level", "4");
    // This one flush writes all three keys, including the two whose own flushes failed.
    EXPECT_TRUE(p->flush());
    EXPECT_EQ(outcomes, "--w");
    // Closing the store first makes the reads below come from the file and not from this store's
    // memory.
    p.reset();
    auto reread = SqlitePreferences::open(file);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->get("coins"), "650");
    EXPECT_EQ(reread->get("stars"), "3");
    EXPECT_EQ(reread->get("level"), "4");
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

// The player hears of a failing store once per spell of failures.
TEST(PlayerNoticesTest, FailingFlushesAreToldOnceUntilOneSucceeds) {
    struct Case {
        const char* name;
        bool failingAtStart;
        const char* flushes;  // '-' fails, 'w' writes
        int told;
    };
    // A success ends a spell: in "--w-w" the first failure and the one after the 'w' are told, the
    // second failure is not. When the store fails from the start, that notice already stands for
    // the failures that follow, so "--w" adds none.
    const Case cases[] = {
        {"all written", false, "www", 0},
        {"one spell", false, "w---", 1},
        {"two spells", false, "--w-w", 2},
        {"failing from the start", true, "--w", 1},
        {"failing from the start, then again", true, "w-", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A store whose flushes write or fail as the case says.
        struct Scripted final : Preferences {
            bool has(std::string_view) const override { return false; }
            std::optional<std::string> get(std::string_view) const override { return std::nullopt; }
            void set(std::string_view, std::string_view) override {}
            void remove(std::string_view) override {}
            // Passing the outcome to flushed() is how the watcher learns of it; the scripted store
            // itself keeps nothing.
            bool flush() override { return flushed(writes); }
            bool writes = true;
        } store;
        PlayerNotices notices;
        notices.watchSaving(store, c.failingAtStart);
        // Collects the notice that watching a store already failing raises before any flush has
        // run.
        int told = static_cast<int>(notices.take().size());
        for (const char* f = c.flushes; *f; ++f) {
            store.writes = *f == 'w';
            store.flush();
            // Taking the notices after each flush also empties them. In "w---" a notice left in
            // place would be counted three times instead of once.
            for (const std::string& m : notices.take())
                told += m == PlayerNotices::CannotSaveNow ? 1 : 0;
        }
        EXPECT_EQ(told, c.told);
    }
}

TEST(PathsTest, UserDataDirFollowsTheOverride) {
    setUserDataDirOverride("/tmp/quillory-profile-a");
    EXPECT_EQ(userDataDir(), fs::path("/tmp/quillory-profile-a"));
    // The override is shared by the whole process, so it is cleared again for the tests that
    // follow, which also brings back the default folder.
    setUserDataDirOverride({});
    EXPECT_EQ(userDataDir().filename(), "quillory");
}

TEST_F(SqlitePreferencesTest, ADamagedFileIsSetAsideUnderADatedNameAndANewStoreStarts) {
    const std::string garbage = "this is not a database, only random bytes \x01\x02\xff and more of them";
    // Three kinds of damage: text that is no database, one byte repeated, and a file that starts
    // like a SQLite database but holds nothing usable after its opening words.
    for (const std::string& damage :
         {garbage, std::string(4096, '\x5a'), "SQLite format 3" + std::string(200, '\0')}) {
        fs::remove_all(dir);
        fs::create_directories(file.parent_path());
        {
            std::ofstream out(file, std::ios::binary);
            out << damage;
        }
        log::LogCapture log;
        auto opened = SqlitePreferences::openOrRecover(file);
        ASSERT_TRUE(opened.store);
        ASSERT_TRUE(opened.setAside);
        EXPECT_NE(opened.setAside->filename().string().find("preferences.sqlite3.damaged-"),
                  std::string::npos);
        std::ifstream kept(*opened.setAside, std::ios::binary);
        // The damaged file is moved, not repaired or cut: its bytes must still be exactly those
        // written above.
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()),
                  damage);
        // The new store saves again.
        opened.store->set("k", "v");
        ASSERT_TRUE(opened.store->flush());
        // The store is closed before the file is opened again. The second opening must find a good
        // database and set nothing aside.
        opened.store.reset();
        auto again = SqlitePreferences::openOrRecover(file);
        ASSERT_TRUE(again.store);
        EXPECT_FALSE(again.setAside);
        EXPECT_EQ(again.store->getString("k"), "v");
    }
}

TEST_F(SqlitePreferencesTest, AStoreThatOpensIsNeverSetAside) {
    auto opened = SqlitePreferences::openOrRecover(file);
    ASSERT_TRUE(opened.store);
    EXPECT_FALSE(opened.setAside);
    // A folder that cannot hold a file is not damage: nothing is moved, no store.
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is there before the
    // next line tries to use it as a folder.
    std::ofstream(dir / "plain") << "x";
    auto blocked = SqlitePreferences::openOrRecover(dir / "plain" / "preferences.sqlite3");
    EXPECT_FALSE(blocked.store);
    EXPECT_FALSE(blocked.setAside);
}

TEST(PreferencesFlushHoldTest, FlushesUnderAHoldWaitForTheOutermostRelease) {
    MemoryPreferences p;
    {
        Preferences::FlushHold outer(p);
        p.set("a", "1");
        // True here means that the flush was accepted, not that anything was written; the count
        // below is still 0.
        EXPECT_TRUE(p.flush()) << "a held flush answers true";
        {
            Preferences::FlushHold inner(p);
            p.flush();
        }
        EXPECT_EQ(p.flushCount(), 0) << "an inner hold's release does not flush";
        EXPECT_TRUE(p.flushHeld());
    }
    EXPECT_EQ(p.flushCount(), 1) << "the outermost release flushes once";
    EXPECT_FALSE(p.flushHeld());
    Preferences::FlushHold early(p);
    // No flush was asked for under this hold, yet releasing it flushes, which takes the count from
    // 1 to 2. The second release, and later the destructor, add nothing.
    EXPECT_TRUE(early.release());
    EXPECT_TRUE(early.release()) << "a second release is nothing";
    EXPECT_EQ(p.flushCount(), 2);
}

TEST_F(SqlitePreferencesTest, AProcessKilledUnderAHoldLeavesNoneOfItsChanges) {
    {
        // The old state is written and the store closed before the fork, so the child opens a
        // connection of its own and inherits none.
        auto p = SqlitePreferences::open(file);
        ASSERT_TRUE(p);
        p->set("order", "open");
        ASSERT_TRUE(p->flush());
    }
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFd[0]);
        auto p = SqlitePreferences::open(file);
        if (!p)
            ::_exit(3);
        Preferences::FlushHold hold(*p);
        // Three save points, each flushing as its own writer would.
        p->set("coins", "650");
        p->flush();
        p->set("ledger", "A1");
        p->flush();
        p->set("order", "done");
        p->flush();
        // Sent after the third flush call, so the kill comes when every change has been made and
        // is held back by the hold alone.
        const int ready = 1;
        if (::write(pipeFd[1], &ready, sizeof ready) != sizeof ready)
            ::_exit(5);
        // The child must never leave this block by itself, since the hold's destructor would
        // release it and write the changes.
        for (;;)
            ::pause();
    }
    ::close(pipeFd[1]);
    int ready = 0;
    ASSERT_EQ(::read(pipeFd[0], &ready, sizeof ready), static_cast<ssize_t>(sizeof ready));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFd[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto p = SqlitePreferences::open(file);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->has("coins"));
    EXPECT_FALSE(p->has("ledger"));
    // The order still reads "open": the held flushes answered their callers, but nothing of them
    // reached the file, so coins, ledger and order stay in step.
    EXPECT_EQ(p->get("order"), "open");

    // Released, the same changes are on disk together.
    {
        // The end of this block releases the hold, and both changes go to the file in one flush.
        Preferences::FlushHold hold(*p);
        p->set("coins", "650");
        p->flush();
        p->set("order", "done");
        p->flush();
    }
    p.reset();
    auto reopened = SqlitePreferences::open(file);
    EXPECT_EQ(reopened->get("coins"), "650");
    EXPECT_EQ(reopened->get("order"), "done");
}
