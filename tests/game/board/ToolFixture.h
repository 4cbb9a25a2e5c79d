/*
 * Lets a tool test tap the board and see what came of it. Tests turn blocks and cells into screen
 * points through the camera, pass these to a tool together with a Report's callback, and then read
 * the report and the play counts. The constructor sets everything up, and the destructor withdraws
 * the preferences store it registered.
 */
#pragma once
// A play scene for the tools: the board fixture with a main camera looking down on the board, sound
// recorded, and effects that count their plays. Taps are screen points of world positions.
#include <gtest/gtest.h>

#include <optional>

#include "engine/audio/RecordingAudio.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/board/BoardPlayFixture.h"
#include "game/progress/EffectManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ProgressComponents.h"
#include "game/progress/SoundManager.h"

namespace Quillory::testing {

class ToolFixture : public BoardPlayFixture {
  protected:
    explicit ToolFixture(double frameTime = 1.0 / 60.0) : BoardPlayFixture(frameTime) {
        RegisterProgressComponents();
        PlayerDataHandler::SetStore(&prefs);
        auto recording = std::make_unique<engine::RecordingAudio>();
        // The raw pointer is taken before the move, because ownership passes to the world's
        // services on the next line.
        audio = recording.get();
        world->services().set<engine::AudioDevice>(std::move(recording));
        sound = world->createObject("Sound")->addComponent<SoundManager>();
        effects = world->createObject("Effects")->addComponent<EffectManager>();
        // Each kind gets a template with a ParticleEmitter, the component whose plays EffectPlays
        // adds up.
        const engine::Json effect = {{"name", "Effect"}, {"components", {{{"type", "ParticleEmitter"}}}}};
        for (std::size_t k = 0; k < EffectManager::KindCount; ++k)
            effects->SetTemplate(static_cast<EffectKind>(k), effect);
        engine::Object* eye = world->createObject("Camera");
        camera = eye->addComponent<engine::Camera>();
        // From 11 up and 6 back, a pitch of 62 degrees sends the centre ray to the ground about
        // 5.85 ahead, close to the origin.
        eye->setPosition({0.0f, 11.0f, -6.0f});
        eye->setEulerAngles({62.0f, 0.0f, 0.0f});
    }
    // prefs is destroyed before the base fixture, so the pointer to it is withdrawn here while it
    // still exists.
    ~ToolFixture() override { PlayerDataHandler::SetStore(nullptr); }

    glm::vec2 ScreenOf(const glm::vec3& worldPos) const {
        const glm::vec3 s = camera->worldToScreenPoint(worldPos);
        return {s.x, s.y};
    }
    glm::vec2 ScreenOf(const BlockController* block) const { return ScreenOf(block->object().position()); }
    glm::vec2 ScreenOfCell(CellCoord c) const { return ScreenOf(grid->GridToWorldPosition(c)); }

    // Null when no piece covers the cell, or when the piece has no block view there.
    BlockController* BlockAt(CellCoord c) {
        PieceController* piece = PieceAt(c);
        if (!piece)
            return nullptr;
        for (BlockController* b : piece->BlockViews())
            if (b && b->GridPos() == c)
                return b;
        return nullptr;
    }

    // How often a clip has played on the effects channel.
    int Plays(const engine::AudioClip& clip) const {
        int n = 0;
        for (const auto& p : audio->played())
            n += p.clip == clip ? 1 : 0;
        return n;
    }
    // How often effects of a kind have played.
    int EffectPlays(EffectKind kind) const {
        int n = 0;
        for (const auto& instance : effects->Pool(kind))
            if (instance)
                if (auto* emitter = instance->getComponent<engine::ParticleEmitter>())
                    n += emitter->playCount();
        return n;
    }

    // A tool's report: absent until its callback runs.
    struct Report {
        std::optional<bool> used;
        int calls = 0;
        std::function<void(bool)> callback() {
            // Captures this Report by address: it must stay alive and in place until the tool has
            // called back, since a copy would not be updated.
            return [this](bool u) {
                used = u;
                ++calls;
            };
        }
    };

    engine::MemoryPreferences prefs;
    engine::RecordingAudio* audio = nullptr;
    SoundManager* sound = nullptr;
    EffectManager* effects = nullptr;
    engine::Camera* camera = nullptr;
};

}  // namespace Quillory::testing
