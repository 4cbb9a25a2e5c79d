// The game killed without warning, as a phone's system kills background games: a child process plays
// or saves, the test sends it SIGKILL at a random moment, then opens its store as the next start would.
// Nothing acknowledged before the kill may be lost, and the store must open and every record parse.
//
// QUILLORY_SOAK_KILLS sets the number of kills of each test (`make soak`); the default is the short
// form the test suite runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "engine/storage/SqlitePreferences.h"
#include "game/play/PlayFixture.h"

namespace Quillory::testing {
namespace {

namespace fs = std::filesystem;

int Kills(int fallback) {
    const char* env = std::getenv("QUILLORY_SOAK_KILLS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : fallback;
}

struct Figures {
    int kills = 0;
    int corruptions = 0;
    int lostWrites = 0;
};

// Reads every acknowledgement the child wrote before it died; the last one is what must be stored.
bool ReadAck(int fd, std::int32_t& value) {
    std::int32_t v = 0;
    std::size_t got = 0;
    while (got < sizeof v) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(&v) + got, sizeof v - got);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    value = v;
    return true;
}

class KillTest : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        dir = fs::temp_directory_path() / ("quillory-kill-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        rng.seed(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()) + 1u);
    }
    void TearDown() override {
        PlayerDataHandler::SetStore(nullptr);
        fs::remove_all(dir);
        PlayFixture::TearDown();
    }

    // Runs `child` in a forked process that reports progress through the pipe it is given; kills it
    // once `killAfter` acknowledgements have arrived, and returns the last one (or -1 for none).
    template <class Child>
    std::int32_t RunAndKill(int killAfter, Child child) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            child(fds[1]);
            ::_exit(0);  // not reached when killed; never runs the parent's test teardown
        }
        ::close(fds[1]);
        std::int32_t last = -1, v = 0;
        for (int i = 0; i < killAfter && ReadAck(fds[0], v); ++i)
            last = v;
        ::kill(pid, SIGKILL);
        while (ReadAck(fds[0], v))  // written before it died
            last = v;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status))
            << "the child ended on its own, exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        ++figures.kills;
        return last;
    }

    // The store as the next start opens it: it opens, and the record parses without being set aside.
    std::optional<PlayerData> Reopen() {
        auto prefs = engine::SqlitePreferences::open(dir / "preferences.sqlite3");
        if (!prefs) {
            ++figures.corruptions;
            return std::nullopt;
        }
        std::string error;
        const auto text = prefs->get(PlayerDataHandler::PLAYER_DATA);
        std::optional<PlayerData> record = text ? PlayerData::FromText(*text, error) : PlayerData{};
        if (!record || prefs->has(PlayerDataHandler::PLAYER_DATA_BACKUP))
            ++figures.corruptions;
        return record;
    }

    void Report(const char* what) const {
        std::printf("%s: %d kills, %d corruptions, %d lost writes\n", what, figures.kills,
                    figures.corruptions, figures.lostWrites);
        EXPECT_EQ(figures.corruptions, 0);
        EXPECT_EQ(figures.lostWrites, 0);
    }

    static void Ack(int fd, std::int32_t value) {
        if (::write(fd, &value, sizeof value) != sizeof value)
            ::_exit(3);
    }

    fs::path dir;
    std::mt19937 rng;
    Figures figures;
};

TEST_F(KillTest, ALevelWonThroughThePointerIsStoredWhenTheGameIsKilledAfterTheWin) {
    const int rounds = Kills(3);
    for (int round = 0; round < rounds; ++round) {
        fs::remove_all(dir);
        const int framesAfterWin = std::uniform_int_distribution<int>(0, 40)(rng);
        RunAndKill(framesAfterWin + 1, [&](int fd) {
            auto prefs = engine::SqlitePreferences::open(dir / "preferences.sqlite3");
            if (!prefs)
                ::_exit(2);
            PlayerDataHandler::SetStore(prefs.get());
            PlayerDataHandler::CreateFirstRunDataIfMissing();
            PlayerDataHandler::UpdateCurrentLevel(3);
            StartLevel(3);
            world.seconds(0.2);
            Drag({{1, 1}, {0, 1}});
            world.seconds(2.0);
            Drag({{2, 1}, {3, 1}});
            for (int i = 0;
                 i < 600 && (play->IngameState() != IngameState::Ingame_CompleteLevel || shown.empty()); ++i)
                world.frame();
            if (play->IngameState() != IngameState::Ingame_CompleteLevel)
                ::_exit(4);
            // The win is on the screen: from here on every frame is a moment the kill may come.
            for (std::int32_t frame = 0;; ++frame) {
                Ack(fd, frame);
                world.frame();
            }
        });
        const auto record = Reopen();
        ASSERT_TRUE(record) << "round " << round;
        if (record->CurrentLevel != 4 || record->ListStarData.empty()) {
            ++figures.lostWrites;
            ADD_FAILURE() << "round " << round << ": killed " << framesAfterWin
                          << " frames after the win, the stored level is " << record->CurrentLevel;
        }
    }
    Report("kill after the win");
}

TEST_F(KillTest, NoAcknowledgedSaveIsLostWhenTheGameIsKilledWhileItSaves) {
    const int rounds = Kills(50);
    std::optional<std::int32_t> before;  // the balance stored before the round, absent before the first
    for (int round = 0; round < rounds; ++round) {
        const int killAfter = std::uniform_int_distribution<int>(0, 12)(rng);
        const std::int32_t acked = RunAndKill(killAfter, [&](int fd) {
            auto prefs = engine::SqlitePreferences::open(dir / "preferences.sqlite3");
            if (!prefs)
                ::_exit(2);
            PlayerDataHandler::SetStore(prefs.get());
            PlayerDataHandler::CreateFirstRunDataIfMissing();
            // The save points of play, each acknowledged once the call that saves it has returned.
            for (std::int32_t v = PlayerDataHandler::GetTotalCoin() + 1;; ++v) {
                PlayerDataHandler::UpdateTotalCoin(v);
                PlayerDataHandler::UpdateStar(1 + v % 100, 1 + v % 3);
                PlayerDataHandler::UpdateSawCount(1);
                PlayerDataHandler::UpdateSoundValue(static_cast<float>(v % 10) / 10.0f);
                Ack(fd, v);
            }
        });
        const auto record = Reopen();
        ASSERT_TRUE(record) << "round " << round;
        // Stored is the last acknowledged balance, or the one after it when the kill fell between
        // its save and its acknowledgement; with nothing acknowledged, what was there before.
        const std::int32_t stored = record->TotalCoins;
        const bool kept = acked >= 0 ? (stored == acked || stored == acked + 1)
                                     : (!before || stored == *before || stored == *before + 1);
        if (!kept) {
            ++figures.lostWrites;
            ADD_FAILURE() << "round " << round << ": acknowledged " << acked << ", stored " << stored;
        }
        before = stored;
    }
    Report("kill while saving");
}

}  // namespace
}  // namespace Quillory::testing
