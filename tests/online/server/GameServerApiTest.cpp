/*
 * Follows game server calls from request to result without a socket: a fake client records what is
 * sent and plays back queued answers. An operation builds a signed request from the configuration
 * and the session, runs it as a routine on a host object, and hands its callback a result made by
 * ParseResponse. The session is shared in both directions, since its token authorises requests and
 * a 401 answer clears it, in storage as well. The clock is pinned to Now, which makes timestamps
 * and signatures repeatable.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "online/server/GameServerApi.h"
#include "online/server/RequestSigner.h"
#include "online/support/FakeNetworkClient.h"
#include "online/support/OnlineTestHost.h"
#include "online/support/SessionFixture.h"

namespace online {
namespace {

using testing::FakeNetworkClient;

class GameServerApiTest : public testing::SessionFixture {
  protected:
    // Joins the names in sending order, so one string comparison checks which headers are there,
    // which are not, and their order.
    std::string HeaderNames(const NetworkRequest& r) {
        std::string names;
        for (const auto& [k, v] : r.Headers)
            names += k + ";";
        return names;
    }
    // The trailing slashes are deliberate: the URL checks expect exactly one slash between the
    // host and the path.
    GoogleSdkLocalConfig config = Config("https://game.example///");
    FakeNetworkClient client;
    // Members are built in the order they are declared, so config and client must stay above api,
    // and world above host.
    GameServerApi api{config, client, session};
    engine::testing::SteppedWorld world;
    testing::RoutineHost* host = world->createObject("Host")->addComponent<testing::RoutineHost>();
};

TEST_F(GameServerApiTest, BuildsUrlsHeadersAndSignatures) {
    // Asks for authorisation while the session has no token. The request is still built, only
    // without an Authorization header.
    const NetworkRequest post = api.BuildRequest("/api/v1/redeem", "POST", R"({"code":"A"})", true);
    EXPECT_EQ(post.Url, "https://game.example/api/v1/redeem");
    EXPECT_EQ(post.Method, "POST");
    EXPECT_EQ(post.Body, R"({"code":"A"})");
    EXPECT_EQ(post.TimeoutSeconds, 5);
    EXPECT_EQ(HeaderNames(post), "X-App-Id;X-Timestamp;X-Sign;Content-Type;") << "no token: no Authorization";
    EXPECT_EQ(*post.FindHeader("X-App-Id"), "quillory-test-app");
    EXPECT_EQ(*post.FindHeader("X-Timestamp"), std::to_string(Now));
    // The signature is the MD5 of app id, timestamp and secret joined together. Neither URL nor
    // body enters it, which is why a GET and a POST from the same second share one signature
    // further down.
    EXPECT_EQ(*post.FindHeader("X-Sign"),
              RequestSigner::ComputeMd5("quillory-test-app" + std::to_string(Now) +
                                        "test-app-secret-7f3a9c2e51d4"));
    EXPECT_EQ(*post.FindHeader("Content-Type"), "application/json");

    session.Token = "session-token-abc";
    // A GET drops the body it is given, and with it the Content-Type header.
    const NetworkRequest get = api.BuildRequest("/api/v1/gamedata/load?key=k", "GET", "ignored", true);
    EXPECT_EQ(get.Body, "");
    EXPECT_EQ(HeaderNames(get), "X-App-Id;X-Timestamp;X-Sign;Authorization;");
    EXPECT_EQ(*get.FindHeader("Authorization"), "Bearer session-token-abc");
    // The session does hold a token here, but a call that needs no authorisation must not send it.
    EXPECT_EQ(HeaderNames(api.BuildRequest("/api/v1/legal/login-bundle", "GET", "", false)),
              "X-App-Id;X-Timestamp;X-Sign;");

    // The same second signs alike; the next one does not.
    EXPECT_EQ(*get.FindHeader("X-Sign"), *post.FindHeader("X-Sign"));
    // Moves the pinned clock on by one second, which changes the timestamp and therefore the
    // signature.
    engine::setUnixTimeOverride(Now + 1);
    const NetworkRequest later = api.BuildRequest("/api/v1/redeem", "POST", "{}", true);
    EXPECT_EQ(*later.FindHeader("X-Timestamp"), std::to_string(Now + 1));
    EXPECT_NE(*later.FindHeader("X-Sign"), *post.FindHeader("X-Sign"));
}

TEST_F(GameServerApiTest, EveryOperationUsesItsVerbPathAndAuthorisation) {
    session.Token = "tok-for-paths";
    // Nine operations but ten calls: the legal bundle is asked for twice, without and with a
    // locale, and both calls mark slot 8.
    std::vector<bool> done(9, false);
    // The inner lambda is generic because the operations deliver different result types. It copies
    // i, since mark has returned by the time a callback runs.
    auto mark = [&](int i) { return [&done, i](const auto&) { done[i] = true; }; };
    api.AuthenticateWithGoogle(host, {"id", "n", "Ann", true}, mark(0));
    api.CreateRechargeOrder(host, {"p"}, mark(1));
    api.SubmitRechargePurchase(host, {"o", "p", "t", "g"}, mark(2));
    api.RecoverRechargeOrder(host, {"p", "t", "g", "c"}, mark(3));
    // The order number contains a space and a slash, which must become %20 and %2F to stay inside
    // one query value.
    api.QueryRechargeOrder(host, "ORD 1/2", mark(4));
    api.SaveCloudData(host, {"k", "{}"}, mark(5));
    api.LoadCloudData(host, "com.tessivane.gp.player_data", mark(6));
    api.Redeem(host, {"GIFT"}, mark(7));
    api.GetLoginLegalBundle(host, "", mark(8));
    api.GetLoginLegalBundle(host, "en-US", mark(8));
    // No answers are queued, yet each operation still has to call back.
    world.frames(2);
    EXPECT_EQ(std::count(done.begin(), done.end(), true), 9);

    struct Expect {
        const char* method;
        const char* url;
        bool authorised;
    } expected[] = {
        {"POST", "https://game.example/api/v1/auth/google", false},
        {"POST", "https://game.example/api/v1/recharge/create", true},
        {"POST", "https://game.example/api/v1/recharge/submit", true},
        {"POST", "https://game.example/api/v1/recharge/recover", true},
        {"GET", "https://game.example/api/v1/recharge/query?order_no=ORD%201%2F2", true},
        {"POST", "https://game.example/api/v1/gamedata/save", true},
        {"GET", "https://game.example/api/v1/gamedata/load?key=com.tessivane.gp.player_data", true},
        {"POST", "https://game.example/api/v1/redeem", true},
        {"GET", "https://game.example/api/v1/legal/login-bundle", false},
        {"GET", "https://game.example/api/v1/legal/login-bundle?locale=en-US", false},
    };
    // Must hold before the loop, which uses one index for both lists; requests are expected in the
    // order of the calls.
    ASSERT_EQ(client.sent.size(), std::size(expected));
    for (std::size_t i = 0; i < client.sent.size(); ++i) {
        EXPECT_EQ(client.sent[i].Method, expected[i].method) << i;
        EXPECT_EQ(client.sent[i].Url, expected[i].url) << i;
        EXPECT_EQ(client.sent[i].FindHeader("Authorization") != nullptr, expected[i].authorised) << i;
    }
    EXPECT_EQ(client.sent[0].Body,
              R"({"id_token":"id","nonce":"n","display_name":"Ann","accepted_terms":true})");
}

// Feeds answers straight to ParseResponse. A failed transport is reported first, then an empty
// payload, then a non-zero code, and only then is data read: in "business data ignored" the badly
// typed order_no raises no parse error because code 7 has already decided. A 401 status clears the
// session even when the transport itself reports success.
TEST_F(GameServerApiTest, ResponsesBecomeResults) {
    struct Case {
        const char* name;
        std::optional<NetworkResponse> response;
        bool success;
        std::int64_t status;
        std::string error;
        bool clearsSession;
    } cases[] = {
        {"none", std::nullopt, false, 0, "Network layer returned no response.", false},
        {"refused", NetworkResponse{false, 0, "", "Couldn't connect to server"}, false, 0,
         "Couldn't connect to server", false},
        {"no error text", NetworkResponse{false, 0, "", ""}, false, 0, "Network request failed.", false},
        {"404", FakeNetworkClient::Json(404, R"({"code":404})"), false, 404, "HTTP error 404", false},
        {"401", FakeNetworkClient::Json(401, ""), false, 401, "HTTP error 401", true},
        {"empty", FakeNetworkClient::Json(200, ""), false, 200, "Response payload is empty.", false},
        {"null", FakeNetworkClient::Json(200, "null"), false, 200, "Response payload is empty.", false},
        {"ok", FakeNetworkClient::Json(200, R"({"code":0,"data":{"order_no":"O-1"}})"), true, 200, "", false},
        {"null data", FakeNetworkClient::Json(200, R"({"code":0,"data":null})"), true, 200, "", false},
        {"business", FakeNetworkClient::Json(200, R"({"code":3,"message":"sold out"})"), false, 200,
         "sold out", false},
        {"business, no text", FakeNetworkClient::Json(200, R"({"code":3,"message":""})"), false, 200,
         "Server returned a business error.", false},
        {"business 401", NetworkResponse{true, 401, R"({"code":401})", ""}, false, 401,
         "Server returned a business error.", true},
        {"business data ignored", FakeNetworkClient::Json(200, R"({"code":7,"data":{"order_no":5}})"), false,
         200, "Server returned a business error.", false},
        {"html", FakeNetworkClient::Json(200, "<html>busy</html>"), false, 200,
         "Response parse failed: ", false},
        {"wrong shape", FakeNetworkClient::Json(200, R"({"code":0,"data":{"order_no":5}})"), false, 200,
         "Response parse failed: member 'order_no' is not a string", false},
        {"code out of range", FakeNetworkClient::Json(200, R"({"code":1e40})"), false, 200,
         "Response parse failed: member 'code' is not an integer", false},
        {"array", FakeNetworkClient::Json(200, "[]"), false, 200,
         "Response parse failed: the response envelope is not a JSON object", false},
    };
    for (const auto& c : cases) {
        // Signed in afresh for each case, because a 401 case empties the session and would hide
        // whether the next one clears it.
        session.Token = "live-token";
        session.UserId = "u";
        session.ExpiresAt = Now + 100;
        // A null pointer stands for a network layer that gave no response at all.
        const auto r = GameServerApi::ParseResponse<RechargeCreateResponseData>(
            c.response ? &*c.response : nullptr, session);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.Success, c.success);
        EXPECT_EQ(r.StatusCode, c.status);
        // For these cases only the beginning is compared, since what follows may be the parser's
        // own wording, as with the HTML page.
        if (c.error.rfind("Response parse failed: ", 0) == 0)
            EXPECT_EQ(r.ErrorMessage.rfind(c.error, 0), 0u) << r.ErrorMessage;
        else
            EXPECT_EQ(r.ErrorMessage, c.error);
        // The raw body is kept for failures as well, including text that could not be parsed.
        EXPECT_EQ(r.RawBody, c.response ? c.response->Body : "");
        EXPECT_EQ(session.Token.empty(), c.clearsSession);
        // Clearing has to reach storage too, or the old sign-in would come back at the next load.
        if (c.clearsSession) {
            EXPECT_EQ(preferences.getString(JwtSession::ExpiresAtKey), "0") << "cleared and saved";
            EXPECT_FALSE(credentials.get(JwtSession::TokenKey));
        }
    }
    // Picks "ok" and "null data" by position, so a case inserted above them shifts these indexes.
    // The second shows that a success can come without Data, which callers must check before using
    // it.
    const auto ok = GameServerApi::ParseResponse<RechargeCreateResponseData>(&*cases[7].response, session);
    ASSERT_TRUE(ok.Data);
    EXPECT_EQ(ok.Data->order_no, "O-1");
    EXPECT_FALSE(GameServerApi::ParseResponse<RechargeCreateResponseData>(&*cases[8].response, session).Data);
}

TEST_F(GameServerApiTest, MissingConfigurationFailsAtOnceWithoutSendingOrLogging) {
    engine::log::LogCapture log;
    // A copy, so the fixture's api keeps its complete configuration.
    GoogleSdkLocalConfig noSecret = config;
    noSecret.appSecret.clear();
    GameServerApi incomplete(noSecret, client, session);
    std::optional<ServiceResult<RedeemResponseData>> result;
    incomplete.Redeem(host, {"A"}, [&](const auto& r) { result = r; });
    // No frame has been stepped: the callback ran inside the Redeem call.
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->Success);
    EXPECT_EQ(result->StatusCode, 0);
    EXPECT_EQ(result->ErrorMessage, "Game server config is missing.");
    EXPECT_TRUE(client.sent.empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(GameServerApiTest, AHostThatGoesAwayGetsNoCallbackAndAnInactiveOneFailsAtOnce) {
    // This request stays unanswered, so it is still waiting when its host is destroyed.
    client.QueueNever();
    int calls = 0;
    api.Redeem(host, {"A"}, [&](const auto&) { ++calls; });
    world.frames(2);
    host->object().destroy();
    world.frames(2);
    EXPECT_EQ(calls, 0);

    auto* sleeping = world->createObject("Asleep")->addComponent<testing::RoutineHost>();
    // An inactive object cannot run the request's routine, so the call reports failure at once
    // instead of leaving the caller waiting. A null host gets the same answer.
    sleeping->object().setActive(false);
    std::optional<ServiceResult<RedeemResponseData>> result;
    api.Redeem(sleeping, {"A"}, [&](const auto& r) { result = r; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->ErrorMessage, "Request host is not active.");
    api.Redeem(nullptr, {"A"}, [&](const auto& r) { result = r; });
    EXPECT_EQ(result->ErrorMessage, "Request host is not active.");
}

TEST_F(GameServerApiTest, AnUnauthorisedAnswerToATokenlessCallSignsOutOnce) {
    client.Queue(FakeNetworkClient::Json(401, R"({"code":401,"message":"unauthorized"})"));
    std::optional<ServiceResult<CloudSaveLoadData>> result;
    api.LoadCloudData(host, "k", [&](const auto& r) { result = r; });
    world.frames(2);
    ASSERT_TRUE(result);
    // The session was empty from the start, so the request went out unauthorised.
    EXPECT_EQ(client.sent[0].FindHeader("Authorization"), nullptr);
    EXPECT_EQ(result->StatusCode, 401);
    EXPECT_EQ(result->RawBody, R"({"code":401,"message":"unauthorized"})");
    // The cleared state is saved even though there was no token to remove.
    EXPECT_EQ(preferences.getString(JwtSession::ExpiresAtKey), "0");
}

// Both requests are made before a frame runs, so both carry the token of that moment. The first
// answer, a 401, then clears the session; a request that read the token only when sent could go
// out without it. The second answer's success does not bring the token back.
TEST_F(GameServerApiTest, ARequestBuiltBeforeASignOutKeepsItsToken) {
    session.Token = "old-token-123";
    client.Queue(FakeNetworkClient::Json(401, ""));
    client.Queue(FakeNetworkClient::Json(200, R"({"code":0,"data":{}})"));
    // A null callback is accepted: the request still runs, and its effect on the session still
    // happens.
    api.Redeem(host, {"A"}, nullptr);
    api.Redeem(host, {"B"}, nullptr);
    world.frames(2);
    ASSERT_EQ(client.sent.size(), 2u);
    EXPECT_EQ(*client.sent[1].FindHeader("Authorization"), "Bearer old-token-123");
    EXPECT_EQ(session.Token, "");
}

TEST_F(GameServerApiTest, TheLegalBundleArrivesNormalised) {
    // The answer has a single policy and no documents list. The result must still offer that
    // policy as the first document, under a policy set id starting with "compat_".
    client.Queue(FakeNetworkClient::Json(200, R"({"code":0,"data":{"privacy_policy":{"raw_text":"p"}}})"));
    std::optional<ServiceResult<LoginLegalBundleResponseData>> result;
    api.GetLoginLegalBundle(host, "en-US", [&](const auto& r) { result = r; });
    world.frames(2);
    // Each level is checked before the next is dereferenced, because both Data and documents may
    // be absent.
    ASSERT_TRUE(result && result->Success && result->Data && result->Data->documents);
    EXPECT_EQ((*result->Data->documents)[0]->document_type, "privacy_policy");
    EXPECT_EQ(result->Data->policy_set_id.rfind("compat_", 0), 0u);
}

// The two lines are compared in full because they set what may be logged: the signature is cut to
// its first six characters plus its length of 32, and the bearer token is replaced altogether,
// while the bodies appear as they are.
TEST_F(GameServerApiTest, ExchangesAreLoggedInTwoLinesWithTheirRequestId) {
    engine::log::LogCapture log;
    session.Token = "live-session-token-0123456789";
    client.Queue(FakeNetworkClient::Json(200, R"({"code":0,"data":{"order_no":"O-9"}})"));
    api.CreateRechargeOrder(host, {"com.tessivane.gp99"}, nullptr);
    world.frames(2);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // Takes the eight-character id from the first line, so the comparison with the second proves
    // that both carry the same one and can be paired in a busy log.
    const std::string id = lines[0].text.substr(std::string("GameServerApi[").size(), 8);
    const std::string sign = *client.sent[0].FindHeader("X-Sign");
    EXPECT_EQ(lines[0].text, "GameServerApi[" + id +
                                 "]: request method=POST url=https://game.example/api/v1/recharge/create "
                                 "requiresAuth=True timeout=5 "
                                 "headers={X-App-Id=quillory-test-app, X-Timestamp=" +
                                 std::to_string(Now) + ", X-Sign=" + sign.substr(0, 6) +
                                 "...(32), Content-Type=application/json, Authorization=Bearer <redacted>} "
                                 "body={\"product_id\":\"com.tessivane.gp99\"}");
    EXPECT_EQ(lines[1].text,
              "GameServerApi[" + id +
                  "]: response method=POST url=https://game.example/api/v1/recharge/create "
                  "transportSuccess=True statusCode=200 networkError=<empty> businessSuccess=True "
                  "businessError=<empty> rawBody={\"code\":0,\"data\":{\"order_no\":\"O-9\"}}");
}

}  // namespace
}  // namespace online
