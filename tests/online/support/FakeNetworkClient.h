#pragma once
// A transport that records each request and answers it from a queue, on the frame after the send
// (as a real exchange would), or never (to test hosts that go away mid-exchange).
#include <deque>
#include <optional>
#include <vector>

#include "online/network/INetworkClient.h"

namespace online::testing {

class FakeNetworkClient final : public INetworkClient {
  public:
    struct Reply {
        std::optional<NetworkResponse> response;  // nullopt: the routine ends without a callback
        bool never = false;                       // the exchange never completes
    };

    void Queue(NetworkResponse response) { replies.push_back({std::move(response), false}); }
    void QueueNoResponse() { replies.push_back({std::nullopt, false}); }
    void QueueNever() { replies.push_back({std::nullopt, true}); }
    static NetworkResponse Json(std::int64_t status, std::string body) {
        NetworkResponse r;
        r.StatusCode = status;
        r.Body = std::move(body);
        r.Success = status > 0 && status < 400;
        if (!r.Success)
            r.ErrorMessage = "HTTP error " + std::to_string(status);
        return r;
    }

    engine::Routine Send(NetworkRequest request, NetworkCallback callback) override {
        sent.push_back(request);
        Reply reply = replies.empty() ? Reply{Json(200, R"({"code":0,"data":{}})"), false} : replies.front();
        if (!replies.empty())
            replies.pop_front();
        return Run(std::move(reply), std::move(callback));
    }

    std::vector<NetworkRequest> sent;
    std::deque<Reply> replies;

  private:
    static engine::Routine Run(Reply reply, NetworkCallback callback) {
        co_await engine::NextFrame{};
        while (reply.never)
            co_await engine::NextFrame{};
        if (reply.response && callback)
            callback(*reply.response);
    }
};

}  // namespace online::testing
