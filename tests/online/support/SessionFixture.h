/*
 * Pins the engine's clock before each test and releases it afterwards, and gives each test newly
 * built stores with a session on top.
 */
#pragma once
// A session on in-memory stores, a configuration for a loopback server and a fixed Unix time.
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/storage/MemoryCredentialStore.h"
#include "engine/storage/MemoryPreferences.h"
#include "online/network/GoogleSdkLocalConfig.h"
#include "online/server/JwtSession.h"

namespace online::testing {

class SessionFixture : public ::testing::Test {
  protected:
    static constexpr std::int64_t Now = 1'760'000'000;
    void SetUp() override { engine::setUnixTimeOverride(Now); }
    // The override outlives the fixture object, so it is cleared here to keep the fixed time out
    // of later tests.
    void TearDown() override { engine::setUnixTimeOverride(std::nullopt); }

    static GoogleSdkLocalConfig Config(std::string baseUrl = "http://127.0.0.1:18480") {
        GoogleSdkLocalConfig c;
        c.gameServerBaseUrl = std::move(baseUrl);
        c.appId = "quillory-test-app";
        c.appSecret = "test-app-secret-7f3a9c2e51d4";
        c.timeoutSeconds = 5;
        return c;
    }

    // Both stores must stay declared above the session, whose initialiser uses them.
    engine::MemoryPreferences preferences;
    engine::MemoryCredentialStore credentials;
    JwtSession session{preferences, credentials};
};

}  // namespace online::testing
