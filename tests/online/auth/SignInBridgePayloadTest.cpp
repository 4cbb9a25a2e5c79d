// The Java sign-in class's answers as the bridge reads them: any text is read or refused with an
// error, and the error (which the bridge logs) never quotes the payload, where an ID token may be.
#include <gtest/gtest.h>

#include <string>

#include "online/auth/GoogleSignInBridgeResult.h"

namespace online {
namespace {

constexpr const char* Token = "eyJhbGciOiJSUzI1NiJ9.eyJub25jZSI6Im4tMDEyMzQ1Njc4OSJ9.c2lnbmF0dXJlLWJ5dGVz";

TEST(SignInBridgePayloadTest, FaultyPayloadsAreRefusedWithAnErrorThatQuotesNothing) {
    const std::string token = Token;
    const std::string cases[] = {
        R"({"success":true,"idToken":")" + token + "\x01\"}",  // a control character inside the token
        R"({"success":true,"idToken":")" + token,              // cut inside the token
        R"({"success":1e400,"idToken":")" + token + "\"}",     // a number beyond a double
        R"({"success":true,"idToken":")" + token + R"(","retries":-1e999})",
        "{\"idToken\":\"" + token + "\" " + token + "}",
    };
    for (const std::string& text : cases) {
        std::string error;
        EXPECT_FALSE(GoogleSignInBridgeResult::Parse(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(error.find(token.substr(0, 12)), std::string::npos) << error;
        EXPECT_FALSE(GoogleSignOutBridgeResult::Parse(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(error.find(token.substr(0, 12)), std::string::npos) << error;
    }
}

TEST(SignInBridgePayloadTest, AWellFormedAnswerStillReads) {
    std::string error;
    const auto result =
        GoogleSignInBridgeResult::Parse(std::string(R"({"success":true,"idToken":")") + Token + "\"}", error);
    ASSERT_TRUE(result) << error;
    EXPECT_TRUE(result->success);
    EXPECT_EQ(result->idToken, Token);
    EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace online
