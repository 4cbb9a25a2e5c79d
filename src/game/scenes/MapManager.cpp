/*
 * Builds the level map once in start, then moves it each frame in update. Input never moves the
 * strip directly: InputStep and the snap methods only set targetZ, velocityY and closestItem, and
 * update turns these into the strip's position, following the target exactly during a drag and
 * gliding to it otherwise. Positions along z are world positions, so a dot's place on the strip is
 * its z minus StripZ(), and a dot is centred when the strip stands at minus that place.
 * closestItem is the dot that should get the focus, targetItem the one that has it.
 */
#include "game/scenes/MapManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ShippedLevels.h"
#include "game/progress/SoundManager.h"
#include "game/scenes/MapItemController.h"
#include "game/views/LevelItemController.h"
#include "game/views/LevelViewController.h"
#include "game/views/Utilities.h"
#include "game/views/ViewManager.h"

namespace Quillory {

float MapManager::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                             float deltaTime) {
    // Keeps the division below finite when the smoothing time is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float c = current - target;
    const float k = (velocity + omega * c) * deltaTime;
    velocity = (velocity - omega * k) * e;
    float output = target + (c + k) * e;
    // Both sides are true when a rising value ends above the target and both false when a falling
    // one ends at or below it; either way the step lands on the target and stops.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = 0.0f;
    }
    return output;
}

void MapManager::start() {
    world().setTargetFrameRate(60);
    if (ViewManager* views = ViewManager::Instance())
        views->OnShowView(ViewType::LEVEL_VIEW);
    InputManager::Initialize();
    Build();
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->PlayMenuMusic(SoundManager::MenuMusicFade);
}

// Lays the pieces end to end along z, hands each its run of levels, and derives the scroll limits
// and the opening target from where they end up. The strip is not moved here, so update glides it
// from its starting place to the current level.
void MapManager::Build() {
    if (totalLevels <= 0)
        totalLevels = ShippedLevels::Count(world().resources());
    if (!mapTrans || mapTemplates.empty() || levelItemPerMap <= 0 || totalLevels <= 0) {
        engine::log::error("MapManager: cannot build the map. templates={} totalLevels={} levelItemPerMap={}",
                           mapTemplates.size(), totalLevels, levelItemPerMap);
        return;
    }
    const std::int32_t current = std::min(PlayerDataHandler::GetCurrentLevel(), totalLevels);
    // Rounds up so that a partly filled last piece still counts: 12 levels at 5 per piece make (12
    // + 4) / 5 = 3 pieces, starting at levels 1, 6 and 11, and the last one holds 2.
    const int pieces = (totalLevels + levelItemPerMap - 1) / levelItemPerMap;
    glm::vec3 p(0.0f);
    std::int32_t b = 1;
    float firstLength = 0.0f;
    for (int i = 0; i < pieces; ++i) {
        const PieceTemplate& make = mapTemplates[static_cast<std::size_t>(i) % mapTemplates.size()];
        engine::Object* pieceObject = make(*mapTrans);
        auto* piece = pieceObject ? pieceObject->getComponent<MapItemController>() : nullptr;
        if (!piece) {
            engine::log::error("MapManager: a map template made no map piece. index={}", i);
            return;
        }
        pieceObject->setPosition(p);
        pieceObject->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        const std::int32_t n = std::min(levelItemPerMap, totalLevels - b + 1);
        std::vector<std::int32_t> levels;
        for (std::int32_t l = b; l < b + n; ++l)
            levels.push_back(l);
        piece->OnInit(levels);
        for (std::int32_t l : levels) {
            LevelItemController* item = piece->FindLevelItem(l);
            if (!item)
                continue;
            levelItems.emplace_back(item);
            if (l == current) {
                currentItem = item;
                closestItem = item;
            }
        }
        if (i == 0)
            firstLength = piece->Length();
        mapItems.emplace_back(piece);
        // Length() depends on the piece's own picture, so the next position can only be known once
        // this piece exists.
        p = pieceObject->position() + glm::vec3(0.0f, 0.0f, piece->Length());
        b += n;
    }
    upperLimit = 0.0f;
    // At the lower limit the last piece stands where the first one began, given pieces of equal
    // length: three of length 20 end at 60, so the limit is -(60 - 20) = -40.
    lowerLimit = -(p.z - firstLength);
    const float currentZ = currentItem ? currentItem->object().position().z : 0.0f;
    originalZ = std::clamp(-currentZ, lowerLimit, upperLimit);
    targetZ = originalZ;
    // Done after all pieces are built, because the last dot of a piece is followed by the first
    // dot of the next. The very last dot gets null.
    for (std::size_t i = 0; i < levelItems.size(); ++i)
        if (LevelItemController* item = levelItems[i].get())
            item->CacheNextLevel(i + 1 < levelItems.size() ? levelItems[i + 1].get() : nullptr);
    ShowPiecesInView();
}

void MapManager::ShowPiecesInView() {
    const engine::Camera* camera = engine::Camera::main(world());
    if (!camera)
        return;
    const glm::vec2 size = camera->screenSize();
    float nearZ = 0.0f, farZ = 0.0f;
    bool seen = false;
    // The corners together span the ground in view. A corner whose ray misses the ground is left
    // out of the range.
    for (const glm::vec2 corner : {glm::vec2(0.0f), glm::vec2(size.x, 0.0f), glm::vec2(0.0f, size.y), size})
        if (const std::optional<float> z = GroundZ(corner)) {
            nearZ = seen ? std::min(nearZ, *z) : *z;
            farZ = seen ? std::max(farZ, *z) : *z;
            seen = true;
        }
    // With ground seen from -5 to 25 and pieces of length 20, the reach is 30, so pieces
    // positioned from -35 to 55 stay active.
    for (const auto& ref : mapItems) {
        MapItemController* piece = ref.get();
        if (!piece)
            continue;
        const float z = piece->object().position().z;
        const float reach = piece->Length() * 1.5f;  // half its own length and a whole piece more
        // Without ground in sight (a camera looking up) every piece stays.
        piece->object().setActive(!seen || (z + reach >= nearZ && z - reach <= farZ));
    }
}

float MapManager::StripZ() const {
    return mapTrans ? mapTrans->position().z : 0.0f;
}

void MapManager::update(float dt) {
    // Input is read first so that a drag shows in the same frame; pieces and labels follow the
    // move because both depend on the strip's new position.
    InputManager::Update();
    InputStep();
    if (!mapTrans)
        return;
    // A held strip stays under the finger; a released one glides to its target.
    float z = dragging ? targetZ : SmoothDamp(StripZ(), targetZ, velocityY, smoothing, dt);
    if (!dragging && std::abs(z - targetZ) < 1e-4f && std::abs(velocityY) < 1e-2f) {
        z = targetZ;  // settled: the glide's tail would go on creeping for ever
        velocityY = 0.0f;
    }
    mapTrans->setPosition({0.0f, 0.0f, z});
    ShowPiecesInView();
    const engine::Camera* camera = engine::Camera::main(world());
    for (const auto& item : levelItems)
        if (item && item->object().activeInHierarchy())
            item->PlaceLabel(camera);
    // Remembering the dot in targetItem makes the growth start once and not every frame. During a
    // drag z equals targetZ, but closestItem is null then, so nothing gains focus under a moving
    // finger.
    if (std::abs(z - targetZ) <= FocusDistance && closestItem && closestItem != targetItem) {
        targetItem = closestItem;
        ScaleItem(targetItem.get(), true);
    }
}

void MapManager::Unfocus(LevelItemController* item) {
    if (!item)
        return;
    ScaleItem(item, false);
    // The shrunk dot is no longer the focused one, so the focus comes back when the strip settles on
    // it again (a tap on the ground, or the current-level button while the current dot is focused).
    if (targetItem.get() == item)
        targetItem = nullptr;
}

void MapManager::ScaleItem(LevelItemController* item, bool focus) {
    // One scale routine per dot: a new one replaces the one still running, so two never write the
    // same scale.
    std::erase_if(scaleRoutines, [](const ScaleRoutine& r) { return !r.item || !r.routine.running(); });
    for (ScaleRoutine& r : scaleRoutines)
        if (r.item.get() == item) {
            stopRoutine(r.routine);
            // The new routine starts from the scale the dot has at that moment, so a change of
            // focus halfway does not make it jump.
            r.routine = startRoutine(CRScaleItem(item, focus));
            return;
        }
    scaleRoutines.push_back({engine::Ref<LevelItemController>(item), startRoutine(CRScaleItem(item, focus))});
}

std::optional<float> MapManager::GroundZ(glm::vec2 screenPoint) const {
    engine::Camera* camera = engine::Camera::main(world());
    if (!camera)
        return std::nullopt;
    const engine::Ray ray = camera->screenPointToRay(screenPoint);
    const std::optional<float> t = engine::Plane{{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}.intersect(ray);
    if (!t)
        return std::nullopt;
    return ray.at(*t).z;
}

LevelItemController* MapManager::DotUnder(glm::vec2 screenPoint) const {
    engine::Camera* camera = engine::Camera::main(world());
    if (!camera)
        return nullptr;
    const auto hit = engine::physics::raycast(world(), camera->screenPointToRay(screenPoint), RayLength);
    // The hit object is matched against the map's dots, so hitting something else gives null, just
    // like hitting nothing.
    return hit ? FindLevelItem(&hit->collider->object()) : nullptr;
}

// Within the limits the strip moves one to one with the finger. With an upper limit of 0, a drag
// to 6 shows the strip at 2, and from 15 onwards it stays at 5.
float MapManager::DraggedZ(float travel) const {
    const float z = pressStripZ_ + travel;
    constexpr float give = 1.0f / 3.0f;
    if (z > upperLimit)
        return upperLimit + std::min((z - upperLimit) * give, Overshoot);
    if (z < lowerLimit)
        return lowerLimit - std::min((lowerLimit - z) * give, Overshoot);
    return z;
}

// Follows one press from down to release. A press over the user interface is never taken up, so
// its later movement and release are ignored as well.
void MapManager::InputStep() {
    const glm::vec2 pointer = InputManager::GetMousePosition();
    const double now = world().time().time;
    if (InputManager::GetMouseButtonDown(false) && !Utilities::IsPointerOverUIObject()) {
        const std::optional<float> ground = GroundZ(pointer);
        pressed_ = true;
        dragging = false;
        pressPos_ = pointer;
        pressGroundZ_ = ground.value_or(0.0f);
        pressStripZ_ = StripZ();
        pressTime_ = now;
        // Kept now because the release overwrites velocityY, and the momentum of a fling needs the
        // glide's speed from before it.
        caughtSpeed_ = velocityY;
        pressedItem_ = DotUnder(pointer);
        samples_.assign(1, {now, pressGroundZ_});
        lastInputPos = pointer;
        return;
    }
    if (!pressed_)
        return;
    if (InputManager::isPressed) {
        const engine::Camera* camera = engine::Camera::main(world());
        const float height = camera ? camera->screenSize().y : 960.0f;
        // On a screen 960 high the pointer has to travel more than 19.2 before the press becomes a
        // drag. After that it stays a drag, even if the finger returns to where it began.
        if (!dragging && glm::length(pointer - pressPos_) > TapSlop * height) {
            dragging = true;
            // Unfocus needs the dot, so it runs before closestItem is cleared.
            Unfocus(closestItem.get());
            closestItem = nullptr;
        }
        lastInputPos = pointer;
        const std::optional<float> ground = GroundZ(pointer);
        if (!dragging || !ground)
            return;
        targetZ = DraggedZ(*ground - pressGroundZ_);
        samples_.push_back({now, *ground});
        std::erase_if(samples_, [&](const Sample& s) { return now - s.time > FlingWindow; });
        return;
    }
    // Released.
    pressed_ = false;
    if (!dragging) {
        LevelItemController* item = pressedItem_.get();
        pressedItem_ = nullptr;
        // The release has to be over the same dot as the press; sliding off it, even within the
        // tap distance, opens nothing.
        if (item && DotUnder(pointer) == item)
            ShowConfirmPanel(item->Level());
        return;
    }
    dragging = false;
    pressedItem_ = nullptr;
    float speed = 0.0f;
    std::erase_if(samples_, [&](const Sample& s) { return now - s.time > FlingWindow; });
    // Two samples at different times are needed, which also rules out a division by zero;
    // otherwise the speed stays 0 and the strip just snaps.
    if (samples_.size() >= 2 && samples_.back().time > samples_.front().time)
        speed = (samples_.back().groundZ - samples_.front().groundZ) /
                static_cast<float>(samples_.back().time - samples_.front().time);
    // The product is positive only when both speeds point the same way. A finger at 5 units per
    // second catching a glide of 4 gives 5 + 4 * 1.25 = 10, which carries the strip 10 * 0.5 = 5
    // units.
    if (now - pressTime_ <= MomentumWindow && speed * caughtSpeed_ > 0.0f)
        speed += caughtSpeed_ * MomentumGain;
    speed = std::clamp(speed, -MaxFlingSpeed, MaxFlingSpeed);
    samples_.clear();
    velocityY = speed;
    targetZ = std::clamp(StripZ() + speed * FlingTime, lowerLimit, upperLimit);
    // Comes after targetZ is set, because the nearest dot is sought around the place where the
    // fling would end.
    SnapToClosest();
}

void MapManager::ShowConfirmPanel(std::int32_t level) {
    ViewManager* views = ViewManager::Instance();
    if (Quillory::LevelViewController* view = views ? views->LevelViewController() : nullptr)
        view->ShowConfirmPanel(level);
}

void MapManager::ScrollMap(float delta) {
    const float dt = static_cast<float>(world().time().deltaTime);
    float z = StripZ() + scrollSpeed * delta * dt;
    // Capped at 1 so that a slow frame cannot pull the strip past the limit: with elasticity 50, a
    // frame of 0.02 s or longer brings it all the way back.
    const float pull = std::min(dt * elasticity, 1.0f);
    if (z > upperLimit)
        z += (upperLimit - z) * pull;
    else if (z < lowerLimit)
        z += (lowerLimit - z) * pull;
    targetZ = std::clamp(z, lowerLimit - Overshoot, upperLimit + Overshoot);
}

void MapManager::SnapToClosest() {
    const float stripZ = StripZ();
    LevelItemController* best = nullptr;
    float bestDistance = 0.0f;
    for (const auto& ref : levelItems) {
        LevelItemController* item = ref.get();
        if (!item)
            continue;
        // This is how far the dot would be from z = 0 with the strip at its target. A dot at 7 on
        // a strip at -20 has place 27, so with a target of -25 it would be 2 away. On a tie the
        // lower level wins.
        const float distance = std::abs(item->object().position().z - stripZ + targetZ);
        if (!best || distance < bestDistance) {
            best = item;
            bestDistance = distance;
        }
    }
    if (best) {
        closestItem = best;
        targetZ = std::clamp(-(best->object().position().z - stripZ), lowerLimit, upperLimit);
    }
    // A strip released beyond an end returns to that end, whichever dot was chosen.
    if (stripZ > upperLimit)
        targetZ = upperLimit;
    else if (stripZ < lowerLimit)
        targetZ = lowerLimit;
}

void MapManager::SnapToCurrent() {
    // The old dot is shrunk before closestItem changes; update then gives the current dot the
    // focus once the strip has arrived.
    Unfocus(closestItem.get());
    targetZ = originalZ;
    closestItem = currentItem;
}

LevelItemController* MapManager::FindLevelItem(const engine::Object* node) const {
    for (const auto& item : levelItems)
        if (item && &item->object() == node)
            return item.get();
    return nullptr;
}

engine::Routine MapManager::CRScaleItem(engine::Ref<LevelItemController> levelItem, bool focus) {
    engine::Object* visual = levelItem ? levelItem->visual() : nullptr;
    if (!visual)
        co_return;
    // The visual may be destroyed while the routine waits for the next frame, so it is held
    // through a reference and checked again before each write.
    const engine::Ref<engine::Object> node(visual);
    const glm::vec3 from = visual->localScale();
    const float s = focus ? FocusScale : RestScale;
    const glm::vec3 to(s, s, 1.0f);
    float t = 0.0f;
    while (t < FocusTime) {
        t += static_cast<float>(world().time().deltaTime);
        if (!node)
            co_return;
        const float f = std::clamp(t / FocusTime, 0.0f, 1.0f);
        node->setLocalScale(from + (to - from) * f);
        co_await engine::NextFrame{};
    }
    if (node)
        node->setLocalScale(to);
}

}  // namespace Quillory
