#include "game/board/BlockController.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/art/BoardModels.h"
#include "game/board/BoardPaint.h"
#include "game/board/CupController.h"
#include "game/board/PoolManager.h"

namespace Quillory {

void BlockController::OnInit(PuzzleColor color, CellCoord gPos) {
    listCup.clear();
    gridPos = gPos;
    BoardPaint::Apply(meshRenderer.get(), color);
    PoolManager* pools = PoolManager::Instance();
    for (const glm::vec3& anchor : listCupPos) {
        CupController* cup = pools ? pools->GetCupController() : nullptr;
        if (!cup)
            continue;
        engine::Object& o = cup->object();
        o.setParent(&object(), false);
        o.setLocalPosition(anchor);
        o.setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        o.setActive(true);
        cup->SetColor(color);
        listCup.emplace_back(cup);
    }
    ApplyBlockState();
}

void BlockController::Shake(float delay) {
    startRoutine(CRShake(delay));
}

engine::Routine BlockController::CRShake(float delay) {
    co_await engine::WaitForSeconds{delay};
    const glm::vec3 q = object().localPosition();
    float budget = 1.0f;
    while (budget > 0.0f) {
        const glm::vec3 r = world().random().insideUnitSphere();
        object().setLocalPosition(q + glm::vec3(r.x * 0.1f, 0.0f, r.z * 0.1f));
        budget -= 0.1f * static_cast<float>(world().time().deltaTime);
        co_await engine::NextFrame{};
    }
    object().setLocalPosition(q);
}

void BlockController::OnDespawn() {
    for (const engine::Ref<CupController>& ref : listCup) {
        CupController* cup = ref.get();
        if (!cup || cup->object().parent() != &object())
            continue;
        cup->object().setParent(nullptr, true);
        cup->object().setActive(false);
    }
    object().setActive(false);
}

BlockController* BlockController::BuildTemplate(engine::World& world, BlockShape shape) {
    static const char* const names[] = {"CrossBlock", "CornerBlock", "CapBlock", "SingleBlock"};
    engine::Object* o = world.createObject(names[static_cast<int>(shape)]);
    auto* block = o->addComponent<BlockController>();
    static const BoardModels::Shape models[] = {BoardModels::Shape::Cross, BoardModels::Shape::Corner,
                                                BoardModels::Shape::Cap, BoardModels::Shape::Single};
    block->meshRenderer = o->addComponent<engine::MeshRenderer>(
        BoardModels::block(models[static_cast<int>(shape)]), BoardPaint::SharedMaterial());
    // The body's box, whatever the shape: a tap anywhere on the cell finds the block.
    auto* collider = o->addComponent<engine::BoxCollider>();
    collider->center = {0.0f, BoardModels::blockTop - BoardModels::blockHeight * 0.5f, 0.0f};
    collider->size = {0.96f, BoardModels::blockHeight, 0.96f};
    const auto& anchors = BoardModels::cupAnchors();
    block->listCupPos.assign(anchors.begin(), anchors.end());
    return block;
}

}  // namespace Quillory
