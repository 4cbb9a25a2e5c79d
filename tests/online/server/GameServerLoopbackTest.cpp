// The nine calls against a game server on loopback, with known credentials, and the log of it all
// searched for every one of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "online/server/GameServerApi.h"
#include "online/server/RequestSigner.h"
#include "online/support/LoopbackServer.h"
#include "online/support/OnlineTestHost.h"
#include "online/support/SessionFixture.h"
#include "support/SecretsUsed.h"

namespace online {
namespace {

using testing::LoopbackReply;
using testing::RecordedRequest;

constexpr const char* SessionToken = "srv-session-token-9b8c7d6e5f4a3b2c1d0e";
constexpr const char* IdToken = "google-id-token-aa11bb22cc33dd44ee55";
constexpr const char* Nonce = "nonce-value-0f1e2d3c4b5a6978";
constexpr const char* PurchaseToken = "purchase-token-zz99yy88xx77ww66";

// Answers like the game server: checks the signature and the session, and echoes the credentials
// it is given where a real server might (its session token, in the authentication answer).
LoopbackReply GameServer(const RecordedRequest& r, const std::string& appSecret) {
    auto envelope = [](const std::string& data) {
        return LoopbackReply::Http(200, R"({"code":0,"message":"","data":)" + data + "}");
    };
    const std::string sign = r.header("X-Sign").value_or("");
    if (sign != RequestSigner::BuildSign(r.header("X-App-Id").value_or(""),
                                         r.header("X-Timestamp").value_or(""), appSecret))
        return LoopbackReply::Http(403, R"({"code":403,"message":"bad signature"})");
    const bool open =
        r.target == "/api/v1/auth/google" || r.target.rfind("/api/v1/legal/login-bundle", 0) == 0;
    if (!open && r.header("Authorization") != std::string("Bearer ") + SessionToken)
        return LoopbackReply::Http(401, R"({"code":401,"message":"unauthorized"})");
    if (r.target == "/api/v1/auth/google")
        return envelope(std::string(R"({"token":")") + SessionToken +
                        R"(","user_id":"u-1","display_name":"Ann","expires_in":7200,"is_new_user":true})");
    if (r.target == "/api/v1/recharge/create")
        return envelope(R"({"order_no":"ORD-1"})");
    if (r.target == "/api/v1/recharge/submit")
        return envelope(R"({"verified":true,"status":"PAID","reward":{"coins":100}})");
    if (r.target == "/api/v1/recharge/recover")
        return envelope(
            R"({"verified":true,"order_no":"ORD-2","status":"paid","recovery_mode":true,"reward":[]})");
    if (r.target == "/api/v1/recharge/query?order_no=ORD-1")
        return envelope(R"({"status":"paid","grant_status":"granted","can_retry":false})");
    if (r.target == "/api/v1/gamedata/save")
        return envelope(R"({"saved":true})");
    if (r.target == "/api/v1/gamedata/load?key=com.tessivane.gp.player_data")
        return envelope(R"({"value":"{\"coins\":5}","updated_at":"2026-12-23T10:00:00Z"})");
    if (r.target == "/api/v1/redeem")
        return envelope(R"({"reward":{"items":[{"id":1,"amount":50}]}})");
    if (r.target == "/api/v1/legal/login-bundle?locale=en-US")
        return envelope(R"({"documents":[{"document_type":"terms_of_service","raw_text":"Terms."}]})");
    return LoopbackReply::Http(404, R"({"code":404,"message":"no route"})");
}

class GameServerLoopbackTest : public testing::SessionFixture {};

TEST_F(GameServerLoopbackTest, NineCallsWorkAndTheLogHoldsNoSecret) {
    const GoogleSdkLocalConfig base = Config();
    testing::LoopbackServer server([&](const RecordedRequest& r) { return GameServer(r, base.appSecret); });
    const GoogleSdkLocalConfig config = Config(server.baseUrl() + "/");
    testing::TransportHarness h;
    GameServerApi api(config, *h.client, session);

    const auto logFile =
        std::filesystem::temp_directory_path() / ("quillory-online-log-" + std::to_string(::getpid()));
    ASSERT_TRUE(engine::log::openFile(logFile.string()));
    engine::log::LogCapture log;

    int done = 0;
    std::vector<std::string> failures;
    auto check = [&](const char* name) {
        return [&, name](const auto& r) {
            ++done;
            if (!r.Success)
                failures.push_back(std::string(name) + ": " + r.ErrorMessage);
        };
    };
    auto await = [&](int count) { ASSERT_TRUE(h.StepUntil([&] { return done >= count; })); };

    std::optional<ServiceResult<LoginLegalBundleResponseData>> legal;
    api.GetLoginLegalBundle(h.host, "en-US", [&](const auto& r) {
        legal = r;
        check("legal")(r);
    });
    await(1);
    api.AuthenticateWithGoogle(h.host, {IdToken, Nonce, "Ann", true},
                               [&](const ServiceResult<AuthResponseData>& r) {
                                   check("auth")(r);
                                   if (r.Data) {
                                       session.UpdateFromAuth(&*r.Data);
                                       session.Save();
                                   }
                               });
    await(2);
    ASSERT_EQ(session.Token, SessionToken);
    EXPECT_EQ(session.ExpiresAt, Now + 7200);

    std::optional<ServiceResult<RechargeSubmitResponseData>> submit;
    std::optional<ServiceResult<CloudSaveLoadData>> load;
    api.CreateRechargeOrder(h.host, {"com.tessivane.gp99"}, check("create"));
    api.SubmitRechargePurchase(h.host, {"ORD-1", "com.tessivane.gp99", PurchaseToken, "GPA.1"},
                               [&](const auto& r) {
                                   submit = r;
                                   check("submit")(r);
                               });
    api.RecoverRechargeOrder(h.host, {"com.tessivane.gp99", PurchaseToken, "GPA.1", "trace-1"},
                             check("recover"));
    api.QueryRechargeOrder(h.host, "ORD-1", check("query"));
    api.SaveCloudData(h.host, {config.GetCloudSaveKey(), R"({"coins":5})"}, check("save"));
    api.LoadCloudData(h.host, config.GetCloudSaveKey(), [&](const auto& r) {
        load = r;
        check("load")(r);
    });
    api.Redeem(h.host, {"GIFT-2026"}, check("redeem"));
    await(9);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    ASSERT_TRUE(submit && submit->Data);
    EXPECT_EQ(submit->Data->status, "PAID");
    EXPECT_EQ(submit->Data->reward["coins"], 100);
    ASSERT_TRUE(load && load->Data);
    EXPECT_EQ(load->Data->value, R"({"coins":5})");
    ASSERT_TRUE(legal && legal->Data && legal->Data->documents);
    EXPECT_EQ(legal->Data->policy_set_id.rfind("compat_", 0), 0u);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[1].body, std::string(R"({"id_token":")") + IdToken + R"(","nonce":")" + Nonce +
                                R"(","display_name":"Ann","accepted_terms":true})");

    // A failed call too: its body and error pass through the same log lines.
    session.Token = "rejected-session-token-5566778899";
    api.Redeem(h.host, {"GIFT-2026"}, [&](const auto&) { ++done; });
    await(10);
    EXPECT_EQ(session.Token, "") << "the 401 signed the session out";

    ASSERT_TRUE(engine::log::openFile("/dev/null"));  // closes and flushes the file
    std::ifstream in(logFile);
    const std::string fileText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(logFile);
    std::string captured;
    for (const auto& line : log.lines())
        captured += line.text + "\n";
    ASSERT_NE(fileText.find("GameServerApi["), std::string::npos);
    ASSERT_EQ(std::count(captured.begin(), captured.end(), '\n'), 20) << "two lines for each of ten calls";

    std::vector<std::string> secrets = {
        config.appSecret, SessionToken, IdToken, Nonce, PurchaseToken, "rejected-session-token-5566778899"};
    for (const auto& r : seen)
        secrets.push_back(r.header("X-Sign").value_or(""));
    for (const auto& secret : secrets) {
        engine::testing::recordSecretUsed(secret);  // the whole run's logs are scanned for it too
        for (std::size_t at = 0; at + 12 <= secret.size(); ++at) {
            const std::string piece = secret.substr(at, 12);
            EXPECT_EQ(captured.find(piece), std::string::npos) << piece;
            EXPECT_EQ(fileText.find(piece), std::string::npos) << piece;
        }
    }
}

}  // namespace
}  // namespace online
