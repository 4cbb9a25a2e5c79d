/*
 * Turns each game-server operation into one signed HTTP exchange and one typed result. A public
 * method serialises its record or query, Start checks the host, and CRRequest builds the request,
 * awaits the transport, parses the answer, logs it and then calls back. The session is shared
 * state: BuildRequest reads its token, and ParseResponse clears and saves it on a 401. Redactor
 * collects the credentials of an exchange before it is sent, so both log lines can be cleared of
 * them even after the session has lost its token. The legal bundle takes an extra step, in which
 * missing ids and checksums are filled in before the callback sees it.
 */
#include "online/server/GameServerApi.h"

#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "online/server/GameServerLog.h"
#include "online/server/RequestSigner.h"
#include "online/support/Crypto.h"
#include "online/support/Utility.h"

namespace online {
namespace {

// Full credential values known to one exchange. Whatever else a log line holds (an error text, an
// echo from the server), none of them is written whole.
class Redactor {
  public:
    // Values under 6 bytes are not kept, because replacing so short a string would also strike
    // unrelated text in the log line.
    void Add(std::string value) {
        if (value.size() >= 6)
            values_.push_back(std::move(value));
    }
    // Takes the credentials out of an outgoing body. A body that does not parse adds nothing and
    // raises nothing, so preparing a log line cannot stop the request itself.
    void AddMaskedMembers(const std::string& body) {
        if (body.empty())
            return;
        try {
            Collect(ParseJsonBounded(body));
        } catch (const std::exception&) {
        }
    }
    // Replaces full matches only. The shortened signature that HeaderSummary writes therefore
    // stays readable, while a whole signature echoed in an error text is removed.
    std::string Apply(std::string line) const {
        for (const auto& v : values_) {
            for (auto at = line.find(v); at != std::string::npos; at = line.find(v, at))
                line.replace(at, v.size(), "<redacted>");
        }
        return line;
    }

  private:
    // Walks objects and arrays to any depth. A credential member that is not a string is searched
    // like any other node, so a "token" object holding a "nonce" string still yields the nonce.
    void Collect(const Json& node) {
        if (node.is_object()) {
            for (auto it = node.begin(); it != node.end(); ++it) {
                const std::string& k = it.key();
                if ((k == "id_token" || k == "token" || k == "purchase_token" || k == "nonce") &&
                    it->is_string())
                    Add(it->get<std::string>());
                else
                    Collect(*it);
            }
        } else if (node.is_array()) {
            for (const auto& e : node)
                Collect(e);
        }
    }
    std::vector<std::string> values_;
};

std::string OrEmpty(const std::string& text) {
    return text.empty() ? std::string("<empty>") : GameServerLog::TrimForLog(text);
}

// Has the signature that Start expects of its finish step. A failed result, or a success without
// data, passes through unchanged.
void NormalizeBundle(ServiceResult<LoginLegalBundleResponseData>& result) {
    if (result.Success && result.Data)
        GameServerApi::NormalizeLegalBundle(*result.Data);
}

}  // namespace

// Runs inside the routine, so the token and the time are those of the moment the request is built.
// A missing token does not stop an authorised operation; it goes out without the "Authorization"
// header.
NetworkRequest GameServerApi::BuildRequest(std::string_view path, std::string_view method, std::string body,
                                           bool requiresAuth) const {
    // Read once and used for both the header and the signature. Two separate readings could fall
    // in different seconds, and the signature would then not match the timestamp sent with it.
    const std::string timestamp = std::to_string(Utility::GetCurTimeStamp());
    NetworkRequest request;
    request.Headers.emplace_back("X-App-Id", config_.appId);
    request.Headers.emplace_back("X-Timestamp", timestamp);
    request.Headers.emplace_back("X-Sign",
                                 RequestSigner::BuildSign(config_.appId, timestamp, config_.appSecret));
    if (method == "POST")
        request.Headers.emplace_back("Content-Type", "application/json");
    if (requiresAuth && !session_.Token.empty())
        request.Headers.emplace_back("Authorization", "Bearer " + session_.Token);
    // The paths begin with a slash, so trailing ones are dropped from the base: "host//" and
    // "/api/v1/redeem" join as "host/api/v1/redeem". The view only shortens what is read; the
    // configuration keeps its text.
    std::string_view base = config_.gameServerBaseUrl;
    while (!base.empty() && base.back() == '/')
        base.remove_suffix(1);
    request.Url = std::string(base) + std::string(path);
    request.Method = std::string(method);
    request.TimeoutSeconds = config_.timeoutSeconds;
    request.Body = method == "GET" ? std::string() : std::move(body);
    return request;
}

// On an inactive host the callback runs before the operation returns, so callers must be ready for
// it during their own call. Otherwise the arguments are moved into the routine, which owns them
// after this method has returned.
template <class T>
void GameServerApi::Start(engine::Component* runner, std::string path, std::string method, std::string body,
                          bool requiresAuth, Callback<T> callback, void (*finish)(ServiceResult<T>&)) {
    if (!runner || !runner->object().activeInHierarchy()) {
        engine::log::warning("GameServerApi: request not started, its host is not active. path={}", path);
        if (callback)
            callback(ServiceResult<T>::Fail("Request host is not active.", 0, ""));
        return;
    }
    runner->startRoutine(CRRequest<T>(std::move(path), std::move(method), std::move(body), requiresAuth,
                                      std::move(callback), finish));
}

// The routine takes its parameters by value because it outlives the call that started it. It still
// reaches config_, networkClient_ and session_ through this object, so the client and all three
// must live until the routine ends or is dropped.
template <class T>
engine::Routine GameServerApi::CRRequest(std::string path, std::string method, std::string body,
                                         bool requiresAuth, Callback<T> callback,
                                         void (*finish)(ServiceResult<T>&)) {
    if (!config_.HasGameServerConfig()) {
        if (callback)
            callback(ServiceResult<T>::Fail("Game server config is missing.", 0, ""));
        co_return;
    }
    // Ties the request line to its response line when several exchanges overlap in the log. It is
    // not sent to the server.
    const std::string requestId = NewRequestId();
    NetworkRequest request = BuildRequest(path, method, std::move(body), requiresAuth);

    // Filled before the exchange because a 401 clears session_.Token during it. Read afterwards,
    // the old token would be gone and an echo of it could not be recognised.
    Redactor redactor;
    redactor.Add(config_.appSecret);
    if (const std::string* sign = request.FindHeader("X-Sign"))
        redactor.Add(*sign);
    redactor.Add(session_.Token);
    redactor.AddMaskedMembers(request.Body);
    engine::log::info(
        "{}", redactor.Apply(fmt::format(
                  "GameServerApi[{}]: request method={} url={} requiresAuth={} timeout={} headers={} body={}",
                  requestId, request.Method, GameServerLog::TrimForLog(request.Url),
                  GameServerLog::Flag(requiresAuth), request.TimeoutSeconds,
                  GameServerLog::HeaderSummary(request.Headers), GameServerLog::SanitizeJson(request.Body))));

    // Both slots are owned jointly by this routine and the callback given to the transport, so
    // neither side depends on how long the other lives. They stay empty until the transport calls
    // back.
    auto transport = std::make_shared<std::optional<NetworkResponse>>();
    auto parsed = std::make_shared<std::optional<ServiceResult<T>>>();
    {
        // The request is passed as a copy because its method and URL are needed again for the
        // response line. Parsing happens within the callback, so a 401 has already cleared the
        // session when this routine goes on.
        JwtSession* session = &session_;
        engine::Routine send =
            networkClient_.Send(request, [transport, parsed, session](const NetworkResponse& r) {
                *transport = r;
                *parsed = ParseResponse<T>(&r, *session);
            });
        co_await std::move(send);
    }
    // Reached when the transport ended without calling back. The null response becomes a failed
    // result with status 0, so the caller still gets an answer.
    if (!*parsed)
        *parsed = ParseResponse<T>(nullptr, session_);
    ServiceResult<T>& result = **parsed;

    // Transport and business outcome are logged apart: status 200 with envelope code 7 gives
    // transportSuccess=True and businessSuccess=False.
    engine::log::info("{}",
                      redactor.Apply(fmt::format(
                          "GameServerApi[{}]: response method={} url={} transportSuccess={} statusCode={} "
                          "networkError={} businessSuccess={} businessError={} rawBody={}",
                          requestId, request.Method, GameServerLog::TrimForLog(request.Url),
                          GameServerLog::Flag(*transport && (*transport)->Success), result.StatusCode,
                          *transport ? OrEmpty((*transport)->ErrorMessage) : std::string("<empty>"),
                          GameServerLog::Flag(result.Success), OrEmpty(result.ErrorMessage),
                          GameServerLog::SanitizeJson(result.RawBody))));
    // Must come before the callback, which receives the result as const and expects it complete.
    if (finish)
        finish(result);
    if (callback)
        callback(result);
}

// Sent without "Authorization" even if the session holds a token. The token in the reply is not
// put into session_ here; that is left to the callback. As in the other POST operations, the
// record is serialised before the method returns, so the caller need not keep it.
void GameServerApi::AuthenticateWithGoogle(engine::Component* runner, const GoogleAuthRequest& request,
                                           Callback<AuthResponseData> callback) {
    Start<AuthResponseData>(runner, "/api/v1/auth/google", "POST", CompactJson(request.ToJson()), false,
                            std::move(callback));
}

void GameServerApi::CreateRechargeOrder(engine::Component* runner, const RechargeCreateRequest& request,
                                        Callback<RechargeCreateResponseData> callback) {
    Start<RechargeCreateResponseData>(runner, "/api/v1/recharge/create", "POST",
                                      CompactJson(request.ToJson()), true, std::move(callback));
}

void GameServerApi::SubmitRechargePurchase(engine::Component* runner, const RechargeSubmitRequest& request,
                                           Callback<RechargeSubmitResponseData> callback) {
    Start<RechargeSubmitResponseData>(runner, "/api/v1/recharge/submit", "POST",
                                      CompactJson(request.ToJson()), true, std::move(callback));
}

void GameServerApi::RecoverRechargeOrder(engine::Component* runner, const RechargeRecoverRequest& request,
                                         Callback<RechargeRecoverResponseData> callback) {
    Start<RechargeRecoverResponseData>(runner, "/api/v1/recharge/recover", "POST",
                                       CompactJson(request.ToJson()), true, std::move(callback));
}

// The order number is escaped so that it cannot break the query: "A/1 2" is sent as "A%2F1%202".
void GameServerApi::QueryRechargeOrder(engine::Component* runner, std::string_view orderNo,
                                       Callback<RechargeQueryResponseData> callback) {
    Start<RechargeQueryResponseData>(runner, "/api/v1/recharge/query?order_no=" + EscapeDataString(orderNo),
                                     "GET", "", true, std::move(callback));
}

// With Json as the result type, the envelope's data is handed on as it came. A reply with code 0
// and null or absent data is still a success, only without data.
void GameServerApi::SaveCloudData(engine::Component* runner, const CloudSaveRequest& request,
                                  Callback<Json> callback) {
    Start<Json>(runner, "/api/v1/gamedata/save", "POST", CompactJson(request.ToJson()), true,
                std::move(callback));
}

void GameServerApi::LoadCloudData(engine::Component* runner, std::string_view key,
                                  Callback<CloudSaveLoadData> callback) {
    Start<CloudSaveLoadData>(runner, "/api/v1/gamedata/load?key=" + EscapeDataString(key), "GET", "", true,
                             std::move(callback));
}

void GameServerApi::Redeem(engine::Component* runner, const RedeemRequest& request,
                           Callback<RedeemResponseData> callback) {
    Start<RedeemResponseData>(runner, "/api/v1/redeem", "POST", CompactJson(request.ToJson()), true,
                              std::move(callback));
}

// Needs no session, so it can be called before login. An empty locale leaves the whole parameter
// out instead of sending an empty one.
void GameServerApi::GetLoginLegalBundle(engine::Component* runner, std::string_view locale,
                                        Callback<LoginLegalBundleResponseData> callback) {
    std::string path = "/api/v1/legal/login-bundle";
    if (!locale.empty())
        path += "?locale=" + EscapeDataString(locale);
    Start<LoginLegalBundleResponseData>(runner, std::move(path), "GET", "", false, std::move(callback),
                                        &NormalizeBundle);
}

// The order matters: documents are gathered first, then their ids and checksums are filled, and
// the policy set id comes last because it is computed from types and checksums. Values already
// present are kept.
void GameServerApi::NormalizeLegalBundle(LoginLegalBundleResponseData& data) {
    // A non-empty list wins, and the two single documents are then ignored. When they are used,
    // terms come before privacy; the policy set id depends on that order.
    if ((!data.documents || data.documents->empty()) && (data.terms_of_service || data.privacy_policy)) {
        std::vector<std::optional<LoginLegalDocumentData>> documents;
        documents.reserve(2);
        if (data.terms_of_service) {
            documents.emplace_back(*data.terms_of_service);
            if (documents.back()->document_type.empty())
                documents.back()->document_type = "terms_of_service";
        }
        if (data.privacy_policy) {
            documents.emplace_back(*data.privacy_policy);
            if (documents.back()->document_type.empty())
                documents.back()->document_type = "privacy_policy";
        }
        data.documents = std::move(documents);
    }
    if (data.documents) {
        for (std::size_t i = 0; i < data.documents->size(); ++i) {
            // Null entries are skipped but keep their place in the count, so an untyped document
            // after one null entry becomes "legal_document_1".
            auto& slot = (*data.documents)[i];
            if (!slot)
                continue;
            if (slot->document_id.empty())
                slot->document_id =
                    slot->document_type.empty() ? "legal_document_" + std::to_string(i) : slot->document_type;
            // Covers the type, raw text and blocks but not the id. Changing what goes in here
            // changes the checksum of unchanged documents, and with it any policy set id built
            // from them.
            if (slot->checksum.empty()) {
                Json content = Json::object();
                content["document_type"] = slot->document_type;
                content["raw_text"] = slot->raw_text;
                content["blocks"] = json_fields::WriteArray(slot->blocks);
                slot->checksum = BuildMd5Hex(CompactJson(content));
            }
        }
    }
    if (data.policy_set_id.empty())
        data.policy_set_id = BuildPolicySetId(data.documents);
}

// Two documents give a text such as "terms_of_service|ab;privacy_policy|cd;", whose MD5 follows
// the "compat_" prefix. With no list, an empty one or only null entries the id stays empty.
std::string GameServerApi::BuildPolicySetId(const LegalDocuments& documents) {
    if (!documents || documents->empty())
        return {};
    std::string joined;
    for (const auto& d : *documents)
        if (d)
            joined += d->document_type + "|" + d->checksum + ";";
    return joined.empty() ? std::string() : "compat_" + BuildMd5Hex(joined);
}

std::string GameServerApi::BuildMd5Hex(std::string_view text) {
    return RequestSigner::ComputeMd5(text);
}

std::string GameServerApi::EscapeDataString(std::string_view value) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // The byte must be unsigned, since a negative char shifted right would index outside Hex. A
    // space, 0x20, becomes "%20", and the two bytes C3 A9 become "%C3%A9".
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(Hex[c >> 4]);
            out.push_back(Hex[c & 0x0f]);
        }
    }
    return out;
}

std::string GameServerApi::NewRequestId() {
    unsigned char uuid[16];
    // If the crypto source fails, each byte is drawn from the standard random device instead, so
    // an id is still produced.
    if (!crypto::RandomBytes(uuid, sizeof uuid)) {
        std::random_device device;
        for (auto& b : uuid)
            b = static_cast<unsigned char>(device());
    }
    // Sets the version 4 and variant bits of a random UUID: 0xff becomes 0x4f in byte 6 and 0xbf
    // in byte 8.
    uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0f) | 0x40);
    uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3f) | 0x80);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    // Four bytes give the eight digits: 0a 1b 2c 3d is written as "0a1b2c3d".
    for (int i = 0; i < 4; ++i) {
        out.push_back(Hex[uuid[i] >> 4]);
        out.push_back(Hex[uuid[i] & 0x0f]);
    }
    return out;
}

}  // namespace online
