#pragma once
// The transport on libcurl's multi interface. A send starts one transfer; its routine drives every
// running transfer (non-blocking) once per frame until its own completes, so no frame ever waits on
// the network. Callbacks run on the main thread, inside the routine.
//
// What it does:
// - "completed and status below 400" is success; an error status keeps its status and body.
// - TLS certificate and host verification always on; plain http:// only to loopback hosts
//   (127.0.0.0/8, ::1, localhost); anything else is refused before a byte is sent.
// - TimeoutSeconds bounds the whole exchange (0: no bound), and independently a connect time-out and
//   a stall time-out (no byte moving) always apply, so no exchange hangs a routine for ever.
// - Bodies are capped (4 MiB by default): a larger one fails with a clear error and is not kept.
// - Redirects are not followed; the redirect response itself is the outcome.
// - A routine abandoned by its host releases its transfer and never calls back.
// What it does not do: cookies, proxies for loopback hosts, compression, retries.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "online/network/INetworkClient.h"

namespace online {

class HttpNetworkClient final : public INetworkClient {
  public:
    struct Options {
        long connectTimeoutSeconds = 15;
        // An exchange in which no byte moves for this long is abandoned, with or without a time-out.
        long stallTimeoutSeconds = 60;
        std::size_t maxBodyBytes = std::size_t{4} << 20;
        // A certificate authority file to trust instead of the system's (tests, private servers).
        std::string caInfoPath;
    };

    HttpNetworkClient();
    explicit HttpNetworkClient(Options options);
    ~HttpNetworkClient() override;
    HttpNetworkClient(const HttpNetworkClient&) = delete;
    HttpNetworkClient& operator=(const HttpNetworkClient&) = delete;

    engine::Routine Send(NetworkRequest request, NetworkCallback callback) override;

    // Moves every running transfer on without blocking (the routines call it each frame).
    void Pump();
    // Blocks up to timeoutMs until a running transfer has something to do: for loops that have no
    // frame to render, such as tools and tests.
    void WaitForActivity(int timeoutMs);
    std::size_t RunningTransfers() const;

    // "" when the URL may be used; otherwise why it is refused.
    static std::string CheckUrl(std::string_view url);

    struct Multi;

  private:
    std::shared_ptr<Multi> multi_;
    Options options_;
};

}  // namespace online
