// The sign-in provider and its bridge through the real JVM and the desktop sign-in class, against
// the fake identity provider; the editor stub; nonces and masking.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "engine/core/Log.h"
#include "java/support/StandInFixture.h"
#include "online/auth/EditorSignInStub.h"
#include "online/auth/GoogleIdSignInBridge.h"
#include "online/auth/GoogleLoginProvider.h"
#include "online/network/GoogleSdkLocalConfig.h"
#include "support/SecretsUsed.h"

namespace online {
namespace {

using engine::java::callStatic;

// Serves as the configured client id and as the audience expected in the tokens. Log lines show
// only its first 12 characters, "fake-web-cli...".
constexpr const char* WebClient = "fake-web-client.apps.dev.test";

TEST(GoogleIdSignInBridgeTest, NoncesAreThirtyTwoUrlSafeCharactersAndFresh) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string n = GoogleIdSignInBridge::GenerateNonce();
        ASSERT_EQ(n.size(), 32u);
        // Letters, digits, "-" and "_" form the URL-safe Base64 alphabet; finding no character
        // outside it means the nonce needs no escaping in a URL.
        EXPECT_EQ(n.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << n;
        seen.insert(n);
    }
    // The set drops duplicates, so a size of 200 means that all the nonces drawn were different.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(GoogleIdSignInBridgeTest, MaskValue) {
    struct Case {
        const char* value;
        std::size_t keep;
        const char* masked;
    };
    // `keep` is the number of characters left readable. A value of exactly that length is shown
    // whole without dots; with 13 characters and a keep of 12, the last one is replaced by "...".
    // An empty value gets a placeholder, so a log line shows that it was missing.
    const Case cases[] = {
        {"", 12, "<empty>"},
        {"123456789012", 12, "123456789012"},
        {"1234567890123", 12, "123456789012..."},
        {"abc", 2, "ab..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoogleIdSignInBridge::MaskValue(c.value, c.keep), c.masked) << c.value;
}

TEST(GoogleSignInBridgeResultTest, PayloadParsing) {
    std::string error;
    auto full = GoogleSignInBridgeResult::Parse(
        R"({"success":true,"userCancelled":false,"noCredentialAvailable":false,"errorMessage":"",)"
        R"("idToken":"t","displayName":"Zoë"})",
        error);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->success);
    EXPECT_EQ(full->displayName, "Zoë");
    // Fields that are absent keep their defaults and a null message is accepted, so the Java side
    // may send just the fields that matter.
    auto sparse = GoogleSignInBridgeResult::Parse(R"({"userCancelled":true,"errorMessage":null})", error);
    ASSERT_TRUE(sparse);
    EXPECT_TRUE(sparse->userCancelled);
    EXPECT_FALSE(sparse->success);
    // Empty text and JSON that is not an object both give no result, which the bridge later turns
    // into its invalid-payload error.
    for (const char* nothing : {"", "null", "[1]", "42"}) {
        EXPECT_FALSE(GoogleSignInBridgeResult::Parse(nothing, error)) << nothing;
    }
    EXPECT_FALSE(GoogleSignInBridgeResult::Parse("{\"success\": tru", error));
    EXPECT_FALSE(error.empty()) << "a text that is not JSON carries the parser's message";
    // A field of the wrong type rejects the whole payload instead of being converted, and the
    // error names the field.
    EXPECT_FALSE(GoogleSignInBridgeResult::Parse(R"({"success":"yes"})", error));
    EXPECT_NE(error.find("success"), std::string::npos);
    auto out = GoogleSignOutBridgeResult::Parse(R"({"success":false,"errorMessage":"busy"})", error);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->errorMessage, "busy");
}

TEST(EditorSignInStubTest, AnswersFromTheConfiguration) {
    GoogleSdkLocalConfig config;
    // The stub keeps a pointer to the configuration, not a copy. The token set further down is
    // therefore seen by the same stub, and the configuration has to outlive it.
    EditorSignInStub stub(&config);
    EXPECT_TRUE(stub.IsAvailable());
    PlatformSignInResult got;
    // The callback runs before the call returns, so `got` can be read on the next line. This test
    // runs without a world or frames.
    stub.SignInInteractively(nullptr, [&](const PlatformSignInResult& r) { got = r; });
    EXPECT_FALSE(got.Success);
    EXPECT_TRUE(got.NoCredentialAvailable);
    EXPECT_EQ(got.ErrorMessage, "Editor fake id token is not configured.");

    config.editorFakeIdToken = "editor-token";
    stub.TrySilentSignIn(nullptr, [&](const PlatformSignInResult& r) { got = r; });
    EXPECT_TRUE(got.Success);
    EXPECT_EQ(got.IdToken, "editor-token");
    EXPECT_EQ(got.Nonce, "editor-nonce");
    EXPECT_EQ(got.DisplayName, "Editor Player");
    PlatformSignOutResult out;
    stub.SignOut(nullptr, [&](const PlatformSignOutResult& r) { out = r; });
    EXPECT_TRUE(out.Success);
    stub.SignOut(nullptr, nullptr);  // no callback, nothing to answer
}

// Runs the provider against the Java sign-in class. The provider is created in each test, but the
// bridge behind it is a single shared object found through instance(), so it has to be cleaned up
// separately.
class GoogleLoginProviderTest : public engine::java::testing::StandInFixture {
  protected:
    void SetUp() override {
        StandInFixture::SetUp();
        config.googleWebClientId = WebClient;
    }
    void TearDown() override {
        // The bridge outlives the local provider of a test. Destroying it here keeps a pending
        // attempt from reaching the next test; the pointer is null when no bridge was created.
        if (auto* b = GoogleIdSignInBridge::instance())
            b->object().destroy();
        StandInFixture::TearDown();
    }
    // Runs frames until the callback has been called (bounded).
    bool await(const bool& answered) {
        // `answered` has to be a reference: a copy would keep the value it had at the call, and
        // the wait could not end before its bound.
        return frameUntil([&] { return answered; });
    }
    static void script(const char* outcome) {
        // Tests that start several attempts call this beforehand, once for each attempt.
        ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", outcome).ok());
    }
    // Asks the fake services for the claims inside a token. A failed call becomes JSON null, and
    // text that cannot be parsed becomes a discarded value instead of an exception. The type of
    // the nonce is checked before it is read, since reading another type as a string would throw.
    static nlohmann::json claims(const std::string& token) {
        auto text = callStatic<std::string>("com.quillory.probe.FakeDevServices", "claims", token);
        auto parsed = nlohmann::json::parse(text.valueOr("null"), nullptr, false);
        engine::testing::recordSecretUsed(token);
        if (parsed.is_object() && parsed.contains("nonce") && parsed["nonce"].is_string())
            engine::testing::recordSecretUsed(parsed["nonce"].get<std::string>());
        return parsed;
    }

    GoogleSdkLocalConfig config;
};

TEST_F(GoogleLoginProviderTest, WithoutAWebClientIdSignInIsRefused) {
    // Two ways to have no client id: no configuration at all, and one whose id is empty. SetUp
    // fills the id in, so it is cleared here.
    const GoogleSdkLocalConfig* configs[] = {nullptr, &config};
    for (const GoogleSdkLocalConfig* c : configs) {
        config.googleWebClientId.clear();
        GoogleLoginProvider provider(c);
        EXPECT_FALSE(provider.IsAvailable());
        PlatformSignInResult got;
        // Starts as true so that the check below passes only if the callback really wrote a
        // failure; a default value could hide a callback that was not called.
        got.Success = true;
        provider.SignInInteractively(nullptr, [&](const PlatformSignInResult& r) { got = r; });
        EXPECT_FALSE(got.Success);
        EXPECT_EQ(got.ErrorMessage, "Google Web Client ID is not configured.");
    }
}

TEST_F(GoogleLoginProviderTest, AnInteractiveSignInYieldsATokenForItsNonce) {
    engine::log::LogCapture log;
    GoogleLoginProvider provider(&config);
    EXPECT_TRUE(provider.IsAvailable());
    script("dev-bob");
    bool answered = false;
    PlatformSignInResult got;
    provider.SignInInteractively(nullptr, [&](const PlatformSignInResult& r) {
        got = r;
        answered = true;
    });
    ASSERT_TRUE(await(answered));
    EXPECT_TRUE(got.Success) << got.ErrorMessage;
    EXPECT_EQ(got.DisplayName, "Bob Dev");
    EXPECT_EQ(got.Nonce.size(), 32u);
    // A claim that is missing is read as an empty string below, and that cannot equal a nonce of
    // 32 characters.
    const auto c = claims(got.IdToken);
    EXPECT_EQ(c.value("nonce", ""), got.Nonce) << "the token carries this attempt's nonce";
    EXPECT_EQ(c.value("aud", ""), WebClient);
    // The log shows the masked client id and just the length of the nonce, enough to follow an
    // attempt without revealing its values.
    EXPECT_TRUE(log.contains(
        "GoogleIdSignInBridge: BeginSignIn silent=False webClientId=fake-web-cli... nonceLength=32"));
    EXPECT_TRUE(
        log.contains("GoogleIdSignInBridge: OnGoogleSignInResult success=True userCancelled=False "
                     "noCredentialAvailable=False tokenLength="));
    EXPECT_FALSE(log.contains(got.IdToken)) << "the token is never logged";

    // Silent sign-in now finds the chosen account, with a fresh nonce.
    answered = false;
    PlatformSignInResult silent;
    provider.TrySilentSignIn(nullptr, [&](const PlatformSignInResult& r) {
        silent = r;
        answered = true;
    });
    ASSERT_TRUE(await(answered));
    EXPECT_TRUE(silent.Success);
    EXPECT_NE(silent.Nonce, got.Nonce);
    // Each result must match the nonce of its own attempt. A token reused from the first sign-in
    // would carry the old nonce and fail here.
    EXPECT_EQ(claims(silent.IdToken).value("nonce", ""), silent.Nonce);
    EXPECT_TRUE(log.contains("BeginSignIn silent=True"));
}

TEST_F(GoogleLoginProviderTest, FailuresOfTheJavaSide) {
    struct Case {
        const char* script;
        bool cancelled, noCredential;
        const char* error;
    };
    // The last two rows end in the same message but get there differently: "null" is valid JSON
    // without an object in it, while the other text cannot be parsed at all and also logs a
    // warning.
    const Case cases[] = {
        {"cancel", true, false, "The user cancelled the sign-in."},
        {"no_credential", false, true, "No credentials available."},
        {"error:Device offline.", false, false, "Device offline."},
        {"null", false, false, "Google sign-in returned an invalid payload."},
        {"badjson", false, false, "Google sign-in returned an invalid payload."},
    };
    GoogleLoginProvider provider(&config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new capture for each row, so a warning from one row cannot count for another.
        engine::log::LogCapture log;
        script(c.script);
        bool answered = false;
        PlatformSignInResult got;
        provider.SignInInteractively(nullptr, [&](const PlatformSignInResult& r) {
            got = r;
            answered = true;
        });
        ASSERT_TRUE(await(answered));
        EXPECT_FALSE(got.Success);
        EXPECT_EQ(got.UserCancelled, c.cancelled);
        EXPECT_EQ(got.NoCredentialAvailable, c.noCredential);
        EXPECT_EQ(got.ErrorMessage, c.error);
        // A failed attempt still reports the nonce it was started with.
        EXPECT_EQ(got.Nonce.size(), 32u);
        // Compares two booleans, so it demands the warning for the badjson row and its absence for
        // the other rows.
        EXPECT_EQ(
            log.contains(engine::log::Level::Warning, "GoogleIdSignInBridge: failed to parse payload. "),
            std::string(c.script) == "badjson");
    }
}

TEST_F(GoogleLoginProviderTest, ASecondSignInAnswersTheFirstAndTakesTheAnswer) {
    GoogleLoginProvider provider(&config);
    script("dev-alice");
    script("dev-carol");
    std::vector<PlatformSignInResult> first, second;
    // The callbacks append to vectors so that a second answer to either caller would show up as a
    // wrong size.
    provider.SignInInteractively(nullptr, [&](const PlatformSignInResult& r) { first.push_back(r); });
    provider.SignInInteractively(nullptr, [&](const PlatformSignInResult& r) { second.push_back(r); });
    ASSERT_EQ(first.size(), 1u) << "the earlier caller is answered at once";
    EXPECT_FALSE(first[0].Success);
    EXPECT_EQ(first[0].ErrorMessage, GoogleIdSignInBridge::SupersededText);
    ASSERT_TRUE(frameUntil([&] { return !second.empty(); }));
    // Let the superseded attempt's answer arrive too, whichever came first.
    for (int i = 0; i < 20; ++i)
        world.frame();
    ASSERT_EQ(second.size(), 1u);
    ASSERT_TRUE(second[0].Success);
    // Both scripted accounts can sign in, so success alone does not show which attempt was
    // answered. The nonce inside the token does: it must be the one the second attempt created.
    EXPECT_EQ(claims(second[0].IdToken).value("nonce", ""), second[0].Nonce)
        << "the newer caller never gets the older attempt's token";
    EXPECT_EQ(first.size(), 1u);
}

TEST_F(GoogleLoginProviderTest, ACallerThatStartsAgainWhenReplacedIsAnsweredToo) {
    GoogleLoginProvider provider(&config);
    for (int i = 0; i < 3; ++i)
        script("cancel");
    std::vector<std::string> nested, latest;
    bool restarted = false;
    // When the second call below replaces this attempt, this callback runs inside that call and
    // starts a nested attempt. The second call then continues and has to replace the nested one
    // too. The flag limits the restart to one, or each replacement could start another attempt.
    provider.SignInInteractively(nullptr, [&](const PlatformSignInResult&) {
        if (restarted)
            return;
        restarted = true;
        provider.SignInInteractively(
            nullptr, [&](const PlatformSignInResult& r) { nested.push_back(r.ErrorMessage); });
    });
    provider.SignInInteractively(nullptr,
                                 [&](const PlatformSignInResult& r) { latest.push_back(r.ErrorMessage); });
    // True without a frame having run, which shows that the replaced caller was answered within
    // the second call.
    ASSERT_TRUE(restarted);
    EXPECT_EQ(nested, std::vector<std::string>{GoogleIdSignInBridge::SupersededText});
    ASSERT_TRUE(frameUntil([&] { return !latest.empty(); }));
    for (int i = 0; i < 20; ++i)
        world.frame();
    // Three attempts were scripted to be cancelled, but only the answer to the last may arrive
    // here. Comparing the whole vector checks the number of answers together with the text.
    EXPECT_EQ(latest, std::vector<std::string>{"The user cancelled the sign-in."})
        << "one answer, the last attempt's";
}

TEST_F(GoogleLoginProviderTest, AnEmptyClassNameFallsBackToTheDefaultAndAMissingClassFailsAtOnce) {
    config.googleCredentialBridgeClassName = "";
    GoogleLoginProvider provider(&config);
    // Creates the bridge before a sign-in is started, so that its class name can be looked at.
    provider.Initialize();
    EXPECT_EQ(GoogleIdSignInBridge::instance()->nativeClassName(),
              GoogleIdSignInBridge::DefaultNativeClassName);

    // Changed after the provider was built. The provider reads the configuration again for each
    // sign-in, so the new name takes effect at once.
    config.googleCredentialBridgeClassName = "com.quillory.probe.NoSuchBridge";
    PlatformSignInResult got;
    bool answered = false;
    provider.SignInInteractively(nullptr, [&](const PlatformSignInResult& r) {
        got = r;
        answered = true;
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(got.Success);
    EXPECT_NE(got.ErrorMessage.find("com.quillory.probe.NoSuchBridge"), std::string::npos);
    // A start that fails must not stay pending, or the bridge would wait for an answer that no
    // class is going to send.
    EXPECT_FALSE(GoogleIdSignInBridge::instance()->signInPending());
}

TEST_F(GoogleLoginProviderTest, AnUnansweredSignInTimesOutRecoverablyAndItsLateAnswerIsDropped) {
    // This class does not answer by itself, so the test decides when a payload arrives.
    config.googleCredentialBridgeClassName = "com.quillory.probe.SilentCredentialBridge";
    GoogleLoginProvider provider(&config);
    bool answered = false;
    PlatformSignInResult got;
    provider.TrySilentSignIn(nullptr, [&](const PlatformSignInResult& r) {
        got = r;
        answered = true;
    });
    // Converts the bound into frames at 60 per second and stops two short; a bound of 10 s would
    // give 598 frames. The 0.1 s that follow are about six frames and carry the wait past the
    // bound.
    const int frames = static_cast<int>(GoogleIdSignInBridge::SignInTimeoutSeconds * 60.0) - 2;
    world.frames(frames);
    EXPECT_FALSE(answered) << "still waiting just before the bound";
    world.seconds(0.1);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(got.Success);
    EXPECT_TRUE(got.UserCancelled) << "the start-up may offer to try again";
    EXPECT_EQ(got.ErrorMessage, GoogleIdSignInBridge::SignInTimedOutText);

    // The late answer of that attempt does not reach the next caller.
    bool again = false;
    PlatformSignInResult next;
    provider.TrySilentSignIn(nullptr, [&](const PlatformSignInResult& r) {
        next = r;
        again = true;
    });
    // The payloads do not say which attempt they belong to, so the order of arrival decides. The
    // first one after a timeout is charged to the attempt that timed out and dropped; the second
    // one answers the current caller.
    engine::java::messages::post({GoogleIdSignInBridge::BridgeObjectName, "OnGoogleSignInResult",
                                  R"({"success":false,"errorMessage":"late"})"});
    world.frame();
    EXPECT_FALSE(again);
    engine::java::messages::post({GoogleIdSignInBridge::BridgeObjectName, "OnGoogleSignInResult",
                                  R"({"success":false,"noCredentialAvailable":true,"errorMessage":"none"})"});
    world.frame();
    ASSERT_TRUE(again);
    EXPECT_EQ(next.ErrorMessage, "none");
}

TEST_F(GoogleLoginProviderTest, SignOutThroughJavaAndItsInvalidPayload) {
    GoogleLoginProvider provider(&config);
    bool answered = false;
    PlatformSignOutResult got;
    provider.SignOut(nullptr, [&](const PlatformSignOutResult& r) {
        got = r;
        answered = true;
    });
    ASSERT_TRUE(await(answered));
    EXPECT_TRUE(got.Success);

    // Switches to the class that stays silent, so the only answer to the second sign-out is the
    // payload posted below.
    config.googleCredentialBridgeClassName = "com.quillory.probe.SilentCredentialBridge";
    answered = false;
    provider.SignOut(nullptr, [&](const PlatformSignOutResult& r) {
        got = r;
        answered = true;
    });
    engine::java::messages::post({GoogleIdSignInBridge::BridgeObjectName, "OnGoogleSignOutResult", "null"});
    world.frame();
    ASSERT_TRUE(answered);
    EXPECT_FALSE(got.Success);
    EXPECT_EQ(got.ErrorMessage, "Google sign-out returned an invalid payload.");

    // An answer nobody waits for is dropped.
    engine::java::messages::post({GoogleIdSignInBridge::BridgeObjectName, "OnGoogleSignInResult", "{}"});
    world.frame();
}

}  // namespace
}  // namespace online
