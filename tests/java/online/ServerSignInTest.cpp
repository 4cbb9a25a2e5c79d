// End to end: sign-in through the provider, the desktop sign-in class and the real development
// identity provider yields an ID token that the game server's /api/v1/auth/google accepts.
// Built when the server and its development services are part of the build.
#if defined(QUILLORY_DEVSERVICES_EXE) && defined(QUILLORY_SERVER_EXE)
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "java/support/ChildProcess.h"
#include "java/support/LoopbackServices.h"
#include "java/support/StandInFixture.h"
#include "online/auth/GoogleIdSignInBridge.h"
#include "online/auth/GoogleLoginProvider.h"
#include "online/network/GoogleSdkLocalConfig.h"
#include "support/SecretsUsed.h"

namespace online {
namespace {

using engine::java::callStatic;

// Takes a sign-in result from the provider and shows that the game server accepts its token. Setup
// brings up the identity services, starts the game server with their URL, and points the desktop
// classes at the same URL, so token issuer and token checker agree. The test drives frames until
// the provider's callback delivers a result, then authenticate posts it and splits the reply into
// status and JSON envelope. The web client id must be the same for the services, the server and
// the local config.
constexpr const char* WebClient = "quillory-e2e-web-client";
constexpr const char* AppId = "quillory-e2e";
// A test-only secret for a throwaway server on loopback.
constexpr const char* AppSecret = "e2e-secret-0123456789abcdef";

class ServerSignInTest : public engine::java::testing::StandInFixture {
  protected:
    void SetUp() override {
        StandInFixture::SetUp();
        // A fatal assertion leaves just the function it is in, so a failed base setup has to be
        // noticed here before any process is started.
        if (HasFatalFailure())
            return;
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/quillory-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        const std::string devUrl = engine::java::testing::StartDevServices(devservices, folder, WebClient);
        ASSERT_FALSE(devUrl.empty()) << "the development services did not start";
        const int serverPort =
            engine::java::testing::StartGameServer(server, folder, devUrl, AppId, AppSecret, WebClient);
        ASSERT_GT(serverPort, 0) << "the game server did not start";
        serverUrl = "http://127.0.0.1:" + std::to_string(serverPort);
        ASSERT_TRUE(callStatic("com.quillory.desktop.DevServices", "setBaseUrl", devUrl).ok());
        localConfig.googleWebClientId = WebClient;
    }
    void TearDown() override {
        if (auto* b = GoogleIdSignInBridge::instance())
            b->object().destroy();
        server.stop();
        devservices.stop();
        // The folder is still empty if setup stopped before mkdtemp succeeded. Both processes were
        // started with this folder, so they are stopped before it is deleted.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        StandInFixture::TearDown();
    }

    // The server's answer to a sign-in with this token and nonce: (status, envelope).
    std::pair<int, nlohmann::json> authenticate(const PlatformSignInResult& r) {
        engine::testing::recordSecretUsed(AppSecret);
        engine::testing::recordSecretUsed(r.IdToken);
        engine::testing::recordSecretUsed(r.Nonce);
        const nlohmann::json body = {{"id_token", r.IdToken},
                                     {"nonce", r.Nonce},
                                     {"display_name", r.DisplayName},
                                     {"accepted_terms", true}};
        auto answer = callStatic<std::string>("com.quillory.probe.ServerProbe", "postSigned", serverUrl,
                                              "/api/v1/auth/google", AppId, AppSecret, body.dump());
        EXPECT_TRUE(answer.ok()) << answer.error();
        // The probe answers with the status, a newline and the body: "200\n{...}" splits at index
        // 3 into 200 and the JSON from index 4. A failed call becomes status 0 with an empty body,
        // which parses to a discarded value instead of throwing.
        const std::string text = answer.valueOr("0\n");
        const auto newline = text.find('\n');
        auto envelope = nlohmann::json::parse(text.substr(newline + 1), nullptr, false);
        if (envelope.is_object() && envelope.contains("data") && envelope["data"].is_object())
            engine::testing::recordSecretUsed(envelope["data"].value("token", ""));
        return {std::atoi(text.substr(0, newline).c_str()), std::move(envelope)};
    }

    std::filesystem::path folder;
    engine::java::testing::ChildProcess devservices;
    engine::java::testing::ChildProcess server;
    std::string serverUrl;
    GoogleSdkLocalConfig localConfig;
};

TEST_F(ServerSignInTest, TheStandInsTokenSignsInToTheGameServer) {
    GoogleLoginProvider provider(&localConfig);
    // Scripting the account before the sign-in starts lets it finish without anyone choosing in
    // the account sheet.
    ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", "dev-alice").ok());
    bool answered = false;
    PlatformSignInResult got;
    // The result is stored before the flag is set, because the frame loop below stops waiting as
    // soon as it sees the flag.
    provider.SignInInteractively(nullptr, [&](const PlatformSignInResult& r) {
        got = r;
        answered = true;
    });
    ASSERT_TRUE(frameUntil([&] { return answered; }));
    ASSERT_TRUE(got.Success) << got.ErrorMessage;
    EXPECT_EQ(got.DisplayName, "Alice Dev");

    const auto [status, envelope] = authenticate(got);
    EXPECT_EQ(status, 200) << envelope.dump();
    // The default of -1 makes an envelope without a code fail, since 0 is the success value.
    EXPECT_EQ(envelope.value("code", -1), 0) << envelope.dump();
    ASSERT_TRUE(envelope.contains("data") && envelope["data"].is_object()) << envelope.dump();
    EXPECT_FALSE(envelope["data"].value("token", "").empty());
    EXPECT_FALSE(envelope["data"].value("user_id", "").empty());

    // The same token with another nonce is refused: the nonce binds it to this attempt.
    PlatformSignInResult replay = got;
    replay.Nonce = GoogleIdSignInBridge::GenerateNonce();
    const auto [replayStatus, refused] = authenticate(replay);
    // Here the default is 0, so a reply that lacks a code counts as accepted and fails the check.
    EXPECT_NE(refused.value("code", 0), 0) << refused.dump();
    (void)replayStatus;
}

}  // namespace
}  // namespace online
#endif
