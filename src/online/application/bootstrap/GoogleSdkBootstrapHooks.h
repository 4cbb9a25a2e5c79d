#pragma once
// How the game hands the online start-up its side before the flow is created: factories of the
// adapters the online layer calls back into, and the start-up adapter of the home-scene hand-over.
// The online layer names none of the game's classes; what is not registered stays absent, and each
// use of an absent adapter is a logged no-op or a reported failure, never a success.
//
// The second table replaces the online layer's own services where a test or a development run needs
// another (a scripted sign-in, a fake transport, a configuration not read from the resources).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/network/GoogleSdkLocalConfig.h"

namespace online {

class IGameRewardAdapter;
class IPurchaseRewardResolver;
class ICloudSaveAdapter;
class IGiftCodeRewardAdapter;
class ILegalLocaleProvider;
class IProjectStartupAdapter;
class IInteractiveSignInScreen;
class ILoginProvider;
class INetworkClient;
class RewardService;

struct GoogleSdkGameAdapters {
    std::function<std::shared_ptr<IGameRewardAdapter>()> rewardAdapter;
    // Given the flow's reward service, which outlives the resolver.
    std::function<std::shared_ptr<IPurchaseRewardResolver>(const RewardService&)> purchaseRewardResolver;
    std::function<std::shared_ptr<ICloudSaveAdapter>()> cloudSaveAdapter;
    std::function<std::shared_ptr<IGiftCodeRewardAdapter>()> giftCodeRewardAdapter;
    std::function<std::shared_ptr<ILegalLocaleProvider>()> legalLocaleProvider;
    // The sign-in screen: the shown one, or (with create) a new one; none when it cannot be had.
    std::function<IInteractiveSignInScreen*(bool create)> signInScreen;
    // Records the scene the loading scene goes on to (the restart after a sign-out goes through
    // the loading scene to "Home").
    std::function<void(std::string_view sceneName)> setLoadingSceneTarget;
    // The game's preferences keys whose values belong to the signed-in account (AccountScope); the
    // flow adds its own (the granted-purchase ledger).
    std::vector<std::string> accountKeys;
    // Told when signing in put another account's values in place (or adopted ownerless ones), before
    // the first sync reads them: the game drops what it cached of the earlier values.
    std::function<void()> accountEntered;
    // Outlives every flow (the game keeps it for the whole run).
    IProjectStartupAdapter* startupAdapter = nullptr;
};

struct GoogleSdkServiceOverrides {
    std::optional<GoogleSdkLocalConfig> config;
    std::function<std::unique_ptr<ILoginProvider>(const GoogleSdkLocalConfig&)> loginProvider;
    std::function<std::unique_ptr<INetworkClient>(const GoogleSdkLocalConfig&)> networkClient;
};

class GoogleSdkBootstrapHooks {
  public:
    GoogleSdkBootstrapHooks() = delete;

    // Read by a flow's one-time initialisation: register before EnsureInstance.
    static void SetGameAdapters(GoogleSdkGameAdapters adapters);
    static const GoogleSdkGameAdapters& GameAdapters();
    static void SetServiceOverrides(GoogleSdkServiceOverrides overrides);
    static const GoogleSdkServiceOverrides& ServiceOverrides();
    // Both tables back to empty.
    static void Reset();
};

}  // namespace online
