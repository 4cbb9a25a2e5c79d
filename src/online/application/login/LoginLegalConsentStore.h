#pragma once
// Which set of legal documents the player accepted, kept in the preferences store across runs under
// one key. Consent belongs to one policy set: a new set on the server asks again.
#include <string_view>

namespace engine {
class Preferences;
}

namespace online {

struct LoginLegalBundleResponseData;

class LoginLegalConsentStore {
  public:
    static constexpr const char* AcceptedPolicySetIdKey = "LoginLegalAcceptedPolicySetId";

    LoginLegalConsentStore() = delete;

    // False without a bundle or with an empty policy set id; else whether that id is the stored one.
    static bool IsAccepted(const LoginLegalBundleResponseData* bundle);
    // Nothing without a bundle or with an empty id. Accepting stores the id; withdrawing deletes the
    // stored id only when it is this bundle's (consent to another set is left alone).
    static void SetAccepted(const LoginLegalBundleResponseData* bundle, bool accepted);

    // The same on a given store (the others use the current world's preferences).
    static bool IsAccepted(const engine::Preferences& store, const LoginLegalBundleResponseData* bundle);
    static void SetAccepted(engine::Preferences& store, const LoginLegalBundleResponseData* bundle,
                            bool accepted);
};

}  // namespace online
