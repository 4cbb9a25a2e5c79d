// The purchase records kept in the preferences store, the order cache and the ledger of granted
// purchases: any stored text reads (leniently) into a record, and what a record writes it reads back
// as the same record, so no purchase in progress or already granted is lost or changed by a save.
#include "FuzzSupport.h"
#include "engine/storage/MemoryPreferences.h"
#include "online/commerce/CachedOrderStore.h"
#include "online/commerce/OrderRecoveryService.h"
#include "online/support/PreferencesJsonStore.h"

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

template <class T>
T ReadWriteRead(std::string_view text, const char* key) {
    using online::PreferencesJsonStore;
    engine::MemoryPreferences preferences;
    preferences.set(key, text);
    const T record = PreferencesJsonStore::Load<T>(preferences, key);
    PreferencesJsonStore::Save(preferences, key, record);
    return PreferencesJsonStore::Load<T>(preferences, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    using online::CachedOrderStore;
    using online::GrantedPurchaseLedger;
    using online::PreferencesJsonStore;
    const std::string_view text = fuzz::Text(data, size);

    engine::MemoryPreferences preferences;
    preferences.set(CachedOrderStore::CacheKey, text);
    const auto cache = PreferencesJsonStore::Load<CachedOrderStore>(preferences, CachedOrderStore::CacheKey);
    Check(ReadWriteRead<CachedOrderStore>(text, CachedOrderStore::CacheKey) == cache);

    preferences.set(GrantedPurchaseLedger::Key, text);
    const auto ledger =
        PreferencesJsonStore::Load<GrantedPurchaseLedger>(preferences, GrantedPurchaseLedger::Key);
    const auto again = ReadWriteRead<GrantedPurchaseLedger>(text, GrantedPurchaseLedger::Key);
    Check(again.tokenHashes == ledger.tokenHashes && again.orderNos == ledger.orderNos);
    return 0;
}
