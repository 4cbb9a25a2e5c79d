/*
 * Turns the JSON text of a sign-in or sign-out answer into a typed result. Both Parse methods
 * first get an object from payloadObject, then read their members in turn and stop at the first
 * one of a wrong type. Nothing returned with an empty error means that there was no answer (an
 * empty text or "null"), while nothing returned with a text in error means that the answer was
 * malformed.
 */
#include "online/auth/GoogleSignInBridgeResult.h"

#include <nlohmann/json.hpp>

namespace online {

namespace {

// The object of a payload, or nothing; a member of the wrong type counts as a parse failure.
std::optional<nlohmann::json> payloadObject(std::string_view json, std::string& error) {
    error.clear();
    if (json.empty())
        return std::nullopt;
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& e) {
        // The library's message quotes the text it last read, which may be part of the ID token.
        error = "the payload is not JSON (fault at byte " + std::to_string(e.byte) + ")";
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        // Reached for what parse throws besides a parse_error, such as the number 1e999;
        // parse_error derives from exception, so its handler has to come first.
        error = "the payload holds a number out of range";
        return std::nullopt;
    }
    if (j.is_null())
        return std::nullopt;
    if (!j.is_object()) {
        error = "the payload is not a JSON object";
        return std::nullopt;
    }
    return j;
}

// A missing or null member is accepted and leaves `out` at its default, so {} parses to a result
// with success false. Only a member of another type fails.
bool readBool(const nlohmann::json& j, const char* key, bool& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return true;
    if (!it->is_boolean()) {
        error = std::string("member ") + key + " is not a boolean";
        return false;
    }
    out = it->get<bool>();
    return true;
}

bool readString(const nlohmann::json& j, const char* key, std::string& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return true;
    if (!it->is_string()) {
        error = std::string("member ") + key + " is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

std::optional<GoogleSignInBridgeResult> GoogleSignInBridgeResult::Parse(std::string_view json,
                                                                        std::string& error) {
    auto j = payloadObject(json, error);
    if (!j)
        return std::nullopt;
    GoogleSignInBridgeResult r;
    // The chain stops at the first failure, so error names the first bad member and a half-filled
    // result is not returned.
    if (readBool(*j, "success", r.success, error) && readBool(*j, "userCancelled", r.userCancelled, error) &&
        readBool(*j, "noCredentialAvailable", r.noCredentialAvailable, error) &&
        readString(*j, "errorMessage", r.errorMessage, error) &&
        readString(*j, "idToken", r.idToken, error) && readString(*j, "displayName", r.displayName, error))
        return r;
    return std::nullopt;
}

std::optional<GoogleSignOutBridgeResult> GoogleSignOutBridgeResult::Parse(std::string_view json,
                                                                          std::string& error) {
    auto j = payloadObject(json, error);
    if (!j)
        return std::nullopt;
    GoogleSignOutBridgeResult r;
    if (readBool(*j, "success", r.success, error) && readString(*j, "errorMessage", r.errorMessage, error))
        return r;
    return std::nullopt;
}

}  // namespace online
