/*
 * Connects the game to the online layer and carries the start-up from the home scene into play.
 * Install fills the imports table, mostly with factories the online layer calls when it needs an
 * adapter, and must run after that table is in the world's services. BeginFromHome then starts the
 * flow, whose completion leads through OnBootstrapCompleted, and usually a short routine, to
 * CompleteBootstrapEntry. One start-up adapter is shared by all these steps.
 */
#include "game/online/MireloOnlineBootstrapper.h"

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "game/online/MireloCloudSaveAdapter.h"
#include "game/online/MireloGiftCodeRewardAdapter.h"
#include "game/online/MireloLegalLocaleProvider.h"
#include "game/online/MireloOnlineActions.h"
#include "game/online/MireloProjectStartupAdapter.h"
#include "game/online/MireloPurchaseRewardResolver.h"
#include "game/online/MireloPurchaseSuccessUiBridge.h"
#include "game/online/MireloRewardAdapter.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/PlayerRecordEvents.h"
#include "game/services/ICloudSaveTrigger.h"
#include "game/views/SceneNames.h"
#include "game/views/ViewManager.h"
#include "game/views/ViewSounds.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/application/bootstrap/OnlineImports.h"
#include "online/application/flow/FlowContext.h"
#include "online/application/loading/LoadingView.h"
#include "online/application/login/LoginGateway.h"

namespace Quillory {

// A function-local static keeps one adapter until the program ends, which lets Install hand out
// its plain address.
MireloProjectStartupAdapter& MireloOnlineBootstrapper::StartupAdapter() {
    static MireloProjectStartupAdapter adapter;
    return adapter;
}

namespace {

// The game's cloud-save trigger: straight to the online runtime.
class RuntimeCloudSave final : public ICloudSaveTrigger {
  public:
    void SaveNow(std::string_view reason) override { online::GoogleSdkRuntime::SaveCloudSaveNow(reason); }
};

}  // namespace

void MireloOnlineBootstrapper::Install(engine::World& world) {
    // Taken by reference and filled field by field, so entries not assigned here keep what they
    // held.
    online::OnlineImports& imports = world.services().get<online::OnlineImports>();
    imports.rewardAdapter = [] { return std::make_shared<MireloRewardAdapter>(); };
    // The resolver keeps this address rather than a copy, so the reward service must outlive it.
    imports.purchaseRewardResolver = [](const online::RewardService& rewards) {
        return std::make_shared<MireloPurchaseRewardResolver>(&rewards);
    };
    imports.cloudSaveAdapter = [] { return std::make_shared<MireloCloudSaveAdapter>(); };
    imports.giftCodeRewardAdapter = [] { return std::make_shared<MireloGiftCodeRewardAdapter>(); };
    imports.legalLocaleProvider = [] { return std::make_shared<MireloLegalLocaleProvider>(); };
    imports.signInScreen = &online::LoginGateway::SignInScreen;
    // The view is copied into a string because the caller's text may be gone when the scene is
    // loaded.
    imports.setLoadingSceneTarget = [](std::string_view scene) {
        SceneNames::loadingTarget = std::string(scene);
    };
    imports.accountKeys = {PlayerDataHandler::PLAYER_DATA};
    // Caches are dropped before the event, so whoever reads the record in response does not get
    // the previous account's cached values.
    imports.accountEntered = [] {
        PlayerDataHandler::ResetCaches();
        PlayerRecordEvents::Raise();
    };
    imports.purchaseGranted = [](const online::RechargeProductDefinition& granted) {
        MireloPurchaseSuccessUiBridge::Notify(&granted);
    };
    imports.buttonSound = [] { ViewSounds::PlayButton(); };
    imports.startupAdapter = &StartupAdapter();

    world.services().set<ICloudSaveTrigger>(std::make_unique<RuntimeCloudSave>());
    MireloOnlineActions::Install(world);
}

void MireloOnlineBootstrapper::BeginFromHome(engine::Component* runner) {
    // Runs before the flow so that a player record exists by the time the online start-up begins.
    StartupAdapter().InitializeProjectRuntime();
    if (online::LoadingView* loading = online::LoadingView::OpenView()) {
        loading->SetProgress(InitialProgress);
        loading->SetStatusText(online::FlowContext::TextOr("loading_status_initializing", "Initializing"));
    }
    online::GoogleSdkBootstrapFlow* flow = online::GoogleSdkBootstrapFlow::EnsureInstance();
    // The start-up may outlast the component, so the callback holds a Ref that can be tested later
    // instead of the raw pointer.
    engine::Ref<engine::Component> handle(runner);
    // Without a flow no callback would ever come, so the entry goes on directly and the loading
    // card is still closed.
    if (!flow) {
        OnBootstrapCompleted(handle);
        return;
    }
    flow->BeginBootstrap([handle] { OnBootstrapCompleted(handle); });
}

void MireloOnlineBootstrapper::OnBootstrapCompleted(engine::Ref<engine::Component> runner) {
    engine::Component* host = runner.get();
    // An inactive host is treated like a missing one: the entry does not depend on a routine there
    // and skips the wait for the view manager.
    if (!host || !host->object().activeInHierarchy()) {
        CompleteBootstrapEntry();
        return;
    }
    host->startRoutine(CREnterWhenReady());
}

// Waits one frame in every case, then up to 120 more, about two seconds at the target of 60 frames
// per second. When the limit runs out the entry completes anyway; EnterProject then returns
// without showing a view, and a pending EntryLevel stays set.
engine::Routine MireloOnlineBootstrapper::CREnterWhenReady() {
    co_await engine::NextFrame{};
    for (int i = 0; i < MaxViewManagerWaitFrames && !ViewManager::Instance(); ++i)
        co_await engine::NextFrame{};
    CompleteBootstrapEntry();
}

void MireloOnlineBootstrapper::CompleteBootstrapEntry() {
    online::LoadingView::CloseView();
    StartupAdapter().OnOnlineBootstrapCompleted();
    StartupAdapter().EnterProject();
}

// Call this before BeginFromHome. With level 7, EntersLevel is true until EnterProject takes the
// value, makes 7 the target level and loads the play scene; a later entry shows the home view
// again.
void MireloOnlineBootstrapper::EnterLevelOffline(engine::World& world, int level) {
    // No server: the start-up completes offline.
    world.services().get<online::OnlineImports>().config = online::GoogleSdkLocalConfig{};
    MireloProjectStartupAdapter::EntryLevel = level;
}

bool MireloOnlineBootstrapper::EntersLevel() {
    return MireloProjectStartupAdapter::EntryLevel.has_value();
}

}  // namespace Quillory
