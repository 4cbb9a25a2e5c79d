#pragma once
// What the online layer imports from the game, handed over once when the game is set up: a table in
// the world's services (`world.services().set<OnlineImports>(...)`), read by the start-up sequencer
// and its flows. The online layer names none of the game's classes; what is not imported stays
// absent, and each use of an absent adapter is a logged no-op or a reported failure, never a
// success. A world without a table gets an empty one: nothing imported, the layer's own services.
//
// The last group replaces the online layer's own services where a test, a development run or the
// browser needs another (a scripted sign-in, a fake transport or store, settings not read from the
// resources).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/commerce/RechargeProductDefinition.h"
#include "online/network/GoogleSdkLocalConfig.h"

namespace online {

class ICloudSaveAdapter;
class IGameRewardAdapter;
class IGiftCodeRewardAdapter;
class IInteractiveSignInScreen;
class ILegalLocaleProvider;
class ILoginProvider;
class INetworkClient;
class IPlatformBilling;
class IProjectStartupAdapter;
class IPurchaseRewardResolver;
class RewardService;

struct OnlineImports {
    static std::unique_ptr<OnlineImports> createDefault() { return std::make_unique<OnlineImports>(); }

    // The game's adapters.
    std::function<std::shared_ptr<IGameRewardAdapter>()> rewardAdapter;
    // Given the sequencer's reward service, which outlives the resolver.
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
    // sign-in flow adds its own (the granted-purchase ledger).
    std::vector<std::string> accountKeys;
    // Told when signing in put another account's values in place (or adopted ownerless ones), before
    // the first sync reads them: the game drops what it cached of the earlier values.
    std::function<void()> accountEntered;
    // The store's celebration, told once per granted purchase after the overlay is gone.
    std::function<void(const RechargeProductDefinition& definition)> purchaseGranted;
    // The game's button sound, played by the online layer's dialogs.
    std::function<void()> buttonSound;
    // Outlives every sequencer (the game keeps it for the whole run).
    IProjectStartupAdapter* startupAdapter = nullptr;

    // Replacements of the online layer's own services.
    std::optional<GoogleSdkLocalConfig> config;
    std::function<std::unique_ptr<ILoginProvider>(const GoogleSdkLocalConfig&)> loginProvider;
    std::function<std::unique_ptr<INetworkClient>(const GoogleSdkLocalConfig&)> networkClient;
    // A billing backend in place of the platform bridge; may answer none (no billing).
    std::function<std::shared_ptr<IPlatformBilling>(const GoogleSdkLocalConfig&)> billing;
};

}  // namespace online
