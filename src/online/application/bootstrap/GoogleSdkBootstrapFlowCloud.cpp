// The flow's cloud-save side: the service and the forwarding of save triggers.
#include "engine/core/Log.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"

namespace online {

void GoogleSdkBootstrapFlow::CreateCloudSaveService() {
    // No cloud-save service in this build: saves are not uploaded and the first sync is skipped.
    cloudSaveService = nullptr;
}

bool GoogleSdkBootstrapFlow::StartInitialCloudSync(std::function<void()> done) {
    (void)done;
    return false;
}

void GoogleSdkBootstrapFlow::ForwardCloudSave(std::string_view reason, bool now) {
    (void)reason;
    (void)now;
}

}  // namespace online
