/*
 * Holds two process-wide tables, one of game adapters and one of service overrides, which setters
 * replace as a whole and getters expose by reference. An entry left out of a new table is
 * therefore gone, not kept from the old one.
 */
#include "online/application/bootstrap/GoogleSdkBootstrapHooks.h"

#include <utility>

namespace online {

namespace {

// Built on first use, so registering during static initialisation works.
GoogleSdkGameAdapters& AdapterTable() {
    static GoogleSdkGameAdapters table;
    return table;
}

GoogleSdkServiceOverrides& OverrideTable() {
    static GoogleSdkServiceOverrides table;
    return table;
}

}  // namespace

void GoogleSdkBootstrapHooks::SetGameAdapters(GoogleSdkGameAdapters adapters) {
    AdapterTable() = std::move(adapters);
}

const GoogleSdkGameAdapters& GoogleSdkBootstrapHooks::GameAdapters() {
    return AdapterTable();
}

void GoogleSdkBootstrapHooks::SetServiceOverrides(GoogleSdkServiceOverrides overrides) {
    OverrideTable() = std::move(overrides);
}

const GoogleSdkServiceOverrides& GoogleSdkBootstrapHooks::ServiceOverrides() {
    return OverrideTable();
}

void GoogleSdkBootstrapHooks::Reset() {
    AdapterTable() = {};
    OverrideTable() = {};
}

}  // namespace online
