/*
 * Builds the online configuration by laying JSON values over the defaults of the class. The Load
 * without arguments picks the resources and the overlay path; the packaged text goes through
 * FromJsonText, then the overlay file is applied over that result. The read helpers throw on a
 * value of the wrong type, and both places that parse catch it, log it and return what held before
 * that text. Each text therefore counts as a whole or not at all.
 */
#include "online/network/GoogleSdkLocalConfig.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/system/SystemInfo.h"

namespace online {
namespace {

using Json = nlohmann::json;

// A null value counts as a missing key and leaves `out` alone; a value that is not a string makes
// get throw.
void readString(const Json& j, const char* key, std::string& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null())
        out = it->get<std::string>();
}

// Only true and false are accepted: 1 or "true" throws instead of being converted.
void readBool(const Json& j, const char* key, bool& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null())
        out = it->get<bool>();
}

// Checks by hand because the library's own conversion to a 32-bit integer would cut 30.5 to 30 and
// let large values wrap. `out` is written only after every check has passed.
void readInt32(const Json& j, const char* key, std::int32_t& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return;
    // The JSON text 30.0 is refused too, as the parser stores it as a real.
    if (!it->is_number_integer())
        throw std::invalid_argument(std::string(key) + " is not an integer");
    // Compared as unsigned, since 18446744073709551615 read as a signed 64-bit value would be -1
    // and pass the range test below.
    if (it->is_number_unsigned()) {
        if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            throw std::out_of_range(std::string(key) + " is out of range");
    } else {
        const auto v = it->get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            throw std::out_of_range(std::string(key) + " is out of range");
    }
    out = static_cast<std::int32_t>(it->get<std::int64_t>());
}

// The parser's message may quote the text it stopped at ("last read: '...'"), which can be a piece
// of the signing secret; the position and the reason are enough to find the fault.
std::string WithoutQuotedInput(std::string message) {
    // Messages without this marker, such as those thrown by readInt32, are returned unchanged.
    if (auto at = message.find("; last read:"); at != std::string::npos)
        message.erase(at);
    return message;
}

// The members the text names, over `config`; throws on a value of the wrong type.
void Apply(const Json& j, GoogleSdkLocalConfig& config) {
    // A field is read from the text only if it has a line here; a new member without one keeps its
    // default whatever the files say.
    readString(j, "gameServerBaseUrl", config.gameServerBaseUrl);
    readString(j, "appId", config.appId);
    readString(j, "appSecret", config.appSecret);
    readInt32(j, "timeoutSeconds", config.timeoutSeconds);
    readString(j, "cloudSaveDataKey", config.cloudSaveDataKey);
    readString(j, "googleProjectId", config.googleProjectId);
    readString(j, "googleWebClientId", config.googleWebClientId);
    readString(j, "googleAndroidClientId", config.googleAndroidClientId);
    readString(j, "uploadKeySha1", config.uploadKeySha1);
    readString(j, "appSigningSha1", config.appSigningSha1);
    readBool(j, "editorUseLegacyPurchase", config.editorUseLegacyPurchase);
    readString(j, "editorFakeIdToken", config.editorFakeIdToken);
    readString(j, "editorFakeDisplayName", config.editorFakeDisplayName);
    readBool(j, "bypassLoginInEditor", config.bypassLoginInEditor);
    readBool(j, "allowLoginWhenNoLegalDocument", config.allowLoginWhenNoLegalDocument);
    readBool(j, "requireAgreementCheckbox", config.requireAgreementCheckbox);
    readString(j, "googleCredentialBridgeClassName", config.googleCredentialBridgeClassName);
}

}  // namespace

GoogleSdkLocalConfig GoogleSdkLocalConfig::Load() {
    const char* overlay = std::getenv(OverlayVariable);
    // getenv gives null for an unset variable, which a std::string cannot be built from; unset and
    // empty both mean no overlay.
    const std::string overlayPath = overlay ? overlay : "";
    if (engine::World* world = engine::World::current())
        return Load(world->resources(), overlayPath);
    return Load(engine::Resources(engine::Resources::packagedRoot()), overlayPath);
}

GoogleSdkLocalConfig GoogleSdkLocalConfig::Load(const engine::Resources& resources,
                                                const std::string& overlayPath) {
    GoogleSdkLocalConfig config = Load(resources);
    if (overlayPath.empty())
        return config;
    std::ifstream in(overlayPath, std::ios::binary);
    // An overlay that cannot be opened is passed over without a log entry, and the packaged values
    // stand.
    if (!in)
        return config;
    std::ostringstream text;
    text << in.rdbuf();
    try {
        const Json j = Json::parse(text.str());
        if (!j.is_object())
            throw std::invalid_argument("the overlay is not a JSON object");
        // Applied to a copy because Apply can throw halfway: with a good "appId" and a text for
        // "timeoutSeconds", the new appId would already be in place. The catch returns the
        // untouched `config`.
        GoogleSdkLocalConfig merged = config;
        Apply(j, merged);
        return merged;
    } catch (const std::exception& e) {
        engine::log::error("GoogleSdkLocalConfig overlay parse failed: {}", WithoutQuotedInput(e.what()));
        return config;
    }
}

GoogleSdkLocalConfig GoogleSdkLocalConfig::Load(const engine::Resources& resources) {
    auto text = resources.text(ResourcePath);
    if (!text) {
        engine::log::warning("GoogleSdkLocalConfig: resource missing, defaults used. path={}", ResourcePath);
        return {};
    }
    return FromJsonText(*text);
}

GoogleSdkLocalConfig GoogleSdkLocalConfig::FromJsonText(std::string_view text) {
    GoogleSdkLocalConfig config;
    try {
        const Json j = Json::parse(text);
        // The text "null" means defaults with no error logged; in an overlay the same text is
        // logged as not being an object.
        if (j.is_null())
            return config;
        if (!j.is_object())
            throw std::invalid_argument("the configuration is not a JSON object");
        Apply(j, config);
        return config;
    } catch (const std::exception& e) {
        engine::log::error("GoogleSdkLocalConfig parse failed: {}", WithoutQuotedInput(e.what()));
        // A fresh object, not `config`, which may hold the fields read before the failure.
        return {};
    }
}

std::string GoogleSdkLocalConfig::GetCloudSaveKey() const {
    // With the identifier "com.example.game" and the default data key this gives
    // "com.example.game.player_data"; a change to either part gives a different key.
    return std::string(engine::SystemInfo::applicationIdentifier()) + "." + cloudSaveDataKey;
}

}  // namespace online
