// The desktop sign-in class, called as the sign-in bridge calls it, answering through the message
// path with its JSON, against the fake identity provider.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "java/support/StandInFixture.h"
#include "support/SecretsUsed.h"

namespace engine::java::testing {
namespace {

// Checks the JSON that the sign-in class sends back for scripted outcomes, chooser clicks, silent
// sign-ins, sign-outs and errors. A call names a receiver object in the world, and the Answers
// component on it appends what arrives to a list. The helpers detect a new answer by watching that
// list grow while frames run, so the count from before a call or click matters. A sign-in without
// a script or a remembered account opens the chooser, and the test then clicks a button and waits
// for the next answer.
constexpr const char* Bridge = "com.tessivane.gp.googleauth.GoogleCredentialBridge";
constexpr const char* WebClient = "fake-web-client.apps.dev.test";

// Keeps the messages in order of arrival as pairs of method name and text. The helpers compare the
// list's size and read its last entry, so entries must not be removed during a test.
class Answers : public Component, public JavaMessageReceiver {
  public:
    bool onJavaMessage(const std::string& method, const std::string& text) override {
        got.emplace_back(method, text);
        return true;
    }
    std::vector<std::pair<std::string, std::string>> got;
};

class CredentialBridgeTest : public StandInFixture {
  protected:
    void SetUp() override {
        StandInFixture::SetUp();
        // The object's name is the address that the Java side is given in signIn and
        // clearCredentialState, so the strings must stay equal.
        answers = world->createObject("SignInReceiver")->addComponent<Answers>();
    }
    // Starts a sign-in and waits for its answer's JSON text.
    std::string signIn(bool silent, const std::string& nonce = "nonce-123", const char* client = WebClient) {
        // Counted before the call, so that an answer counts as new however early it arrives.
        const std::size_t before = answers->got.size();
        EXPECT_TRUE(callStatic(Bridge, "signIn", activity(), "SignInReceiver", client, nonce, silent).ok());
        EXPECT_TRUE(frameUntil([&] { return answers->got.size() > before || sheets().showing(); }));
        // The marker is not JSON. A test that expects the chooser compares the text first, and one
        // that parses the text straight away throws if the chooser opens unexpectedly.
        if (sheets().showing())
            return "<chooser>";
        EXPECT_EQ(answers->got.back().first, "OnGoogleSignInResult");
        return answers->got.back().second;
    }
    // The count is a total since the test began, not a number of further answers: with three
    // answers already held, a caller waits for the next one by passing 4.
    std::string awaitAnswer(std::size_t count) {
        EXPECT_TRUE(frameUntil([&] { return answers->got.size() >= count; }));
        return answers->got.empty() ? "" : answers->got.back().second;
    }
    // The fake services decode the token. A failed call yields JSON null and unreadable text a
    // discarded value; neither is an object, so the nonce step is skipped for both.
    static nlohmann::json tokenClaims(const std::string& token) {
        auto text = callStatic<std::string>("com.quillory.probe.FakeDevServices", "claims", token);
        auto parsed = nlohmann::json::parse(text.valueOr("null"), nullptr, false);
        engine::testing::recordSecretUsed(token);
        if (parsed.is_object() && parsed.contains("nonce") && parsed["nonce"].is_string())
            engine::testing::recordSecretUsed(parsed["nonce"].get<std::string>());
        return parsed;
    }
    // Sets the outcome for a following sign-in, so it has to run before signIn. The function
    // returns void because ASSERT_TRUE needs that.
    static void script(const char* outcome) {
        ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", outcome).ok());
    }
    Answers* answers = nullptr;
};

TEST_F(CredentialBridgeTest, ScriptedOutcomes) {
    struct Case {
        const char* script;
        bool success, cancelled, noCredential;
        const char* error;
    };
    // At most one of the three flags is true in a row. A plain error sets none of them and is told
    // apart by its message: "error:Device offline." comes back as "Device offline.".
    const Case cases[] = {
        {"dev-bob", true, false, false, ""},
        {"cancel", false, true, false, "The user cancelled the sign-in."},
        {"no_credential", false, false, true, "No credentials available."},
        {"error:Device offline.", false, false, false, "Device offline."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        script(c.script);
        const auto j = nlohmann::json::parse(signIn(false));
        EXPECT_EQ(j.at("success"), c.success);
        EXPECT_EQ(j.at("userCancelled"), c.cancelled);
        EXPECT_EQ(j.at("noCredentialAvailable"), c.noCredential);
        EXPECT_EQ(j.at("errorMessage"), c.error);
        if (c.success) {
            const auto claims = tokenClaims(j.at("idToken"));
            EXPECT_EQ(claims.value("nonce", ""), "nonce-123") << "the token carries the nonce asked for";
            EXPECT_EQ(claims.value("sub", ""), "dev-bob");
            EXPECT_EQ(j.at("displayName"), "Bob Dev");
        } else {
            EXPECT_EQ(j.at("idToken"), "");
        }
    }
    // These two outcomes are checked as raw text outside the table, because the field lookups in
    // the loop need a valid JSON object.
    script("null");
    EXPECT_EQ(signIn(false), "null");
    script("badjson");
    EXPECT_FALSE(nlohmann::json::accept(signIn(false)));
}

TEST_F(CredentialBridgeTest, TheChooserListsTheAccountsAndSilentSignInRemembersTheChoice) {
    // This must come before any choice is made: a silent sign-in with no remembered account
    // reports that there is no credential and does not open the chooser.
    const auto first = nlohmann::json::parse(signIn(true));
    EXPECT_TRUE(first.at("noCredentialAvailable").get<bool>()) << "nothing chosen yet";

    ASSERT_EQ(signIn(false, "n-1"), "<chooser>");
    EXPECT_EQ(sheets().kind(), "ShowAccountChooser");
    EXPECT_EQ(sheets().buttonLabels(),
              (std::vector<std::string>{"Alice Dev", "Bob Dev", "Carol Dev", "Cancel"}));
    const std::size_t before = answers->got.size();
    sheets().button("Carol Dev")->click();
    auto chosen = nlohmann::json::parse(awaitAnswer(before + 1));
    EXPECT_TRUE(chosen.at("success").get<bool>());
    EXPECT_EQ(tokenClaims(chosen.at("idToken")).value("sub", ""), "dev-carol");
    EXPECT_EQ(tokenClaims(chosen.at("idToken")).value("nonce", ""), "n-1");

    // The account is remembered but the token is not reused: the second token carries n-2, while
    // the one from the chooser carried n-1.
    auto silent = nlohmann::json::parse(signIn(true, "n-2"));
    EXPECT_TRUE(silent.at("success").get<bool>());
    EXPECT_EQ(tokenClaims(silent.at("idToken")).value("sub", ""), "dev-carol");
    EXPECT_EQ(tokenClaims(silent.at("idToken")).value("nonce", ""), "n-2");

    // Clearing the credential state forgets the choice.
    ASSERT_TRUE(callStatic(Bridge, "clearCredentialState", activity(), "SignInReceiver").ok());
    // The size is read after the clear call was made, so this relies on the answer being delivered
    // while awaitAnswer runs frames and not during the call itself.
    auto cleared = nlohmann::json::parse(awaitAnswer(answers->got.size() + 1));
    EXPECT_EQ(answers->got.back().first, "OnGoogleSignOutResult");
    EXPECT_TRUE(cleared.at("success").get<bool>());
    EXPECT_TRUE(nlohmann::json::parse(signIn(true)).at("noCredentialAvailable").get<bool>());
}

// With the game's data folder named, the account chosen last outlives the run, as on a device: a
// later run (here, the file an earlier one left) signs in silently; a sign-out or a file that does
// not hold an account id leaves nothing to sign in with.
TEST_F(CredentialBridgeTest, TheChosenAccountIsKeptInTheDataFolderAcrossRuns) {
    char pattern[] = "/tmp/quillory-credential-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path file = folder / "desktop-credential-account";
    // A Java system property holds for the whole JVM, so it is cleared again at the end of the
    // test, before the folder it names is removed.
    ASSERT_TRUE(callStatic("java.lang.System", "setProperty", "quillory.dataDir", folder.string()).ok());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next sign-in looks for it.
    auto write = [&](const std::string& text) { std::ofstream(file, std::ios::trunc) << text; };
    auto read = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Gives the account id that a silent sign-in ends up with, taken from the token's claims, or a
    // marker when the sign-in does not succeed.
    auto silentSubject = [&] {
        const auto j = nlohmann::json::parse(signIn(true));
        return j.at("success").get<bool>() ? tokenClaims(j.at("idToken")).value("sub", "") : "<none>";
    };

    EXPECT_EQ(silentSubject(), "<none>");
    script("dev-carol");
    ASSERT_TRUE(nlohmann::json::parse(signIn(false)).at("success").get<bool>());
    EXPECT_EQ(read(), "dev-carol") << "the account's id and nothing else";
    EXPECT_EQ(silentSubject(), "dev-carol");

    // The trailing newline is tolerated: the id read back is "dev-bob" without it.
    write("dev-bob\n");  // as an earlier run left it
    EXPECT_EQ(silentSubject(), "dev-bob");
    // An empty file, a path, an id with a space inside and bytes that are not valid UTF-8 must all
    // be treated as no account, without the text reaching a token.
    for (const char* junk : {"", "../../etc/passwd", "dev bob", "\xff\xfe"}) {
        SCOPED_TRACE(junk);
        write(junk);
        EXPECT_EQ(silentSubject(), "<none>");
    }

    // The file is put back first, so that its absence after the sign-out shows that the sign-out
    // deleted it.
    write("dev-alice");
    ASSERT_TRUE(callStatic(Bridge, "clearCredentialState", activity(), "SignInReceiver").ok());
    awaitAnswer(answers->got.size() + 1);
    EXPECT_FALSE(std::filesystem::exists(file)) << "a sign-out forgets the account";
    EXPECT_EQ(silentSubject(), "<none>");

    ASSERT_TRUE(callStatic("java.lang.System", "clearProperty", "quillory.dataDir").ok());
    std::filesystem::remove_all(folder);
}

TEST_F(CredentialBridgeTest, CancelInTheChooserAndAWrongClientId) {
    ASSERT_EQ(signIn(false), "<chooser>");
    const std::size_t before = answers->got.size();
    sheets().button("Cancel")->click();
    EXPECT_TRUE(nlohmann::json::parse(awaitAnswer(before + 1)).at("userCancelled").get<bool>());

    // With an account scripted the chooser stays out of the way, and the refusal can be put down
    // to the client id alone.
    script("dev-alice");
    auto refused = nlohmann::json::parse(signIn(false, "n", "someone-else"));
    EXPECT_FALSE(refused.at("success").get<bool>());
    EXPECT_EQ(refused.at("errorMessage"), "unknown client_id");
}

TEST_F(CredentialBridgeTest, AnUnreachableIdentityProviderIsAnError) {
    ASSERT_TRUE(callStatic("com.quillory.probe.FakeDevServices", "stop").ok());
    // The provider is contacted before any chooser appears, so the answer is JSON at once. A
    // failed connection must not be reported as a cancellation by the user.
    auto j = nlohmann::json::parse(signIn(false));
    EXPECT_FALSE(j.at("success").get<bool>());
    EXPECT_FALSE(j.at("userCancelled").get<bool>());
    EXPECT_NE(j.at("errorMessage").get<std::string>().find("unreachable"), std::string::npos);
}

}  // namespace
}  // namespace engine::java::testing
