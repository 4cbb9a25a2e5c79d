/*
 * Turns a list of level numbers into dots on one map piece. OnInit works out each dot's place from
 * the piece's measured length and keeps the dots it made, which FindLevelItem then searches.
 */
#include "game/scenes/MapItemController.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/views/LevelItemController.h"

namespace Quillory {

// With n = 5 and length 10, a later piece puts its dots at z -4, -2, 0, 2, 4 and x 0, 1.41, 2,
// 1.41, 0. The next piece starts 10 further on, so its first dot lies at 6 and the spacing of 2
// carries on across the join.
glm::vec3 MapItemController::DotLocalPosition(int k, int n, float length, bool firstPiece) {
    const float a = n < 2 ? 0.0f : static_cast<float>(k) / static_cast<float>(n - 1);
    const float d = firstPiece ? 0.2f : 0.4f;
    const float x = 2.0f * std::sin(glm::pi<float>() * a);
    const float z = -d * length + a * (0.4f * length + d * length);
    return {x, 0.0f, z};
}

void MapItemController::OnInit(const std::vector<std::int32_t>& levels) {
    if (!dotTemplate) {
        engine::log::error("MapItemController: no dot template. piece={}", object().name());
        return;
    }
    const int n = static_cast<int>(levels.size());
    const float length = Length();
    const bool firstPiece = !levels.empty() && levels.front() == 1;
    for (int k = 0; k < n; ++k) {
        // Uses the piece's transform as it is now, so the caller must place the piece before
        // calling OnInit.
        const glm::vec3 world = object().transformPoint(DotLocalPosition(k, n, length, firstPiece));
        engine::Object* dot = dotTemplate(object());
        if (!dot)
            continue;
        dot->setPosition(world);
        dot->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        auto* item = dot->getComponent<LevelItemController>();
        if (!item) {
            engine::log::error("MapItemController: the dot template has no level item. piece={}",
                               object().name());
            // Removes the unusable dot, so none stays on the map without a level.
            dot->destroy();
            continue;
        }
        item->OnInit(levels[static_cast<std::size_t>(k)]);
        levelItems.emplace_back(item);
    }
}

LevelItemController* MapItemController::FindLevelItem(std::int32_t level) const {
    for (const auto& item : levelItems)
        if (item && item->Level() == level)
            return item.get();
    return nullptr;
}

float MapItemController::Length() const {
    const engine::MeshRenderer* sprite = mapSprite.get();
    if (!sprite || !sprite->mesh)
        return 0.0f;
    const float local = sprite->mesh->boundsMax().z - sprite->mesh->boundsMin().z;
    // The mesh bounds are local, so the scale inherited from the parents has to be applied as
    // well.
    return local * sprite->object().lossyScale().z;
}

}  // namespace Quillory
