// The browser build's transport: the build plays offline and sends nothing, so every exchange ends
// at once, unsent, with a transport failure the callers already handle as "no network".
#include "online/network/HttpNetworkClient.h"

#include <utility>

namespace online {

namespace {
constexpr const char* kOffline = "The browser build plays offline; nothing is sent.";

engine::Routine CRRefuse(NetworkCallback callback) {
    NetworkResponse response;
    response.ErrorMessage = kOffline;
    if (callback)
        callback(response);
    co_return;
}
}  // namespace

struct HttpNetworkClient::Multi {};

HttpNetworkClient::HttpNetworkClient() : HttpNetworkClient(Options{}) {}

HttpNetworkClient::HttpNetworkClient(Options options)
    : multi_(std::make_shared<Multi>()), options_(std::move(options)) {}

HttpNetworkClient::~HttpNetworkClient() = default;

engine::Routine HttpNetworkClient::Send(NetworkRequest, NetworkCallback callback) {
    return CRRefuse(std::move(callback));
}

void HttpNetworkClient::Pump() {}

void HttpNetworkClient::WaitForActivity(int) {}

std::size_t HttpNetworkClient::RunningTransfers() const {
    return 0;
}

std::string HttpNetworkClient::CheckUrl(std::string_view) {
    return kOffline;
}

}  // namespace online
