// Every game-server response body, read as each record the client asks for: the envelope, the
// record, the legal bundle's clean-up, and the log line's masking. A body may be refused, never
// crash; a record read must write back to the same record; a credential member is never logged whole.
#include <string>

#include "FuzzSupport.h"
#include "engine/storage/MemoryCredentialStore.h"
#include "engine/storage/MemoryPreferences.h"
#include "online/commerce/RewardService.h"
#include "online/server/GameServerApi.h"
#include "online/server/GameServerLog.h"

namespace {

using online::Json;

// The trap kills the process at once, in builds with assertions off too, so the fuzzer keeps the
// input as a crash.
void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// One session serves every input of the run, so what a body stores in it stays until the 401 step
// at the end of the target clears the token. The two stores are declared before the session that
// is built on them, and statics are destroyed in reverse order.
online::JwtSession& Session() {
    static engine::MemoryPreferences preferences;
    static engine::MemoryCredentialStore credentials;
    static online::JwtSession session(preferences, credentials);
    return session;
}

// Compares the record's first written form with its second, not with the incoming body, which may
// differ in spacing or carry members the record doesn't keep.
template <class T>
void RoundTrips(const T& record) {
    const std::string once = online::CompactJson(record.ToJson());
    Check(online::CompactJson(T::FromJson(online::ParseJsonBounded(once)).ToJson()) == once);
}

// A null reward counts as absent. Others pass through text, because the reward service is handed a
// plain nlohmann::json value rather than an online::Json.
void ReadReward(const Json& reward) {
    if (reward.is_null())
        return;
    const online::RewardService service(nullptr);
    const auto bag = service.BuildRewardData(nlohmann::json::parse(online::CompactJson(reward)));
    if (!bag)
        return;
    for (const auto& [id, amount] : bag->ItemCounts)
        Check(id >= online::RewardGrantData::FirstItemId && id <= online::RewardGrantData::LastItemId &&
              amount > 0);
}

// Holds for each record type: a result is either a success with no error text or a failure that
// has one.
template <class T>
online::ServiceResult<T> Read(const online::NetworkResponse& response) {
    online::ServiceResult<T> result = online::GameServerApi::ParseResponse<T>(&response, Session());
    Check(result.Success == result.ErrorMessage.empty());
    return result;
}

void ReadLegalBundle(const online::NetworkResponse& response) {
    auto result = Read<online::LoginLegalBundleResponseData>(response);
    if (!result.Success || !result.Data)
        return;
    online::LoginLegalBundleResponseData& bundle = *result.Data;
    // Clean-up has to run before the loop, since the id and checksum checks apply to what it
    // leaves behind, not to the raw bundle.
    online::GameServerApi::NormalizeLegalBundle(bundle);
    if (!bundle.documents)
        return;
    for (const auto& document : *bundle.documents) {
        if (!document)
            continue;
        Check(!document->document_id.empty() && !document->checksum.empty());
        RoundTrips(*document);
    }
}

// Credential members whose value appears once in the body must not appear in its log form.
void CollectCredentials(const Json& node, std::vector<std::string>& out) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string& key = it.key();
            // Values under 16 characters are left out, since short text can turn up in a log line
            // by chance. A credential key that holds an object or array is still searched.
            if ((key == "token" || key == "id_token" || key == "purchase_token" || key == "nonce") &&
                it->is_string() && it->get_ref<const std::string&>().size() >= 16)
                out.push_back(it->get<std::string>());
            else
                CollectCredentials(*it, out);
        }
    } else if (node.is_array()) {
        for (const auto& e : node)
            CollectCredentials(e, out);
    }
}

void LogLineHidesCredentials(std::string_view body) {
    // Runs before the parse, so bodies that are not valid JSON go through the masking as well.
    const std::string logged = online::GameServerLog::SanitizeJson(body);
    Json parsed;
    try {
        parsed = online::ParseJsonBounded(body);
    } catch (const std::exception&) {
        return;
    }
    std::vector<std::string> credentials;
    CollectCredentials(parsed, credentials);
    const std::string compact = online::CompactJson(parsed);
    for (const std::string& value : credentials) {
        const auto first = compact.find(value);
        // A value found twice may also belong to an ordinary member that is logged openly: with
        // the same text under "token" and "note", nothing is checked. A value that is escaped in
        // the compact text isn't found there and is skipped too.
        if (first != std::string::npos && compact.find(value, first + 1) == std::string::npos)
            Check(logged.find(value) == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    online::NetworkResponse response;
    response.Success = true;
    response.StatusCode = 200;
    response.Body = std::string(fuzz::Text(data, size));

    if (auto r = Read<online::AuthResponseData>(response); r.Data) {
        Session().UpdateFromAuth(&*r.Data);
        (void)Session().HasValidToken();
        (void)Session().ShouldRefreshToken(300);
    }
    Read<online::RechargeCreateResponseData>(response);
    if (auto r = Read<online::RechargeSubmitResponseData>(response); r.Data)
        ReadReward(r.Data->reward);
    if (auto r = Read<online::RechargeRecoverResponseData>(response); r.Data)
        ReadReward(r.Data->reward);
    if (auto r = Read<online::RechargeQueryResponseData>(response); r.Data)
        ReadReward(r.Data->reward);
    Read<Json>(response);
    Read<online::CloudSaveLoadData>(response);
    if (auto r = Read<online::RedeemResponseData>(response); r.Data)
        ReadReward(r.Data->reward);
    ReadLegalBundle(response);

    // The same body as an error answer: refused, and a 401 signs the session out.
    response.Success = false;
    response.StatusCode = 401;
    Check(!Read<online::AuthResponseData>(response).Success);
    // An accepted auth body may have filled the session above, so this shows that the 401 emptied
    // it.
    Check(Session().Token.empty());

    LogLineHidesCredentials(response.Body);
    return 0;
}
