// The flow's cloud-save side: the service and the forwarding of save triggers.
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/cloudsave/CloudSaveService.h"
#include "online/cloudsave/ICloudSaveAdapter.h"

namespace online {

// A null service is the switched-off state: StartInitialCloudSync and ForwardCloudSave both test
// for it, so no other flag is needed.
void GoogleSdkBootstrapFlow::CreateCloudSaveService() {
    if (!gameServerApi || !cloudSaveAdapter) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: no cloud-save adapter; progress is not saved to the server.");
        cloudSaveService = nullptr;
        return;
    }
    cloudSaveService = std::make_shared<CloudSaveService>(*gameServerApi, cloudSaveAdapter, config);
    // A session the server stopped accepting is renewed once, silently, and the call sent again.
    engine::Ref<GoogleSdkBootstrapFlow> self(this);
    cloudSaveService->SetReauthenticate([self](engine::Component*, std::function<void(bool)> done) {
        GoogleSdkBootstrapFlow* flow = self.get();
        if (!flow) {
            // The service is still told no when the sequencer is gone, so its pending call gets an
            // answer.
            done(false);
            return;
        }
        // The renewal runs as a routine on the sequencer; the component passed in is not used.
        flow->startRoutine(flow->EnsureJwtSessionReadyRoutine(false, std::move(done), true));
    });
}

// False means `done` will not be called, so the caller must not wait for it.
bool GoogleSdkBootstrapFlow::StartInitialCloudSync(std::function<void()> done) {
    if (!cloudSaveService)
        return false;
    cloudSaveService->TryInitialSync(this, std::move(done));
    return true;
}

// Whether online features are usable is read at each trigger and passed along with both an
// immediate save and a dirty mark.
void GoogleSdkBootstrapFlow::ForwardCloudSave(std::string_view reason, bool now) {
    if (!cloudSaveService)
        return;
    if (now)
        cloudSaveService->SaveNow(this, reason, CanUseOnlineFeatures());
    else
        cloudSaveService->MarkDirty(this, reason, CanUseOnlineFeatures());
}

}  // namespace online
