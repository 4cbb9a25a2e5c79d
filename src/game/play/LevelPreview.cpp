/*
 * Builds a still scene around one level: camera, backdrop, light, pool manager, board, and an
 * IngameManager that acts as the board's host and colour table. The level record is first read for
 * its size and background colours, then moved into the IngameManager, and the board is built last
 * from the record held there. A level that cannot be loaded returns before any object is created.
 */
#include "game/play/LevelPreview.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/BackgroundGradient.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "game/art/ArtPalette.h"
#include "game/board/GridManager.h"
#include "game/board/LevelJson.h"
#include "game/board/PoolManager.h"
#include "game/board/TileDressing.h"
#include "game/play/IngameManager.h"
#include "game/progress/CameraConfig.h"

namespace Quillory {

LevelPreview::Built LevelPreview::build(engine::World& world, int levelNumber) {
    Built built;
    std::optional<LevelData> level = LevelJson::Load(world.resources(), levelNumber);
    if (!level || !level->gridData) {
        engine::log::warning("LevelPreview: no playable level. level={}", levelNumber);
        return built;
    }
    const float w = static_cast<float>(level->GetGridWidth()), h = static_cast<float>(level->GetGridHeight());

    engine::Object* camObj = world.createObject("Main Camera");
    // Far enough back for the board and its border to fit the width of a portrait screen (the
    // horizontal half-angle of a 50 degree view at 9:16 is about 14.7 degrees) and its depth.
    const float pitch = PlayCamera::PitchDegrees;
    // The larger need wins. An 8 by 8 board asks for 4.9 / tan(14.7 degrees), about 18.7, for its
    // width and 5.2 * 2.9, about 15.1, for its depth, so width decides; at 8 by 12 depth decides
    // with about 20.9.
    const float distance =
        std::max((w * 0.5f + 0.9f) / std::tan(glm::radians(14.7f)), (h * 0.5f + 1.2f) * 2.9f);
    camObj->setEulerAngles({pitch, 0.0f, 0.0f});
    // Backing away along the view direction keeps the point (0, 0, -0.4) in the centre of the view
    // at every distance.
    camObj->setPosition(-camObj->forward() * distance + glm::vec3(0.0f, 0.0f, -0.4f));
    built.camera = camObj->addComponent<engine::Camera>();
    built.camera->fieldOfView = PlayCamera::FieldOfViewDegrees;

    auto* backdrop = world.createObject("Background")->addComponent<engine::BackgroundGradient>();
    backdrop->material->setColor("_TopColor", level->backgroundTopColor);
    backdrop->material->setColor("_BottomColor", level->backgroundBottomColor);
    engine::Object* sun = world.createObject("Directional Light");
    sun->setEulerAngles({55.0f, -30.0f, 0.0f});
    sun->addComponent<engine::DirectionalLight>();

    auto* pools = world.createObject("PoolManager")->addComponent<PoolManager>();
    pools->listTileController.prefab = &TileDressing::BuildTemplate;
    built.grid = world.createObject("GridManager")->addComponent<GridManager>();
    auto* play = world.createObject("IngameManager")->addComponent<IngameManager>();
    for (int i = 0; i < ArtPalette::colorCount; ++i)
        play->puzzleColorConfigs.emplace_back(static_cast<PuzzleColor>(i), ArtPalette::puzzleColor(i));
    // This empties level, so its size and colours must be read earlier. It also has to precede
    // OnInit, which is handed a pointer to the record play now holds.
    play->SetLevelData(std::move(*level));
    built.grid->SetHost(play);
    built.grid->OnInit(play->LevelData());
    return built;
}

}  // namespace Quillory
