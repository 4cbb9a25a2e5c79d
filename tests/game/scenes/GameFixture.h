/*
 * Builds the world the scene tests play in and turns view paths and world points into taps.
 * Construction registers the test doubles as services; a test then stores a record if it needs
 * one, calls start(), and steps frames until the scene it wants is active. Static game state
 * outlives a single test, so the constructor and destructor reset it.
 */
#pragma once
// A whole game in a stepped world: in-memory player store, recording audio and notifications, a
// scripted pointer on a 540 x 960 screen, and helpers to press what a player sees.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/RecordingAudio.h"
#include "engine/core/SceneManager.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/ui/UiRect.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerData.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/LoadingManager.h"
#include "game/views/ViewManager.h"
#include "support/SteppedWorld.h"

namespace Quillory::testing {

class GameFixture : public ::testing::Test {
  protected:
    GameFixture() {
        InputManager::Reset();
        LoadingManager::targetScene.clear();
        auto store = std::make_unique<engine::MemoryPreferences>();
        // Taken before the move, which leaves the unique_ptr empty; the services own the object
        // from then on.
        prefs = store.get();
        sw->services().set<engine::Preferences>(std::move(store));
        PlayerDataHandler::SetStore(nullptr);
        auto p = std::make_unique<engine::ScriptedPointer>();
        pointer = p.get();
        sw->services().set<engine::PointerDevice>(std::move(p));
        sw->addFrameHook(pointer);
        auto a = std::make_unique<engine::RecordingAudio>();
        audio = a.get();
        sw->services().set<engine::AudioDevice>(std::move(a));
        engine::Screen& screen = sw->services().get<engine::Screen>();
        screen.width = 540;
        screen.height = 960;
    }
    ~GameFixture() override {
        // The hook is a bare pointer to a device the services own, so it is unhooked while both
        // still exist.
        sw->removeFrameHook(pointer);
        PlayerDataHandler::ResetCaches();
        InputManager::Reset();
    }

    engine::World& world() { return sw.world(); }
    void start() { GameSetup::Install(world()); }
    void storeRecord(const PlayerData& data) { PlayerDataHandler::SaveData(data); }

    // Steps frames until the scene is active and has run a moment, or fails after `limit` frames.
    void runUntilScene(const std::string& scene, int limit = 300) {
        for (int i = 0; i < limit; ++i) {
            // Checked before stepping, so a scene already active costs only the two extra frames.
            if (world().scenes().activeScene() == scene && !world().scenes().loadPending()) {
                sw.frames(2);
                return;
            }
            sw.frame();
        }
        // FAIL leaves only this helper; the calling test carries on.
        FAIL() << "scene " << scene << " was not reached; active: " << world().scenes().activeScene();
    }

    static ViewManager& views() { return *ViewManager::Instance(); }
    engine::Object* viewObject(const std::string& path) { return views().object().find(path); }
    // The screen point at the middle of a UI element of the views.
    glm::vec2 centreOf(const std::string& path) {
        engine::Object* o = viewObject(path);
        // An ASSERT would need a void function, so a missing element is reported and a default
        // point returned.
        EXPECT_NE(o, nullptr) << path;
        if (!o)
            return {};
        const engine::ui::RectFrame f = engine::ui::UiRect::frameOf(*o);
        // With min (10, 20) and size (100, 40) the middle is (60, 40), which is then mapped to the
        // screen.
        return f.screenPoint(f.min + f.size * 0.5f);
    }
    glm::vec2 screenOf(const glm::vec3& worldPoint) {
        const glm::vec3 s = engine::Camera::main(world())->worldToScreenPoint(worldPoint);
        return {s.x, s.y};
    }

    void tap(glm::vec2 at) {
        pointer->press(at);
        // Press and release fall in separate frames, so the game can see the pointer down before
        // it goes up.
        sw.frame();
        pointer->release();
        sw.frame();
    }
    void tapView(const std::string& path) { tap(centreOf(path)); }

    engine::testing::SteppedWorld sw;
    // Borrowed from the services, like the two pointers below.
    engine::MemoryPreferences* prefs = nullptr;
    engine::ScriptedPointer* pointer = nullptr;
    engine::RecordingAudio* audio = nullptr;
};

}  // namespace Quillory::testing
