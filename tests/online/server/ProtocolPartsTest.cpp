// The pieces of the protocol that need no exchange: signature, escaping, log formatting, records.
#include <gtest/gtest.h>

#include "online/server/GameServerApi.h"
#include "online/server/GameServerLog.h"
#include "online/server/RequestSigner.h"

namespace online {
namespace {

TEST(RequestSignerTest, Md5IsLowerCaseHexOfTheUtf8Bytes) {
    EXPECT_EQ(RequestSigner::ComputeMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(RequestSigner::ComputeMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(RequestSigner::ComputeMd5("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(RequestSigner::BuildSign("app", "1700000000", "secret"),
              RequestSigner::ComputeMd5("app1700000000secret"));
    EXPECT_EQ(GameServerApi::BuildMd5Hex("ü"), RequestSigner::ComputeMd5("\xc3\xbc"));
}

TEST(EscapeDataStringTest, KeepsOnlyTheUnreservedSet) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"ORD-2026_01.a~Z9", "ORD-2026_01.a~Z9"},
        {"a b/c?d=e&f", "a%20b%2Fc%3Fd%3De%26f"},
        {"com.tessivane.gp.player_data", "com.tessivane.gp.player_data"},
        {"ü€", "%C3%BC%E2%82%AC"},
        {"100%+#", "100%25%2B%23"},
        {"en-US", "en-US"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameServerApi::EscapeDataString(c.in), c.out) << c.in;
}

TEST(RequestIdTest, IsEightLowerCaseHexDigitsAndVaries) {
    const std::string a = GameServerApi::NewRequestId();
    const std::string b = GameServerApi::NewRequestId();
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST(GameServerLogTest, TrimAndMask) {
    EXPECT_EQ(GameServerLog::TrimForLog(""), "");
    EXPECT_EQ(GameServerLog::TrimForLog(std::string(1200, 'a')), std::string(1200, 'a'));
    EXPECT_EQ(GameServerLog::TrimForLog(std::string(5000, 'a')), std::string(1200, 'a') + "...<truncated>");
    // Characters, not bytes: a cut never splits one.
    std::string wide;
    for (int i = 0; i < 1300; ++i)
        wide += "é";
    const std::string trimmed = GameServerLog::TrimForLog(wide);
    EXPECT_EQ(trimmed.size(), 2400u + std::string("...<truncated>").size());

    struct Case {
        const char* value;
        int keep;
        const char* out;
    } cases[] = {
        {"", 6, "<empty>"},        {"abc", 6, "abc"},
        {"abcdef", 6, "abcdef"},   {"0123456789abcdef0123456789abcdef", 6, "012345...(32)"},
        {"abcdefg", -3, "...(7)"}, {"abcdefghij", 8, "abcdefgh...(10)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameServerLog::MaskMiddle(c.value, c.keep), c.out) << c.value;
}

TEST(GameServerLogTest, HeaderSummaryRedactsCredentials) {
    EXPECT_EQ(GameServerLog::HeaderSummary({}), "{}");
    const NetworkHeaders headers = {{"X-App-Id", "app"},
                                    {"X-Timestamp", "1700000000"},
                                    {"x-sign", "0123456789abcdef0123456789abcdef"},
                                    {"Content-Type", ""},
                                    {"AUTHORIZATION", "Bearer eyJhbGciOi.secret.token"}};
    EXPECT_EQ(GameServerLog::HeaderSummary(headers),
              "{X-App-Id=app, X-Timestamp=1700000000, x-sign=012345...(32), Content-Type=<empty>, "
              "AUTHORIZATION=Bearer <redacted>}");
}

TEST(GameServerLogTest, SanitizedBodiesMaskCredentialMembersAtAnyDepth) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "<empty>"},
        {R"j({"id_token":"abcdefghijklmnop","nonce":"n0nce-value-123","display_name":"Ann"})j",
         R"j({"id_token":"sha256:f39dac6cbaba(16)","nonce":"sha256:47729d44bed9(15)","display_name":"Ann"})j"},
        {R"j({"code":0,"data":{"Token":"tok-0123456789","user_id":"u1"}})j",
         R"j({"code":0,"data":{"Token":"sha256:7812536a8736(14)","user_id":"u1"}})j"},
        {R"j([{"purchase_token":null},{"PURCHASE_TOKEN":12345678901}])j",
         R"j([{"purchase_token":"<empty>"},{"PURCHASE_TOKEN":"sha256:254aa248acb4(11)"}])j"},
        {R"j({"token":{"nested":"x"}})j", R"j({"token":"sha256:3adac1211a14(14)"})j"},
        // However short, no character of a credential is kept.
        {R"j({"token":"short"})j", R"j({"token":"sha256:f9b0078b5df5(5)"})j"},
        {"<html>Bad gateway</html>", "<html>Bad gateway</html>"},
        // A body cut half-way is no JSON, and its credential still does not get through whole.
        {R"j({"code":0,"data":{"token":"eyJhbGciOiJIUzI1NiJ9.payload)j",
         R"j({"code":0,"data":{"token":"sha256:7c1b543af11f(28)")j"},
        {R"j({"nonce" : "abcdefghijklmnopq", "x": 1)j", R"j({"nonce" : "sha256:918a954ac4df(17)", "x": 1)j"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameServerLog::SanitizeJson(c.in), c.out) << c.in;
    const std::string big = R"({"value":")" + std::string(5000, 'v') + R"("})";
    EXPECT_EQ(GameServerLog::SanitizeJson(big).size(), 1200u + std::string("...<truncated>").size());
    // Nesting deeper than any record is refused by the parser and sanitised as text.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(GameServerLog::SanitizeJson(deep).size(), 1200u + std::string("...<truncated>").size());
}

TEST(ServerRecordsTest, RequestBodiesAreCompactWithMembersInOrder) {
    EXPECT_EQ(CompactJson(GoogleAuthRequest{"idt", "n", "Ann Ü", true}.ToJson()),
              R"({"id_token":"idt","nonce":"n","display_name":"Ann Ü","accepted_terms":true})");
    EXPECT_EQ(CompactJson(RechargeCreateRequest{"com.tessivane.gp99"}.ToJson()),
              R"({"product_id":"com.tessivane.gp99"})");
    EXPECT_EQ(CompactJson(RechargeSubmitRequest{"o1", "p", "pt", "GPA.1"}.ToJson()),
              R"({"order_no":"o1","product_id":"p","purchase_token":"pt","order_id":"GPA.1"})");
    EXPECT_EQ(CompactJson(RechargeRecoverRequest{"p", "pt", "", "trace"}.ToJson()),
              R"({"product_id":"p","purchase_token":"pt","order_id":"","client_trace_id":"trace"})");
    EXPECT_EQ(CompactJson(CloudSaveRequest{"k", R"({"a":1})"}.ToJson()),
              R"({"key":"k","value":"{\"a\":1}"})");
    EXPECT_EQ(CompactJson(RedeemRequest{"GIFT-1"}.ToJson()), R"({"code":"GIFT-1"})");
    EXPECT_EQ(CompactJson(GoogleAuthRequest{"\xff", "", "", false}.ToJson()).find("\"id_token\""), 1u)
        << "bytes that are not UTF-8 never stop a body being written";
}

TEST(ServerRecordsTest, ResponsesKeepDefaultsAndRefuseWrongTypesAndRanges) {
    const auto auth =
        AuthResponseData::FromJson(Json::parse(R"({"token":"t","expires_in":7200,"extra":[1]})"));
    EXPECT_EQ(auth.token, "t");
    EXPECT_EQ(auth.user_id, "");
    EXPECT_EQ(auth.expires_at, 0);
    EXPECT_EQ(auth.expires_in, 7200);
    EXPECT_FALSE(auth.is_new_user);

    const auto bundle = LoginLegalBundleResponseData::FromJson(Json::parse("{}"));
    EXPECT_TRUE(bundle.require_checkbox);
    EXPECT_TRUE(bundle.require_reconsent);
    EXPECT_FALSE(bundle.documents);
    const auto block = LoginLegalBlockData::FromJson(Json::parse(R"({"type":"heading"})"));
    EXPECT_EQ(block.level, 1);

    const auto query = RechargeQueryResponseData::FromJson(
        Json::parse(R"({"status":"PAID","acknowledgement_state":1,"reward":{"coins":100}})"));
    EXPECT_EQ(query.status, "PAID");
    EXPECT_EQ(query.acknowledgement_state, 1);
    EXPECT_EQ(query.reward["coins"], 100);

    const char* bad[] = {
        R"({"expires_in":2147483648})",
        R"({"expires_in":-2147483649})",
        R"({"expires_at":9223372036854775808})",
        R"({"expires_at":1e30})",
        R"({"expires_in":1.5})",
        R"({"token":5})",
        R"({"is_new_user":"yes"})",
        R"([])",
    };
    for (const char* text : bad)
        EXPECT_THROW(AuthResponseData::FromJson(Json::parse(text)), JsonFieldError) << text;
    EXPECT_THROW(LoginLegalBundleResponseData::FromJson(Json::parse(R"({"documents":{}})")), JsonFieldError);
}

TEST(LegalBundleTest, NormalisationFoldsFillsAndIdentifies) {
    // The older form: a terms document without a type, no privacy policy.
    auto folded = LoginLegalBundleResponseData::FromJson(
        Json::parse(R"({"terms_of_service":{"title":"Terms","raw_text":"Be nice."}})"));
    GameServerApi::NormalizeLegalBundle(folded);
    ASSERT_TRUE(folded.documents);
    ASSERT_EQ(folded.documents->size(), 1u);
    const auto& doc = *(*folded.documents)[0];
    EXPECT_EQ(doc.document_type, "terms_of_service");
    EXPECT_EQ(doc.document_id, "terms_of_service");
    EXPECT_EQ(doc.checksum,
              GameServerApi::BuildMd5Hex(
                  R"({"document_type":"terms_of_service","raw_text":"Be nice.","blocks":null})"));
    EXPECT_EQ(folded.policy_set_id,
              "compat_" + GameServerApi::BuildMd5Hex("terms_of_service|" + doc.checksum + ";"));

    // Nothing at all: documents stay absent, no policy set.
    auto empty = LoginLegalBundleResponseData::FromJson(Json::parse("{}"));
    GameServerApi::NormalizeLegalBundle(empty);
    EXPECT_FALSE(empty.documents);
    EXPECT_EQ(empty.policy_set_id, "");

    // A list with an empty slot (counted), a document without a type, and kept server values.
    auto listed = LoginLegalBundleResponseData::FromJson(Json::parse(R"({"policy_set_id":"",
        "documents":[null,{"raw_text":"x","blocks":[{"type":"list","ordered":true,"items":[{"text":"é","runs":null}]}]},
                     {"document_type":"privacy_policy","document_id":"pp-7","checksum":"c0ffee"}],
        "terms_of_service":{"document_type":"ignored"}})"));
    GameServerApi::NormalizeLegalBundle(listed);
    ASSERT_EQ(listed.documents->size(), 3u);
    EXPECT_FALSE((*listed.documents)[0]);
    const auto& untyped = *(*listed.documents)[1];
    EXPECT_EQ(untyped.document_id, "legal_document_1");
    EXPECT_EQ(untyped.checksum,
              GameServerApi::BuildMd5Hex(
                  R"({"document_type":"","raw_text":"x","blocks":[{"type":"list","level":1,)"
                  R"("ordered":true,"text":"","runs":null,"items":[{"text":"é","runs":null}]}]})"));
    EXPECT_EQ((*listed.documents)[2]->document_id, "pp-7");
    EXPECT_EQ((*listed.documents)[2]->checksum, "c0ffee");
    EXPECT_EQ(listed.policy_set_id,
              "compat_" + GameServerApi::BuildMd5Hex("|" + untyped.checksum + ";privacy_policy|c0ffee;"));

    // A policy set the server named is kept.
    auto named = LoginLegalBundleResponseData::FromJson(
        Json::parse(R"({"policy_set_id":"ps-2026","documents":[{"document_type":"terms_of_service"}]})"));
    GameServerApi::NormalizeLegalBundle(named);
    EXPECT_EQ(named.policy_set_id, "ps-2026");
    EXPECT_EQ(
        GameServerApi::BuildPolicySetId(std::vector<std::optional<LoginLegalDocumentData>>{std::nullopt}),
        "");
}

}  // namespace
}  // namespace online
