#pragma once
// The transport behind every game-server call.
//
// Send starts the exchange and returns a routine that the caller runs on its own routine host. The
// routine ends after invoking the callback exactly once (when one is given) with the response, on
// the main thread. Transport failures never escape as exceptions; they are reported in the
// response. A routine that is abandoned (its host deactivated or destroyed) releases its exchange
// and never calls back.
#include <functional>

#include "engine/core/Routine.h"
#include "online/network/NetworkRequest.h"
#include "online/network/NetworkResponse.h"

namespace online {

using NetworkCallback = std::function<void(const NetworkResponse&)>;

class INetworkClient {
  public:
    virtual ~INetworkClient() = default;
    virtual engine::Routine Send(NetworkRequest request, NetworkCallback callback) = 0;
};

}  // namespace online
