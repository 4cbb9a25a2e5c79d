#include "game/scenes/PlayScene.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/render/BackgroundGradient.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/ParticleEmitter.h"
#include "game/art/ArtPalette.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/board/PoolManager.h"
#include "game/board/TileDressing.h"
#include "game/play/IngameManager.h"
#include "game/progress/CameraParentController.h"
#include "game/progress/EffectManager.h"
#include "game/views/LevelNoticeController.h"
#include "game/views/ViewManager.h"

namespace Quillory {

namespace {

constexpr int kWidestBoard = 60;
// Pointer travel, in cells on the drag plane, that steps a held piece one cell: a cell of travel
// makes one step, at any pace, and seven cells (the longest board) seven, also where the plane's
// picture of a cell is a little smaller than the board's.
constexpr float kDragSensitivity = 0.9f;

// The camera's place for a board of this width: far enough back for the width and its border to
// fit a portrait screen (a 50 degree view at 9:16 sees about 14.7 degrees either side) and for a
// board somewhat deeper than wide.
CameraConfig ConfigFor(int width) {
    const float w = static_cast<float>(width);
    const float h = w * 1.25f + 1.0f;
    const float distance =
        std::max((w * 0.5f + 0.9f) / std::tan(glm::radians(14.7f)), (h * 0.5f + 1.2f) * 2.9f);
    const float pitch = glm::radians(PlayCamera::PitchDegrees);
    return {width, distance * std::sin(pitch), -distance * std::cos(pitch) - 0.4f};
}

}  // namespace

IngameManager* PlayScene::build(engine::World& world) {
    engine::Object* rigObj = world.createObject("CameraParent");
    engine::Object* camObj = world.createObject("Main Camera", rigObj);
    camObj->setEulerAngles({PlayCamera::PitchDegrees, 0.0f, 0.0f});
    const CameraConfig fallback = ConfigFor(8);
    camObj->setPosition({0.0f, fallback.camYPos, fallback.camZPos});
    auto* camera = camObj->addComponent<engine::Camera>();
    camera->fieldOfView = PlayCamera::FieldOfViewDegrees;
    auto* rig = rigObj->addComponent<CameraParentController>();
    rig->cam = camera;
    // The level tool's rows for the shipped board sizes and screens first, then a computed row for
    // every width, which the rig takes only for a board size the table does not frame.
    std::string error;
    if (auto table = world.resources().json("Config/CameraConfigs")) {
        const auto rows = table->is_object() ? table->find("cameraConfigs") : table->end();
        if (rows == table->end() ||
            !rig->loadProperties(nlohmann::ordered_json{{"cameraConfigs", *rows}}, error))
            engine::log::error("PlayScene: camera rows refused; computed rows are used. resource={} error={}",
                               "Config/CameraConfigs",
                               rows == table->end() ? "no \"cameraConfigs\" member" : error);
    }
    for (int w = 1; w <= kWidestBoard; ++w)
        rig->cameraConfigs.push_back(ConfigFor(w));

    auto* backdrop = world.createObject("Background")->addComponent<engine::BackgroundGradient>();
    engine::Object* sun = world.createObject("Directional Light");
    sun->setEulerAngles({55.0f, -30.0f, 0.0f});
    sun->addComponent<engine::DirectionalLight>();

    auto* pools = world.createObject("PoolManager")->addComponent<PoolManager>();
    pools->listTileController.prefab = &TileDressing::BuildTemplate;
    pools->listPieceController.prefab = [](engine::World& w) {
        auto* piece = w.createObject("PieceController")->addComponent<PieceController>();
        piece->dragSensitivity = kDragSensitivity;
        return piece;
    };
    auto* grid = world.createObject("GridManager")->addComponent<GridManager>();
    world.createObject("EffectManager")->addComponent<EffectManager>();

    // Confetti from both sides of the screen's top, shown and played on a win.
    engine::Object* confetti = world.createObject("Confetti");
    std::vector<engine::Ref<engine::ParticleEmitter>> bursts;
    for (float x : {-3.5f, 0.0f, 3.5f}) {
        engine::Object* o = world.createObject("ConfettiBurst", confetti);
        o->setPosition({x, 4.0f, 2.0f});
        auto* e = o->addComponent<engine::ParticleEmitter>();
        e->settings.burstCount = 60;
        e->settings.lifetime = 2.5f;
        e->settings.speedMin = 3.0f;
        e->settings.speedMax = 7.0f;
        e->settings.sizeStart = 0.22f;
        e->settings.sizeEnd = 0.12f;
        e->settings.gravity = -5.0f;
        e->settings.spreadDegrees = 50.0f;
        e->settings.randomHue = true;
        for (int i = 0; i < ArtPalette::colorCount; ++i)
            e->settings.palette.push_back(ArtPalette::puzzleColor(i));
        bursts.emplace_back(e);
    }

    auto* play = world.createObject("IngameManager")->addComponent<IngameManager>();
    for (int i = 0; i < ArtPalette::colorCount; ++i)
        play->puzzleColorConfigs.emplace_back(static_cast<PuzzleColor>(i), ArtPalette::puzzleColor(i));
    play->backgroundMaterial = backdrop->material;
    play->cameraParent = rig;
    play->gridManager = grid;
    play->confettiParent = confetti;
    play->confettiEffects = std::move(bursts);
    play->backgroundMusics = {engine::AudioClip{"Audio/musicCalm"}, engine::AudioClip{"Audio/musicPlayful"}};
    play->laterMusic = engine::AudioClip{"Audio/musicJourney"};
    play->beginOnStart = true;
    auto* notice = play->object().addComponent<LevelNoticeController>();
    play->onLevelUnavailable = [notice](const std::string& message) { notice->Show(message); };
    play->onShowView = [](IngameManager::ViewRequest request) {
        if (ViewManager* views = ViewManager::Instance())
            views->OnShowView(static_cast<ViewType>(request));
    };
    return play;
}

}  // namespace Quillory
