#pragma once
// Cloud save: the first sync of the start-up and the save triggers of the game, sent under the
// session; a session the server stopped accepting is renewed once, silently. It owns the game's
// cloud-save adapter and the cloud-save service; without an adapter it does nothing.
#include <functional>
#include <memory>
#include <string_view>

#include "online/application/flow/FlowContext.h"

namespace online {

class CloudSaveService;
class ICloudSaveAdapter;
class SignInFlow;

class CloudSyncFlow {
  public:
    CloudSyncFlow(FlowContext& context, SignInFlow& signIn);
    ~CloudSyncFlow();
    CloudSyncFlow(const CloudSyncFlow&) = delete;
    CloudSyncFlow& operator=(const CloudSyncFlow&) = delete;

    CloudSaveService* Service() const { return cloudSaveService.get(); }
    // Answers false when there is nothing to sync (then nothing calls back).
    bool StartInitialSync(std::function<void()> done);
    void MarkDirty(std::string_view reason);
    void SaveNow(std::string_view reason);

  private:
    FlowContext& context;
    SignInFlow& signIn;
    std::shared_ptr<ICloudSaveAdapter> cloudSaveAdapter;
    std::shared_ptr<CloudSaveService> cloudSaveService;
};

}  // namespace online
