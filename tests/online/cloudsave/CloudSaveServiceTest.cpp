#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/storage/Preferences.h"
#include "online/cloudsave/CloudSaveService.h"
#include "online/cloudsave/ICloudSaveAdapter.h"
#include "online/commerce/GrantedPurchaseLedger.h"
#include "online/server/GameServerApi.h"
#include "online/support/FakeNetworkClient.h"
#include "online/support/OnlineTestHost.h"
#include "online/support/SessionFixture.h"

namespace online {
namespace {

using testing::FakeNetworkClient;

// Progress kept in memory; merging keeps the larger level and coins (the game's rules are tested
// with the game's adapter).
class MemoryAdapter final : public ICloudSaveAdapter {
  public:
    GameCloudSaveData BuildSnapshot() override { return progress; }
    std::optional<GameCloudSaveData> Merge(const std::optional<GameCloudSaveData>& local,
                                           const std::optional<GameCloudSaveData>& remote) override {
        if (!local || !remote)
            return local ? local : remote;
        GameCloudSaveData m = *local;
        m.current_level = std::max(local->current_level, remote->current_level);
        m.total_coins = std::max(local->total_coins, remote->total_coins);
        return m;
    }
    void ApplySnapshot(const std::optional<GameCloudSaveData>& snapshot) override {
        if (!snapshot)
            return;
        ++applied;
        progress = *snapshot;
    }
    std::string Serialize(const std::optional<GameCloudSaveData>& snapshot) override {
        return snapshot.value_or(GameCloudSaveData{}).ToJsonText();
    }
    std::optional<GameCloudSaveData> Deserialize(std::string_view json) override {
        std::string error;
        return GameCloudSaveData::FromJsonText(json, error);
    }

    GameCloudSaveData progress;
    int applied = 0;
};

GameCloudSaveData Progress(int level, int coins) {
    GameCloudSaveData d;
    d.current_level = level;
    d.target_level = level;
    d.total_coins = coins;
    return d;
}

std::string Stored(const GameCloudSaveData& d) {
    return Json{{"code", 0}, {"data", {{"value", d.ToJsonText()}, {"updated_at", "2026-01-01"}}}}.dump();
}

class CloudSaveServiceTest : public testing::SessionFixture {
  protected:
    void SetUp() override {
        SessionFixture::SetUp();
        auto owned = std::make_shared<MemoryAdapter>();
        adapter = owned.get();
        adapter->progress = Progress(12, 940);
        service = std::make_unique<CloudSaveService>(api, std::move(owned), config);
    }

    // The documents of the uploads sent so far, in order.
    std::vector<GameCloudSaveData> Uploads() const {
        std::vector<GameCloudSaveData> out;
        for (const auto& r : client.sent) {
            if (r.Url.find("/api/v1/gamedata/save") == std::string::npos)
                continue;
            const Json body = Json::parse(r.Body);
            EXPECT_EQ(body.at("key"), config.GetCloudSaveKey());
            std::string error;
            out.push_back(*GameCloudSaveData::FromJsonText(body.at("value").get<std::string>(), error));
        }
        return out;
    }
    std::size_t Loads() const {
        return std::count_if(client.sent.begin(), client.sent.end(), [](const NetworkRequest& r) {
            return r.Url.find("/gamedata/load") != std::string::npos;
        });
    }

    GoogleSdkLocalConfig config = Config();
    FakeNetworkClient client;
    GameServerApi api{config, client, session};
    engine::testing::SteppedWorld world{0.25};
    testing::RoutineHost* host = world->createObject("Host")->addComponent<testing::RoutineHost>();
    MemoryAdapter* adapter = nullptr;
    std::unique_ptr<CloudSaveService> service;
};

TEST_F(CloudSaveServiceTest, TheFirstSyncAppliesTheMergedCopyWhenOneWasStored) {
    struct Case {
        const char* name;
        NetworkResponse answer;
        int applied;
        int level, coins;
    } cases[] = {
        {"stored copy", FakeNetworkClient::Json(200, Stored(Progress(20, 1200))), 1, 20, 1200},
        {"stored copy behind", FakeNetworkClient::Json(200, Stored(Progress(3, 10))), 1, 12, 940},
        {"nothing stored", FakeNetworkClient::Json(200, R"({"code":0,"data":{"value":""}})"), 0, 12, 940},
        {"null data", FakeNetworkClient::Json(200, R"({"code":0,"data":null})"), 0, 12, 940},
        {"server error", FakeNetworkClient::Json(500, R"({"code":500})"), 0, 12, 940},
        {"business error", FakeNetworkClient::Json(200, R"({"code":7,"message":"no"})"), 0, 12, 940},
        // A stored copy that cannot be read counts as none: the local snapshot is applied back.
        {"unreadable copy",
         FakeNetworkClient::Json(200, R"({"code":0,"data":{"value":"{\"total_coins\":\"lots\"}"}})"), 1, 12,
         940},
        {"not JSON", FakeNetworkClient::Json(200, R"({"code":0,"data":{"value":"<html>"}})"), 1, 12, 940},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        client.sent.clear();
        client.Queue(c.answer);
        int completed = 0;
        service->TryInitialSync(host, [&] { ++completed; });
        EXPECT_EQ(completed, 0) << "the download takes a frame";
        world.seconds(30);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(adapter->applied, c.applied);
        EXPECT_EQ(adapter->progress.current_level, c.level);
        EXPECT_EQ(adapter->progress.total_coins, c.coins);
        EXPECT_EQ(client.sent.size(), 1u) << "the first sync uploads nothing by itself";
        EXPECT_EQ(client.sent[0].Url.find("key=" + config.GetCloudSaveKey()) != std::string::npos, true);
        EXPECT_FALSE(service->IsDirty());
    }
}

TEST_F(CloudSaveServiceTest, ARequestMadeBeforeTheSessionIsSentWhenTheFirstSyncEnds) {
    service->SaveNow(host, "purchase_completed", false);
    world.seconds(20);
    EXPECT_TRUE(client.sent.empty()) << "without a session a request only marks the data";
    EXPECT_TRUE(service->IsDirty());

    client.Queue(FakeNetworkClient::Json(200, Stored(Progress(20, 1200))));
    bool completed = false;
    service->TryInitialSync(host, [&] { completed = true; });
    world.frames(3);
    EXPECT_TRUE(completed);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].current_level, 20) << "the merged progress goes up";
    EXPECT_EQ(uploads[0].total_coins, 1200);
    world.seconds(30);
    EXPECT_EQ(Uploads().size(), 1u);
}

TEST_F(CloudSaveServiceTest, RequestsDuringAnUploadLeadToExactlyOneMoreOfTheDataWhenItStarts) {
    enum Kind { Now, Dirty };
    struct Case {
        const char* name;
        std::vector<Kind> during;
        std::size_t uploads;
    } cases[] = {
        {"none", {}, 1},
        {"one save", {Now}, 2},
        {"three saves", {Now, Now, Now}, 2},
        {"three marks", {Dirty, Dirty, Dirty}, 2},
        {"mixed", {Dirty, Now, Dirty, Now}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        client.sent.clear();
        service->SaveNow(host, "level_complete", true);
        ASSERT_EQ(Uploads().size(), 1u) << "an immediate upload goes out at once";
        adapter->progress.total_coins = 1000;
        for (Kind k : c.during) {
            if (k == Now)
                service->SaveNow(host, "level_complete", true);
            else
                service->MarkDirty(host, "changed", true);
        }
        adapter->progress.total_coins = 1100;  // what the next upload sees when it starts
        EXPECT_EQ(Uploads().size(), 1u) << "one request in flight at most";
        world.frame();  // the first answer arrives; a queued upload starts in the same frame
        world.seconds(30);
        const auto uploads = Uploads();
        ASSERT_EQ(uploads.size(), c.uploads);
        EXPECT_EQ(uploads[0].total_coins, 940);
        if (c.uploads == 2) {
            EXPECT_EQ(uploads[1].total_coins, 1100);
        }
        EXPECT_FALSE(service->IsSaving());
        EXPECT_FALSE(service->IsDirty());
        EXPECT_FALSE(service->IsDelayedSaveWaiting());
    }
}

TEST_F(CloudSaveServiceTest, MarkDirtyUploadsOnTheFrameTenSecondsLater) {
    service->MarkDirty(host, "changed", true);
    world.frames(20);  // 5 s
    service->MarkDirty(host, "changed again", true);
    EXPECT_TRUE(service->IsDelayedSaveWaiting());
    world.frames(19);  // 9.75 s
    EXPECT_TRUE(client.sent.empty());
    world.frame();  // 10.0 s after the first request, not after the second
    EXPECT_EQ(Uploads().size(), 1u);
    world.seconds(30);
    EXPECT_EQ(Uploads().size(), 1u);
}

TEST_F(CloudSaveServiceTest, SaveNowReplacesAWaitingDelayedUpload) {
    service->MarkDirty(host, "changed", true);
    world.seconds(4);
    service->SaveNow(host, "ingame_home", true);
    EXPECT_FALSE(service->IsDelayedSaveWaiting());
    EXPECT_EQ(Uploads().size(), 1u);
    world.seconds(30);
    EXPECT_EQ(Uploads().size(), 1u);
}

TEST_F(CloudSaveServiceTest, WithoutASessionNothingIsSentUntilALaterRequestHasOne) {
    service->SaveNow(host, "level_complete", false);
    service->MarkDirty(host, "changed", false);
    world.seconds(30);
    EXPECT_TRUE(client.sent.empty());
    EXPECT_FALSE(service->IsDelayedSaveWaiting());

    adapter->progress.current_level = 14;
    service->SaveNow(host, "level_complete", true);
    world.seconds(30);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].current_level, 14);
}

TEST_F(CloudSaveServiceTest, AFailedUploadIsNotRetried) {
    client.Queue(FakeNetworkClient::Json(500, ""));
    service->SaveNow(host, "level_complete", true);
    world.seconds(60);
    EXPECT_EQ(client.sent.size(), 1u);
    EXPECT_FALSE(service->IsDirty());

    service->SaveNow(host, "level_complete", true);
    world.frames(2);
    EXPECT_EQ(client.sent.size(), 2u) << "the next request sends again";
}

TEST_F(CloudSaveServiceTest, TheLedgerTravelsWithTheCoinsAndTheFirstSyncKeepsTheUnionOfBoth) {
    engine::Preferences& prefs = world->services().get<engine::Preferences>();
    GrantedPurchaseLedger local;
    local.Record("tok-here", "o-here");
    GrantedPurchaseLedger::Save(prefs, local);
    GameCloudSaveData remote = Progress(20, 1200);
    remote.granted_purchases.Record("tok-there", "o-there");
    remote.granted_purchases.Record("tok-here", "o-here");
    client.Queue(FakeNetworkClient::Json(200, Stored(remote)));
    bool synced = false;
    service->TryInitialSync(host, [&] { synced = true; });
    world.seconds(5);
    ASSERT_TRUE(synced);

    const GrantedPurchaseLedger merged = GrantedPurchaseLedger::Load(prefs);
    EXPECT_TRUE(merged.HasToken("tok-here") && merged.HasToken("tok-there"));
    EXPECT_TRUE(merged.HasOrder("o-here") && merged.HasOrder("o-there"));
    EXPECT_EQ(merged.orderNos.size(), 2u) << "each entry once";
    EXPECT_EQ(prefs.getString(GrantedPurchaseLedger::Key).find("tok-"), std::string::npos)
        << "tokens are kept hashed";

    // Every upload carries the ledger of the moment it was built, beside the coins.
    service->SaveNow(host, "purchase_completed", true);
    world.seconds(5);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].total_coins, 1200);
    EXPECT_EQ(uploads[0].granted_purchases, merged);
    EXPECT_EQ(client.sent.back().Body.find("tok-"), std::string::npos);
}

TEST_F(CloudSaveServiceTest, A401SignsInAgainOnceAndSendsTheCallAgain) {
    const NetworkResponse refused = FakeNetworkClient::Json(401, R"({"code":401})");
    const NetworkResponse saved = FakeNetworkClient::Json(200, R"({"code":0,"data":{}})");
    struct Case {
        const char* name;
        std::vector<NetworkResponse> answers;
        bool renews;
        std::size_t saves;
        int signIns;
        bool dirtyAfter;
    } cases[] = {
        {"refused, renewed, sent", {refused, saved}, true, 2, 1, false},
        {"refused twice: only once", {refused, refused}, true, 2, 1, false},
        {"renewal fails: kept for the next upload", {refused}, false, 1, 1, true},
        {"accepted at once", {saved}, true, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        client.sent.clear();
        client.replies.clear();
        for (const auto& a : c.answers)
            client.Queue(a);
        int signIns = 0;
        service->SetReauthenticate(
            [&, renews = c.renews](engine::Component*, std::function<void(bool)> done) {
                ++signIns;
                done(renews);
            });
        service->SaveNow(host, "application_quit", true);
        world.seconds(10);
        EXPECT_EQ(Uploads().size(), c.saves);
        EXPECT_EQ(signIns, c.signIns);
        EXPECT_EQ(service->IsDirty(), c.dirtyAfter);
        EXPECT_FALSE(service->IsSaving());
    }

    // The first sync's download is asked again after a renewal too.
    SetUp();
    client.sent.clear();
    client.Queue(refused);
    client.Queue(FakeNetworkClient::Json(200, Stored(Progress(30, 2000))));
    int signIns = 0;
    service->SetReauthenticate([&](engine::Component*, std::function<void(bool)> done) {
        ++signIns;
        done(true);
    });
    bool synced = false;
    service->TryInitialSync(host, [&] { synced = true; });
    world.seconds(10);
    EXPECT_TRUE(synced);
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(Loads(), 2u);
    EXPECT_EQ(adapter->progress.total_coins, 2000);
}

TEST_F(CloudSaveServiceTest, MissingOrLostHostsNeverLeaveACallerWaiting) {
    int completed = 0;
    service->TryInitialSync(nullptr, [&] { ++completed; });
    auto* asleep = world->createObject("Asleep")->addComponent<testing::RoutineHost>();
    asleep->object().setActive(false);
    service->TryInitialSync(asleep, [&] { ++completed; });
    EXPECT_EQ(completed, 2) << "reported at once";

    service->SaveNow(nullptr, "application_quit", true);
    service->MarkDirty(asleep, "changed", true);
    EXPECT_TRUE(service->IsDirty());
    EXPECT_TRUE(client.sent.empty());

    // An upload whose host goes away ends with it; the next host uploads again.
    client.QueueNever();
    service->SaveNow(host, "level_complete", true);
    EXPECT_TRUE(service->IsSaving());
    host->object().destroy();
    world.frame();
    EXPECT_FALSE(service->IsSaving());
    auto* next = world->createObject("Next")->addComponent<testing::RoutineHost>();
    service->SaveNow(next, "level_complete", true);
    world.frames(2);
    EXPECT_EQ(Uploads().size(), 2u);

    CloudSaveService without(api, nullptr, config);
    without.TryInitialSync(next, [&] { ++completed; });
    without.SaveNow(next, "level_complete", true);
    EXPECT_EQ(completed, 3);
    world.frames(2);
    EXPECT_EQ(Uploads().size(), 2u);
}

}  // namespace
}  // namespace online
