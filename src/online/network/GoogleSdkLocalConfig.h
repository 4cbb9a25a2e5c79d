#pragma once
// The online configuration, read once at start from the packaged resource
// "Config/GoogleSdkLocalConfig" and shared read-only afterwards. The JSON keys are the field names;
// a missing key keeps its default, an unknown key is ignored. The packaged file holds no secret: a
// development overlay (a file of the same keys, named by QUILLORY_ONLINE_CONFIG; scripts/run-online
// writes one) fills in the app secret of a development stack and overrides what else it names.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Resources;
}

namespace online {

class GoogleSdkLocalConfig {
  public:
    static constexpr const char* ResourcePath = "Config/GoogleSdkLocalConfig";

    std::string gameServerBaseUrl;
    std::string appId;
    // Only ever mixed into the request signature: never sent, logged or shown.
    std::string appSecret;
    std::int32_t timeoutSeconds = 30;
    std::string cloudSaveDataKey = "player_data";
    std::string googleProjectId;
    std::string googleWebClientId;
    std::string googleAndroidClientId;
    std::string uploadKeySha1;
    std::string appSigningSha1;
    bool editorUseLegacyPurchase = false;
    std::string editorFakeIdToken;
    std::string editorFakeDisplayName = "Editor Player";
    bool bypassLoginInEditor = false;
    bool allowLoginWhenNoLegalDocument = false;
    bool requireAgreementCheckbox = true;
    std::string googleCredentialBridgeClassName = "com.tessivane.gp.googleauth.GoogleCredentialBridge";

    // From the current world's resources (the packaged ones when there is no world). Never fails:
    // a missing, "null" or malformed resource gives the defaults, the last with a logged error.
    static constexpr const char* OverlayVariable = "QUILLORY_ONLINE_CONFIG";
    static GoogleSdkLocalConfig Load();
    static GoogleSdkLocalConfig Load(const engine::Resources& resources);
    // The resource, then the overlay file over it when `overlayPath` names one that exists. A
    // malformed overlay is logged (never quoted) and left out.
    static GoogleSdkLocalConfig Load(const engine::Resources& resources, const std::string& overlayPath);
    // The same rules on a text that has already been read.
    static GoogleSdkLocalConfig FromJsonText(std::string_view text);

    bool HasGameServerConfig() const {
        return !gameServerBaseUrl.empty() && !appId.empty() && !appSecret.empty();
    }
    bool HasGoogleClientConfig() const { return !googleWebClientId.empty(); }

    // The application identifier, ".", then cloudSaveDataKey.
    std::string GetCloudSaveKey() const;
};

}  // namespace online
