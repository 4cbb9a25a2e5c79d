/*
 * Turns a door record into a placed, coloured door with a running arrow light and one of four cup
 * paths picked at random. The door is first prepared, by BuildTemplate in code or by
 * loadProperties and later awake for a prefab, and OnInit then sets it up for each use. The way
 * points are child objects, so they move and turn with the door. pathPoints holds the points of
 * the path chosen last.
 */
#include "game/board/DoorController.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "game/art/BoardModels.h"
#include "game/board/BoardColors.h"
#include "game/board/BoardPaint.h"
#include "game/board/ColorMarks.h"

namespace Quillory {

namespace {

// Both tables share one index, which is also the number in path_0 to path_3 and the value of
// pathIndex.
constexpr const char* PathNames[] = {"Path0", "Path1", "Path2", "Path3"};
constexpr const char* PathKeys[] = {"pathPoints_0", "pathPoints_1", "pathPoints_2", "pathPoints_3"};

// Appends to out as it reads, so after a failure out may hold the points before the bad one.
bool ReadPoints(const nlohmann::ordered_json& props, const char* key, std::vector<glm::vec3>& out,
                std::string& error) {
    auto it = props.find(key);
    if (it == props.end() || !it->is_array() || it->empty()) {
        error = fmt::format("\"{}\" must hold at least one way point", key);
        return false;
    }
    for (const auto& p : *it) {
        if (!p.is_array() || p.size() != 3 ||
            !std::all_of(p.begin(), p.end(), [](const auto& v) { return v.is_number(); })) {
            error = fmt::format("\"{}\" must hold [x, y, z] points", key);
            return false;
        }
        out.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    }
    return true;
}

// A missing key is no error: out keeps the name it already had. Only a value that is not a string
// fails.
bool ReadName(const nlohmann::ordered_json& props, const char* key, std::string& out, std::string& error) {
    auto it = props.find(key);
    if (it == props.end())
        return true;
    if (!it->is_string()) {
        error = fmt::format("\"{}\" must name a child", key);
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

// The angle turns the door's local +z away from the board: 0 leaves it at world +z for the top, 90
// turns it to +x for the right side.
float DoorController::GetRotationForSide(DoorSide side) {
    switch (side) {
        case DoorSide::Top:
            return 0.0f;
        case DoorSide::Bottom:
            return 180.0f;
        case DoorSide::Left:
            return 270.0f;
        case DoorSide::Right:
            return 90.0f;
    }
    return 0.0f;
}

void DoorController::OnInit(const DoorData& doorData, const glm::vec3& worldPos, DoorSide side) {
    doorColor = doorData.color;
    object().setPosition(worldPos);
    object().setEulerAngles({0.0f, GetRotationForSide(side), 0.0f});
    gridPosition = doorData.position;
    renderColor = BoardColors::GetColor(doorColor);
    BoardPaint::Apply(doorRenderer.get(), doorColor);
    ColorMarks::Apply(object(), doorColor, ColorMarks::Place::Door);
    StartArrowAnimation();

    const std::array<engine::Ref<engine::Object>*, 4> paths{&path_0, &path_1, &path_2, &path_3};
    const std::array<Path*, 4> points{&pathPoints_0, &pathPoints_1, &pathPoints_2, &pathPoints_3};
    // A door used before still has its last path active, so all four are hidden before one is
    // shown.
    for (auto* p : paths)
        if (engine::Object* o = p->get())
            o->setActive(false);
    // Both ends are included, so the result is 0, 1, 2 or 3 and fits the four-element arrays.
    pathIndex = world().random().rangeInclusive(0, 3);
    const auto chosen = static_cast<std::size_t>(pathIndex);
    if (engine::Object* o = paths[chosen]->get())
        o->setActive(true);
    // Copies the list of point objects, not their positions; a cup reads each position as that leg
    // starts.
    pathPoints = *points[chosen];
    if (pathPoints.empty())
        engine::log::error("DoorController: path {} has no way point, cups cannot leave through it",
                           pathIndex);
}

void DoorController::OnDespawn() {
    object().setActive(false);
}

// Ends a loop still running from an earlier start, since two loops would write the same alphas
// against each other.
void DoorController::StartArrowAnimation() {
    if (arrowRoutine.running())
        arrowRoutine.stop();
    arrowRoutine = startRoutine(CRArrowLoop());
}

// One round lights bottom, centre and top in turn, each staying lit until all three are cleared
// together. An arrow takes 0.1 + 0.05 + 0.075 = 0.225 s, so a round is 3 x 0.225 + 0.075 = 0.75 s,
// plus what waiting for whole frames adds.
engine::Routine DoorController::CRArrowLoop() {
    const std::array<engine::Ref<engine::SpriteRenderer>, 3> arrows{bottomArrow, centerArrow, topArrow};
    for (const auto& a : arrows)
        SetArrowAlpha(a.get(), 0.0f);
    while (true) {
        for (const auto& a : arrows) {
            co_await CRFadeArrow(a, 0.0f, 1.0f, 0.1f);
            co_await engine::WaitForSeconds{0.05};
            co_await engine::WaitForSeconds{0.075};
        }
        for (const auto& a : arrows)
            SetArrowAlpha(a.get(), 0.0f);
        co_await engine::WaitForSeconds{0.075};
    }
}

engine::Routine DoorController::CRFadeArrow(engine::Ref<engine::SpriteRenderer> arrow, float from, float to,
                                            float duration) {
    float elapsed = 0.0f;
    while (elapsed < duration) {
        elapsed += static_cast<float>(world().time().deltaTime);
        SetArrowAlpha(arrow.get(), from + (to - from) * std::clamp(elapsed / duration, 0.0f, 1.0f));
        co_await engine::NextFrame{};
    }
    SetArrowAlpha(arrow.get(), to);
}

void DoorController::SetArrowAlpha(engine::SpriteRenderer* arrow, float alpha) {
    if (arrow)
        arrow->color.w = alpha;
}

// The order of localPoints becomes the order of flight. The list is emptied first, so it holds the
// new points alone.
engine::Object* DoorController::MakePath(const char* name, const std::vector<glm::vec3>& localPoints,
                                         Path& points) {
    engine::Object* path = world().createObject(name, &object());
    points.clear();
    for (std::size_t i = 0; i < localPoints.size(); ++i) {
        engine::Object* p = world().createObject(fmt::format("Point{}", i), path);
        p->setLocalPosition(localPoints[i]);
        points.emplace_back(p);
    }
    return path;
}

bool DoorController::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    std::array<std::vector<glm::vec3>, 4> local;
    // All points and names are checked before the first path object is made, so a rejected record
    // leaves no path children behind.
    for (std::size_t i = 0; i < 4; ++i)
        if (!ReadPoints(props, PathKeys[i], local[i], error))
            return false;
    if (!ReadName(props, "bottomArrow", bottomArrowName, error) ||
        !ReadName(props, "centerArrow", centerArrowName, error) ||
        !ReadName(props, "topArrow", topArrowName, error))
        return false;
    path_0 = MakePath(PathNames[0], local[0], pathPoints_0);
    path_1 = MakePath(PathNames[1], local[1], pathPoints_1);
    path_2 = MakePath(PathNames[2], local[2], pathPoints_2);
    path_3 = MakePath(PathNames[3], local[3], pathPoints_3);
    return true;
}

void DoorController::awake() {
    // Prefab children stand complete by the time the door wakes.
    auto resolve = [this](const std::string& name, engine::Ref<engine::SpriteRenderer>& arrow) {
        // An arrow already set is kept; an empty or unknown name leaves it absent, which
        // SetArrowAlpha tolerates.
        if (!arrow && !name.empty())
            if (engine::Object* o = object().find(name))
                arrow = o->getComponent<engine::SpriteRenderer>();
    };
    resolve(bottomArrowName, bottomArrow);
    resolve(centerArrowName, centerArrow);
    resolve(topArrowName, topArrow);
    if (!doorRenderer)
        doorRenderer = object().getComponent<engine::MeshRenderer>();
}

DoorController* DoorController::BuildTemplate(engine::World& world) {
    engine::Object* o = world.createObject("Door");
    auto* door = o->addComponent<DoorController>();
    door->doorRenderer =
        o->addComponent<engine::MeshRenderer>(BoardModels::door(), BoardPaint::SharedMaterial());
    auto arrow = [&](const char* name, std::size_t index) {
        engine::Object* a = world.createObject(name, o);
        a->setLocalPosition(BoardModels::arrowPositions()[index]);
        a->setLocalEulerAngles({90.0f, 0.0f, 0.0f});  // flat on the sign board, pointing out
        auto* sprite = a->addComponent<engine::SpriteRenderer>();
        sprite->sprite = BoardModels::arrowSprite();
        sprite->size = {0.42f, 0.22f};  // wide and shallow, three in the board's depth
        // Starts fully transparent; CRArrowLoop changes the alpha and leaves the white as it is.
        sprite->color = {1.0f, 1.0f, 1.0f, 0.0f};
        return engine::Ref<engine::SpriteRenderer>(sprite);
    };
    door->bottomArrow = arrow("BottomArrow", 0);
    door->centerArrow = arrow("CenterArrow", 1);
    door->topArrow = arrow("TopArrow", 2);
    const std::array<engine::Ref<engine::Object>*, 4> paths{&door->path_0, &door->path_1, &door->path_2,
                                                            &door->path_3};
    const std::array<Path*, 4> points{&door->pathPoints_0, &door->pathPoints_1, &door->pathPoints_2,
                                      &door->pathPoints_3};
    // The pointer arrays let one loop fill the separate members, pairing each path with its own
    // point list.
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& local = BoardModels::doorPaths()[i];
        *paths[i] =
            door->MakePath(PathNames[i], std::vector<glm::vec3>(local.begin(), local.end()), *points[i]);
    }
    return door;
}

}  // namespace Quillory
