/*
 * Wires the game's save adapter to the cloud-save service and forwards the start-up's first sync
 * and the game's save triggers to it. The constructor decides once whether there is a service;
 * without an adapter the pointer stays null and later calls fall through. Requests run on the
 * context's host and use the server and session of the sign-in flow.
 */
#include "online/application/flow/CloudSyncFlow.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "online/application/flow/SignInFlow.h"
#include "online/cloudsave/CloudSaveService.h"
#include "online/cloudsave/ICloudSaveAdapter.h"

namespace online {

CloudSyncFlow::CloudSyncFlow(FlowContext& context, SignInFlow& signIn) : context(context), signIn(signIn) {
    const OnlineImports& imports = context.Imports();
    cloudSaveAdapter = imports.cloudSaveAdapter ? imports.cloudSaveAdapter() : nullptr;
    if (!cloudSaveAdapter) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: no cloud-save adapter; progress is not saved to the server.");
        return;
    }
    cloudSaveService =
        std::make_shared<CloudSaveService>(signIn.Server(), cloudSaveAdapter, context.Config());
    // A session the server stopped accepting is renewed once, silently, and the call sent again.
    engine::Ref<engine::Component> host(&context.Host());
    SignInFlow* session = &signIn;
    // The service may ask for a renewal after the host is gone, so the host is reached through a
    // checked handle, and the sign-in flow's plain pointer is used only once that check has
    // passed. A missing host still answers false, so whoever waits on `done` is not left hanging.
    cloudSaveService->SetReauthenticate([host, session](engine::Component*, std::function<void(bool)> done) {
        engine::Component* runner = host.get();
        if (!runner) {
            done(false);
            return;
        }
        runner->startRoutine(session->EnsureSessionReady(false, std::move(done), true));
    });
}

CloudSyncFlow::~CloudSyncFlow() = default;

bool CloudSyncFlow::StartInitialSync(std::function<void()> done) {
    if (!cloudSaveService)
        return false;
    cloudSaveService->TryInitialSync(&context.Host(), std::move(done));
    return true;
}

void CloudSyncFlow::MarkDirty(std::string_view reason) {
    if (cloudSaveService)
        cloudSaveService->MarkDirty(&context.Host(), reason, signIn.HasValidSession());
}

void CloudSyncFlow::SaveNow(std::string_view reason) {
    if (cloudSaveService)
        cloudSaveService->SaveNow(&context.Host(), reason, signIn.HasValidSession());
}

}  // namespace online
