#pragma once
// A real window running the game on memory preferences, started from the player record a test
// chooses; the record's caches and the input facade are reset around each test.
#include <memory>

#include "DesktopFixture.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerData.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"

namespace Quillory::testing {

class GameWindowFixture : public engine::testing::DesktopFixture {
  protected:
    // The record the game starts from: a first run unless the test says otherwise.
    virtual PlayerData StartRecord() const { return PlayerDataHandler::FirstRunData(500); }
    // Runs once the record is stored, before the game is installed.
    virtual void BeforeInstall() {}

    void SetUp() override {
        DesktopFixture::SetUp();
        if (NoDisplay())
            return;
        InputManager::Reset();
        world.services().set<engine::Preferences>(std::make_unique<engine::MemoryPreferences>());
        PlayerDataHandler::SetStore(nullptr);
        PlayerDataHandler::SaveData(StartRecord());
        BeforeInstall();
        GameSetup::Install(world);
    }
    void TearDown() override {
        PlayerDataHandler::ResetCaches();
        InputManager::Reset();
        DesktopFixture::TearDown();
    }
};

}  // namespace Quillory::testing
