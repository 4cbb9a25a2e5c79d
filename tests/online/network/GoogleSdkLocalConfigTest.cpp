/*
 * Checks how the local configuration is loaded from a JSON resource and, optionally, from an
 * overlay file on top of it. Tests place the resource text in memory under the expected path, load
 * it, and compare the fields and the captured log. Text that cannot be read leaves the values that
 * stood before it: the defaults for the resource, the packaged values for the overlay. Several
 * tests also make sure that a parse error is logged without quoting a secret. One test reads the
 * real packaged resource instead.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "online/network/GoogleSdkLocalConfig.h"

namespace online {
namespace {

// Shared by the tests in which loading falls back, so a changed default has to be changed here
// too. It covers the server fields, the timeout, the login rules and the two derived checks, but
// not every field of the configuration.
void ExpectDefaults(const GoogleSdkLocalConfig& c) {
    EXPECT_EQ(c.gameServerBaseUrl, "");
    EXPECT_EQ(c.appId, "");
    EXPECT_EQ(c.appSecret, "");
    EXPECT_EQ(c.timeoutSeconds, 30);
    EXPECT_EQ(c.cloudSaveDataKey, "player_data");
    EXPECT_EQ(c.editorFakeDisplayName, "Editor Player");
    EXPECT_FALSE(c.allowLoginWhenNoLegalDocument);
    EXPECT_TRUE(c.requireAgreementCheckbox);
    EXPECT_EQ(c.googleCredentialBridgeClassName, "com.tessivane.gp.googleauth.GoogleCredentialBridge");
    EXPECT_FALSE(c.HasGameServerConfig());
    EXPECT_FALSE(c.HasGoogleClientConfig());
}

class GoogleSdkLocalConfigTest : public ::testing::Test {
  protected:
    // The root does not exist, so a resource can only come from addOverride, and a test that adds
    // none sees it as absent.
    engine::Resources resources{"/nonexistent-resource-root"};
    engine::log::LogCapture log;
};

// An absent resource is an accepted state, not an error, hence the check that nothing was logged
// as a parse failure.
TEST_F(GoogleSdkLocalConfigTest, AMissingResourceGivesTheDefaults) {
    ExpectDefaults(GoogleSdkLocalConfig::Load(resources));
    EXPECT_FALSE(log.contains(engine::log::Level::Error, "parse failed"));
}

// One field of the wrong type spoils the whole text rather than just that field, and so does a
// number too large for its field. A JSON null is the exception: it gives the defaults without an
// error, whereas empty text is reported as a parse failure.
TEST_F(GoogleSdkLocalConfigTest, NullOrMalformedTextGivesTheDefaults) {
    struct Case {
        const char* text;
        bool logsParseFailure;
    } cases[] = {
        {"null", false},
        {"{not json", true},
        {"", true},
        {"[1, 2]", true},
        {R"({"timeoutSeconds": "thirty"})", true},
        {R"({"timeoutSeconds": 99999999999})", true},
        {R"({"appId": 12})", true},
    };
    for (const auto& c : cases) {
        // Without this, an error logged for an earlier row would be taken for one from the current
        // row.
        log.clear();
        resources.addOverride(GoogleSdkLocalConfig::ResourcePath, c.text);
        SCOPED_TRACE(c.text);
        ExpectDefaults(GoogleSdkLocalConfig::Load(resources));
        EXPECT_EQ(log.contains(engine::log::Level::Error, "GoogleSdkLocalConfig parse failed: "),
                  c.logsParseFailure);
    }
}

// Unknown keys are ignored and not treated as a parse failure, and fields that the text leaves out
// keep their defaults.
TEST_F(GoogleSdkLocalConfigTest, OnlyTheServerFieldsKeepEveryOtherDefault) {
    resources.addOverride(GoogleSdkLocalConfig::ResourcePath,
                          R"({"gameServerBaseUrl": "https://game.example", "appId": "app",
                              "appSecret": "s3cr3t", "unknownKey": [1]})");
    const auto c = GoogleSdkLocalConfig::Load(resources);
    EXPECT_EQ(c.gameServerBaseUrl, "https://game.example");
    EXPECT_EQ(c.appId, "app");
    EXPECT_EQ(c.appSecret, "s3cr3t");
    EXPECT_TRUE(c.HasGameServerConfig());
    EXPECT_EQ(c.timeoutSeconds, 30);
    // The save key is the configured data key behind a fixed prefix, so the default key is
    // prefixed too.
    EXPECT_EQ(c.GetCloudSaveKey(), "com.tessivane.gp.player_data");
    EXPECT_TRUE(c.requireAgreementCheckbox);
    EXPECT_FALSE(c.allowLoginWhenNoLegalDocument);
    EXPECT_EQ(c.googleCredentialBridgeClassName, "com.tessivane.gp.googleauth.GoogleCredentialBridge");
    EXPECT_FALSE(c.HasGoogleClientConfig());
}

// Values are chosen to differ from the defaults that are checked above, such as a timeout of 0
// against 30 and a checkbox of false against true, so a field that is not read would show.
TEST_F(GoogleSdkLocalConfigTest, EveryFieldIsRead) {
    resources.addOverride(GoogleSdkLocalConfig::ResourcePath, R"({
        "gameServerBaseUrl": "u", "appId": "a", "appSecret": "s", "timeoutSeconds": 0,
        "cloudSaveDataKey": "slot2", "googleProjectId": "p", "googleWebClientId": "w",
        "googleAndroidClientId": "ac", "uploadKeySha1": "k1", "appSigningSha1": "k2",
        "editorUseLegacyPurchase": true, "editorFakeIdToken": "t", "editorFakeDisplayName": "n",
        "bypassLoginInEditor": true, "allowLoginWhenNoLegalDocument": true,
        "requireAgreementCheckbox": false, "googleCredentialBridgeClassName": "b.C"})");
    const auto c = GoogleSdkLocalConfig::Load(resources);
    // Zero is passed on as it stands; loading neither replaces nor raises it.
    EXPECT_EQ(c.timeoutSeconds, 0);
    EXPECT_EQ(c.GetCloudSaveKey(), "com.tessivane.gp.slot2");
    EXPECT_EQ(c.googleProjectId, "p");
    EXPECT_EQ(c.googleWebClientId, "w");
    EXPECT_TRUE(c.HasGoogleClientConfig());
    EXPECT_EQ(c.googleAndroidClientId, "ac");
    EXPECT_EQ(c.uploadKeySha1, "k1");
    EXPECT_EQ(c.appSigningSha1, "k2");
    EXPECT_TRUE(c.editorUseLegacyPurchase);
    EXPECT_EQ(c.editorFakeIdToken, "t");
    EXPECT_EQ(c.editorFakeDisplayName, "n");
    EXPECT_TRUE(c.bypassLoginInEditor);
    EXPECT_TRUE(c.allowLoginWhenNoLegalDocument);
    EXPECT_FALSE(c.requireAgreementCheckbox);
    EXPECT_EQ(c.googleCredentialBridgeClassName, "b.C");
}

// A raw control character is not allowed inside a JSON string, so parsing stops in the middle of
// the secret's own value. A parser message that quotes what it has just read would then carry the
// secret into the log.
TEST_F(GoogleSdkLocalConfigTest, AParseErrorNeverQuotesTheSecret) {
    resources.addOverride(GoogleSdkLocalConfig::ResourcePath, "{\"appSecret\": \"topsecretvalue\x01\"}");
    ExpectDefaults(GoogleSdkLocalConfig::Load(resources));
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "GoogleSdkLocalConfig parse failed: "));
    // Looks for the beginning of the value only, so a partly quoted secret is caught as well.
    EXPECT_FALSE(log.contains("topsecret"));
}

TEST_F(GoogleSdkLocalConfigTest, ThePackagedConfigurationPointsAtTheLoopbackServerAndHoldsNoSecret) {
    // Uses a Resources object of its own, because the fixture's points at a root that does not
    // exist.
    const auto c = GoogleSdkLocalConfig::Load(engine::Resources(engine::Resources::packagedRoot()));
    EXPECT_EQ(c.gameServerBaseUrl, "http://127.0.0.1:18480");
    EXPECT_EQ(c.googleWebClientId, "quillory-dev-web-client");
    EXPECT_FALSE(c.appId.empty());
    EXPECT_EQ(c.appSecret, "");
    EXPECT_FALSE(c.HasGameServerConfig());
    EXPECT_FALSE(log.contains(engine::log::Level::Error, "GoogleSdkLocalConfig"));
}

// Adds an overlay file on disk to the fixture above. The packaged part sets only the server
// address and the app id, so a secret seen in a test must have come from the overlay.
class GoogleSdkLocalConfigOverlayTest : public GoogleSdkLocalConfigTest {
  protected:
    void SetUp() override {
        resources.addOverride(GoogleSdkLocalConfig::ResourcePath,
                              R"({"gameServerBaseUrl": "http://127.0.0.1:18480", "appId": "quillory-dev"})");
    }
    // Removing a file that was never written is not an error, so tests without an overlay need no
    // special case.
    void TearDown() override { std::filesystem::remove(overlay); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next load reads it.
    void writeOverlay(const std::string& text) { std::ofstream(overlay, std::ios::binary) << text; }
    // The process id keeps test processes running at the same time from sharing a file.
    const std::string overlay = (std::filesystem::temp_directory_path() /
                                 ("quillory-overlay-" + std::to_string(::getpid()) + ".json"))
                                    .string();
};

// The overlay is applied field by field: what it names replaces the packaged value, and the rest
// stays. Together the two sources complete the server configuration.
TEST_F(GoogleSdkLocalConfigOverlayTest, TheOverlayFillsInTheSecretAndOverridesWhatItNames) {
    writeOverlay(R"({"appSecret": "overlay-secret-5d1e", "gameServerBaseUrl": "http://127.0.0.1:28480"})");
    const auto c = GoogleSdkLocalConfig::Load(resources, overlay);
    EXPECT_EQ(c.appSecret, "overlay-secret-5d1e");
    EXPECT_EQ(c.gameServerBaseUrl, "http://127.0.0.1:28480");
    EXPECT_EQ(c.appId, "quillory-dev");  // kept from the packaged file
    EXPECT_TRUE(c.HasGameServerConfig());
}

// A bad overlay is dropped as a whole but logged under its own message, while an absent one is
// passed over silently.
TEST_F(GoogleSdkLocalConfigOverlayTest, AMissingOrMalformedOverlayLeavesThePackagedConfiguration) {
    struct Case {
        const char* text;  // nullptr: no overlay file
        bool logsParseFailure;
    } cases[] = {{nullptr, false},
                 {"{not json \"overlay-secret-77aa", true},
                 {"[1]", true},
                 {R"({"appSecret": 7})", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        log.clear();
        // The rows share one path, so a file left by an earlier row must not be read by this one.
        std::filesystem::remove(overlay);
        if (c.text)
            writeOverlay(c.text);
        const auto config = GoogleSdkLocalConfig::Load(resources, overlay);
        EXPECT_EQ(config.appId, "quillory-dev");
        EXPECT_EQ(config.appSecret, "");
        EXPECT_EQ(log.contains(engine::log::Level::Error, "GoogleSdkLocalConfig overlay parse failed: "),
                  c.logsParseFailure);
        // The second row breaks off inside a secret-like text, which the logged error must not
        // repeat.
        EXPECT_FALSE(log.contains("overlay-secret"));
    }
}

}  // namespace
}  // namespace online
