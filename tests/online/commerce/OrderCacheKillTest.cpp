// The order cache while the purchase flow writes it, killed without warning: a child process keeps
// recording orders and pending purchases, each acknowledged once its save has been flushed; the test
// sends SIGKILL at a random moment and opens the store as the next start would. The store must open,
// the cache text must be whole JSON, and no acknowledged entry may be missing.
//
// QUILLORY_SOAK_KILLS sets the number of kills (`make soak`); the default is the suite's short form.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/storage/SqlitePreferences.h"
#include "online/commerce/CachedOrderStore.h"
#include "online/support/PreferencesJsonStore.h"

namespace online {
namespace {

namespace fs = std::filesystem;

int Kills(int fallback) {
    const char* env = std::getenv("QUILLORY_SOAK_KILLS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : fallback;
}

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

void Ack(int fd, std::int32_t value) {
    if (::write(fd, &value, sizeof value) != sizeof value)
        ::_exit(3);
}

// The writer: each step records order "o<n>" and sets the pending purchase's retry count to n, as
// the purchase flow does, in one save and one flush; then acknowledges n. Only the newest 20 orders
// are kept, so the text stays the size a real cache has.
[[noreturn]] void Writer(const fs::path& file, int fd) {
    auto prefs = engine::SqlitePreferences::open(file);
    if (!prefs)
        ::_exit(2);
    for (;;) {
        auto cache = PreferencesJsonStore::Load<CachedOrderStore>(*prefs, CachedOrderStore::CacheKey);
        const std::int32_t n = cache.pendingPurchases.empty() ? 1 : cache.pendingPurchases[0].retryCount + 1;
        CachedCreatedOrder order;
        order.orderNo = "o" + std::to_string(n);
        order.productId = "com.tessivane.gp99";
        order.createdAt = n;
        cache.createdOrders.push_back(order);
        if (cache.createdOrders.size() > 20)
            cache.createdOrders.erase(cache.createdOrders.begin());
        if (cache.pendingPurchases.empty())
            cache.pendingPurchases.emplace_back().purchaseToken = "kill-test-purchase";
        cache.pendingPurchases[0].retryCount = n;
        PreferencesJsonStore::Save(*prefs, CachedOrderStore::CacheKey, cache);
        if (!prefs->flush())
            ::_exit(4);
        Ack(fd, n);
    }
}

TEST(OrderCacheKillTest, NoAcknowledgedEntryIsLostWhenTheAppIsKilledWhileItWritesTheCache) {
    const fs::path dir = fs::temp_directory_path() / ("quillory-order-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "preferences.sqlite3";
    std::mt19937 rng(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()) + 7u);
    int kills = 0, corruptions = 0, lostWrites = 0;
    std::int32_t before = 0;  // the newest entry stored before the round
    const int rounds = Kills(50);
    for (int round = 0; round < rounds; ++round) {
        const int killAfter = std::uniform_int_distribution<int>(0, 10)(rng);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            Writer(file, fds[1]);
        }
        ::close(fds[1]);
        std::int32_t acked = -1, v = 0;
        for (int i = 0; i < killAfter && ReadAck(fds[0], v); ++i)
            acked = v;
        ::kill(pid, SIGKILL);
        while (ReadAck(fds[0], v))
            acked = v;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";
        ++kills;

        auto prefs = engine::SqlitePreferences::open(file);
        if (!prefs) {
            ++corruptions;
            ADD_FAILURE() << "round " << round << ": the store does not open";
            continue;
        }
        const std::string text = prefs->getString(CachedOrderStore::CacheKey);
        if (!text.empty() && nlohmann::ordered_json::parse(text, nullptr, false).is_discarded()) {
            ++corruptions;
            ADD_FAILURE() << "round " << round << ": the cache text is not JSON";
            continue;
        }
        const auto cache = PreferencesJsonStore::Load<CachedOrderStore>(*prefs, CachedOrderStore::CacheKey);
        const std::int32_t stored = cache.pendingPurchases.empty() ? 0 : cache.pendingPurchases[0].retryCount;
        // Stored is the last acknowledged entry, or the next one when the kill fell between its
        // flush and its acknowledgement; with nothing acknowledged, what was there or the next.
        const std::int32_t floor = acked >= 0 ? acked : before;
        const bool orderKept =
            stored == 0 || (!cache.createdOrders.empty() &&
                            cache.createdOrders.back().orderNo == "o" + std::to_string(stored));
        if (stored < floor || stored > floor + 1 || !orderKept) {
            ++lostWrites;
            ADD_FAILURE() << "round " << round << ": acknowledged " << acked << ", stored " << stored;
        }
        before = stored;
    }
    std::printf("kill while writing the order cache: %d kills, %d corruptions, %d lost writes\n", kills,
                corruptions, lostWrites);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace online
