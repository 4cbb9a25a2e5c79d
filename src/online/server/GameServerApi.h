#pragma once
// The game-server client. Each operation starts one request routine on the given host and returns
// at once; the callback comes exactly once with the result, or never when the host is deactivated or
// destroyed first. A host that is not active gets a failed result at once (nothing is sent), so a
// caller waiting on the callback is never left waiting.
//
// Requests carry "X-App-Id", "X-Timestamp", "X-Sign" (and, for POST, "Content-Type"; for authorised
// operations with a token, "Authorization"), in this order. Every exchange is logged in two lines
// with its request id; credentials are masked or redacted, never written whole.
#include <functional>
#include <string>
#include <string_view>

#include "online/network/GoogleSdkLocalConfig.h"
#include "online/network/INetworkClient.h"
#include "online/server/ApiEnvelope.h"
#include "online/server/AuthRecords.h"
#include "online/server/CloudSaveRecords.h"
#include "online/server/JwtSession.h"
#include "online/server/LegalRecords.h"
#include "online/server/RechargeRecords.h"
#include "online/server/ServiceResult.h"

namespace engine {
class Component;
}

namespace online {

class GameServerApi {
  public:
    template <class T>
    using Callback = std::function<void(const ServiceResult<T>&)>;

    GameServerApi(const GoogleSdkLocalConfig& config, INetworkClient& networkClient, JwtSession& jwtSession)
        : config_(config), networkClient_(networkClient), session_(jwtSession) {}

    void AuthenticateWithGoogle(engine::Component* runner, const GoogleAuthRequest& request,
                                Callback<AuthResponseData> callback);
    void CreateRechargeOrder(engine::Component* runner, const RechargeCreateRequest& request,
                             Callback<RechargeCreateResponseData> callback);
    void SubmitRechargePurchase(engine::Component* runner, const RechargeSubmitRequest& request,
                                Callback<RechargeSubmitResponseData> callback);
    void RecoverRechargeOrder(engine::Component* runner, const RechargeRecoverRequest& request,
                              Callback<RechargeRecoverResponseData> callback);
    void QueryRechargeOrder(engine::Component* runner, std::string_view orderNo,
                            Callback<RechargeQueryResponseData> callback);
    void SaveCloudData(engine::Component* runner, const CloudSaveRequest& request, Callback<Json> callback);
    void LoadCloudData(engine::Component* runner, std::string_view key, Callback<CloudSaveLoadData> callback);
    void Redeem(engine::Component* runner, const RedeemRequest& request,
                Callback<RedeemResponseData> callback);
    void GetLoginLegalBundle(engine::Component* runner, std::string_view locale,
                             Callback<LoginLegalBundleResponseData> callback);

    // The request as it goes out, stamped with the current Unix time and the session read now.
    NetworkRequest BuildRequest(std::string_view path, std::string_view method, std::string body,
                                bool requiresAuth) const;

    // Turns a transport outcome (nullptr: none) into a result; a 401 clears and saves the session.
    template <class T>
    static ServiceResult<T> ParseResponse(const NetworkResponse* response, JwtSession& session);

    // Folds the older single-document form into `documents`, fills empty ids and checksums and the
    // policy set id.
    static void NormalizeLegalBundle(LoginLegalBundleResponseData& data);
    static std::string BuildPolicySetId(const LegalDocuments& documents);
    static std::string BuildMd5Hex(std::string_view text);
    // Percent-encoding of a URI data component: everything but letters, digits and "-._~", by the
    // bytes of its UTF-8 form, in upper-case hexadecimal.
    static std::string EscapeDataString(std::string_view value);
    // The first 8 hexadecimal digits of a random UUID.
    static std::string NewRequestId();

  private:
    template <class T>
    void Start(engine::Component* runner, std::string path, std::string method, std::string body,
               bool requiresAuth, Callback<T> callback, void (*finish)(ServiceResult<T>&) = nullptr);
    template <class T>
    engine::Routine CRRequest(std::string path, std::string method, std::string body, bool requiresAuth,
                              Callback<T> callback, void (*finish)(ServiceResult<T>&));

    const GoogleSdkLocalConfig& config_;
    INetworkClient& networkClient_;
    JwtSession& session_;
};

template <class T>
ServiceResult<T> GameServerApi::ParseResponse(const NetworkResponse* response, JwtSession& session) {
    if (!response)
        return ServiceResult<T>::Fail("Network layer returned no response.", 0, "");
    if (!response->Success) {
        if (response->StatusCode == 401) {
            session.Clear();
            session.Save();
        }
        return ServiceResult<T>::Fail(
            response->ErrorMessage.empty() ? "Network request failed." : response->ErrorMessage,
            response->StatusCode, response->Body);
    }
    try {
        if (response->Body.empty())
            return ServiceResult<T>::Fail("Response payload is empty.", response->StatusCode, response->Body);
        const Json body = ParseJsonBounded(response->Body);
        if (body.is_null())
            return ServiceResult<T>::Fail("Response payload is empty.", response->StatusCode, response->Body);
        auto envelope = ApiEnvelope<T>::FromJson(body);
        if (envelope.code == 0)
            return ServiceResult<T>::Ok(std::move(envelope.data), response->StatusCode, response->Body);
        if (response->StatusCode == 401) {
            session.Clear();
            session.Save();
        }
        return ServiceResult<T>::Fail(
            envelope.message.empty() ? "Server returned a business error." : envelope.message,
            response->StatusCode, response->Body);
    } catch (const std::exception& e) {
        return ServiceResult<T>::Fail("Response parse failed: " + ParserMessage(e), response->StatusCode,
                                      response->Body);
    }
}

}  // namespace online
