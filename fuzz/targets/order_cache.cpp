// The order cache as the preferences store holds it: any stored text reads (leniently) into a cache,
// and what the cache writes it reads back as the same cache, so no purchase in progress is lost or
// changed by a save.
#include "FuzzSupport.h"
#include "engine/storage/MemoryPreferences.h"
#include "online/commerce/CachedOrderStore.h"
#include "online/support/PreferencesJsonStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    using online::CachedOrderStore;
    using online::PreferencesJsonStore;
    engine::MemoryPreferences preferences;
    preferences.set(CachedOrderStore::CacheKey, fuzz::Text(data, size));
    const auto cache = PreferencesJsonStore::Load<CachedOrderStore>(preferences, CachedOrderStore::CacheKey);
    PreferencesJsonStore::Save(preferences, CachedOrderStore::CacheKey, cache);
    const auto again = PreferencesJsonStore::Load<CachedOrderStore>(preferences, CachedOrderStore::CacheKey);
    if (!(again == cache))
        __builtin_trap();
    return 0;
}
