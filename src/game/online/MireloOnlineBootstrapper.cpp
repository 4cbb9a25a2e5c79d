#include "game/online/MireloOnlineBootstrapper.h"

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "game/online/MireloCloudSaveAdapter.h"
#include "game/online/MireloGiftCodeRewardAdapter.h"
#include "game/online/MireloLegalLocaleProvider.h"
#include "game/online/MireloOnlineActions.h"
#include "game/online/MireloProjectStartupAdapter.h"
#include "game/online/MireloPurchaseRewardResolver.h"
#include "game/online/MireloRewardAdapter.h"
#include "game/online/MireloUiRefresh.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/views/IngameViewController.h"
#include "game/views/SceneNames.h"
#include "game/views/ViewManager.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/bootstrap/GoogleSdkBootstrapHooks.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/application/flow/FlowContext.h"
#include "online/application/loading/LoadingView.h"
#include "online/application/login/LoginGateway.h"

namespace Quillory {

MireloProjectStartupAdapter& MireloOnlineBootstrapper::StartupAdapter() {
    static MireloProjectStartupAdapter adapter;
    return adapter;
}

void MireloOnlineBootstrapper::RegisterOnlineAdapters() {
    if (online::GoogleSdkBootstrapHooks::GameAdapters().startupAdapter)
        return;
    online::GoogleSdkGameAdapters adapters;
    adapters.rewardAdapter = [] { return std::make_shared<MireloRewardAdapter>(); };
    adapters.purchaseRewardResolver = [](const online::RewardService& rewards) {
        return std::make_shared<MireloPurchaseRewardResolver>(&rewards);
    };
    adapters.cloudSaveAdapter = [] { return std::make_shared<MireloCloudSaveAdapter>(); };
    adapters.giftCodeRewardAdapter = [] { return std::make_shared<MireloGiftCodeRewardAdapter>(); };
    adapters.legalLocaleProvider = [] { return std::make_shared<MireloLegalLocaleProvider>(); };
    adapters.signInScreen = &online::LoginGateway::SignInScreen;
    adapters.setLoadingSceneTarget = [](std::string_view scene) {
        SceneNames::loadingTarget = std::string(scene);
    };
    adapters.accountKeys = {PlayerDataHandler::PLAYER_DATA};
    adapters.accountEntered = [] {
        PlayerDataHandler::ResetCaches();
        MireloUiRefresh::RefreshAfterReward();
    };
    adapters.startupAdapter = &StartupAdapter();
    online::GoogleSdkBootstrapHooks::SetGameAdapters(std::move(adapters));

    auto save = [](std::string_view reason) { online::GoogleSdkRuntime::SaveCloudSaveNow(reason); };
    IngameManager::SaveCloudSaveNow = save;
    IngameViewController::SaveCloudSaveNow = save;
    MireloRewardAdapter::SaveCloudSaveNow = save;
}

void MireloOnlineBootstrapper::BeginFromHome(engine::Component* runner) {
    RegisterOnlineAdapters();
    StartupAdapter().InitializeProjectRuntime();
    if (online::LoadingView* loading = online::LoadingView::OpenView()) {
        loading->SetProgress(InitialProgress);
        loading->SetStatusText(online::FlowContext::TextOr("loading_status_initializing", "Initializing"));
    }
    online::GoogleSdkBootstrapFlow* flow = online::GoogleSdkBootstrapFlow::EnsureInstance();
    engine::Ref<engine::Component> handle(runner);
    if (!flow) {
        OnBootstrapCompleted(handle);
        return;
    }
    flow->BeginBootstrap([handle] { OnBootstrapCompleted(handle); });
}

void MireloOnlineBootstrapper::OnBootstrapCompleted(engine::Ref<engine::Component> runner) {
    engine::Component* host = runner.get();
    if (!host || !host->object().activeInHierarchy()) {
        CompleteBootstrapEntry();
        return;
    }
    host->startRoutine(CREnterWhenReady());
}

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

void MireloOnlineBootstrapper::EnterLevelOffline(int level) {
    online::GoogleSdkServiceOverrides offline;
    offline.config = online::GoogleSdkLocalConfig{};  // no server: the start-up completes offline
    online::GoogleSdkBootstrapHooks::SetServiceOverrides(std::move(offline));
    MireloProjectStartupAdapter::EntryLevel = level;
}

bool MireloOnlineBootstrapper::EntersLevel() {
    return MireloProjectStartupAdapter::EntryLevel.has_value();
}

void MireloOnlineBootstrapper::InstallOnlineActions(engine::World& world) {
    MireloOnlineActions::Install(world);
}

}  // namespace Quillory
