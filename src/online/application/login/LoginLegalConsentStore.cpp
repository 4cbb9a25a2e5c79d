#include "online/application/login/LoginLegalConsentStore.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/storage/Preferences.h"
#include "online/server/LegalRecords.h"

namespace online {
namespace {

engine::Preferences& CurrentStore() {
    if (engine::World* world = engine::World::current())
        return world->services().get<engine::Preferences>();
    // Without a world there is nothing to keep across runs; consent then lasts for the process.
    static engine::MemoryPreferences fallback;
    return fallback;
}

}  // namespace

bool LoginLegalConsentStore::IsAccepted(const LoginLegalBundleResponseData* bundle) {
    return IsAccepted(CurrentStore(), bundle);
}

void LoginLegalConsentStore::SetAccepted(const LoginLegalBundleResponseData* bundle, bool accepted) {
    SetAccepted(CurrentStore(), bundle, accepted);
}

bool LoginLegalConsentStore::IsAccepted(const engine::Preferences& store,
                                        const LoginLegalBundleResponseData* bundle) {
    if (!bundle || bundle->policy_set_id.empty())
        return false;
    return store.getString(AcceptedPolicySetIdKey) == bundle->policy_set_id;
}

void LoginLegalConsentStore::SetAccepted(engine::Preferences& store,
                                         const LoginLegalBundleResponseData* bundle, bool accepted) {
    if (!bundle || bundle->policy_set_id.empty())
        return;
    if (accepted) {
        store.set(AcceptedPolicySetIdKey, bundle->policy_set_id);
    } else {
        if (store.getString(AcceptedPolicySetIdKey) != bundle->policy_set_id)
            return;
        store.remove(AcceptedPolicySetIdKey);
    }
    // Consent is a record of what the player agreed to: it is on disk before sign-in goes on.
    if (!store.flush())
        engine::log::error("LoginLegalConsentStore: the accepted policy set could not be written to disk");
}

}  // namespace online
