#pragma once
// Set-up of a world's online imports table in tests, by halves: the service replacements (settings,
// sign-in, transport, store) and the game's adapters. Setting one half replaces it whole (what the
// test leaves out is absent) and keeps the other, as the composition root and the game each fill
// their own.
#include <utility>

#include "engine/core/World.h"
#include "online/application/bootstrap/OnlineImports.h"

namespace online::testing {

inline OnlineImports& Imports(engine::World& world) {
    return world.services().get<OnlineImports>();
}

inline void SetServices(engine::World& world, OnlineImports services) {
    OnlineImports& table = Imports(world);
    table.config = std::move(services.config);
    table.loginProvider = std::move(services.loginProvider);
    table.networkClient = std::move(services.networkClient);
    table.billing = std::move(services.billing);
}

inline void SetAdapters(engine::World& world, OnlineImports adapters) {
    OnlineImports& table = Imports(world);
    adapters.config = std::move(table.config);
    adapters.loginProvider = std::move(table.loginProvider);
    adapters.networkClient = std::move(table.networkClient);
    adapters.billing = std::move(table.billing);
    table = std::move(adapters);
}

}  // namespace online::testing
