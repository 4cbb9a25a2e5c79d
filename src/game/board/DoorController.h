#pragma once
// One exit door on the board's border, standing at the centre of its cell and turned towards its
// side. Taken from the door pool by the board build and kept for the whole level.
//
// A door carries four alternative cup paths (path_0 .. path_3 with their way points, children of
// the door so they turn with it); each build draws one, shows it and hides the others. Its three
// arrows light up in turn, bottom to top, while the door is active.
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/CellCoord.h"
#include "game/board/DoorData.h"
#include "game/board/DoorSide.h"
#include "game/board/PuzzleColor.h"

namespace engine {
class World;
}

namespace Quillory {

class DoorController : public engine::Component {
  public:
    using Path = std::vector<engine::Ref<engine::Object>>;

    // Configured on the template. Every path holds at least one way point.
    engine::Ref<engine::MeshRenderer> doorRenderer;
    engine::Ref<engine::Object> path_0, path_1, path_2, path_3;
    Path pathPoints_0, pathPoints_1, pathPoints_2, pathPoints_3;
    engine::Ref<engine::SpriteRenderer> bottomArrow, centerArrow, topArrow;

    // Places the door at worldPos, turns it towards side (Top 0, Bottom 180, Left 270, Right 90
    // degrees about the vertical axis), takes its colour and cell from the record, colours the model,
    // restarts the arrows and draws the path its cups take.
    void OnInit(const DoorData& doorData, const glm::vec3& worldPos, DoorSide side);
    void OnDespawn();

    CellCoord GridPosition() const { return gridPosition; }
    PuzzleColor DoorColor() const { return doorColor; }
    // The colour table entry the door model is drawn in.
    const glm::vec4& RenderColor() const { return renderColor; }
    // The way points of the drawn path, in flight order.
    const Path& PathPoints() const { return pathPoints; }
    int PathIndex() const { return pathIndex; }

    // Prefabs set "pathPoints_0" .. "pathPoints_3", each a non-empty array of [x, y, z] points
    // relative to the door; the door makes "Path0" .. "Path3" children holding them. A template
    // with a missing or empty path is refused, since its cups would never report their hop.
    // "bottomArrow", "centerArrow" and "topArrow" name children with a SpriteRenderer; the model is
    // the door's own MeshRenderer.
    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

    // The default template: the board's door model, its three arrows lying on its sign board (dark until
    // the loop lights them) and its four cup paths.
    static DoorController* BuildTemplate(engine::World& world);

  protected:
    void awake() override;

  private:
    static float GetRotationForSide(DoorSide side);
    void StartArrowAnimation();
    engine::Routine CRArrowLoop();
    engine::Routine CRFadeArrow(engine::Ref<engine::SpriteRenderer> arrow, float from, float to,
                                float duration);
    static void SetArrowAlpha(engine::SpriteRenderer* arrow, float alpha);
    // Makes path object `name` under the door with one child per local point.
    engine::Object* MakePath(const char* name, const std::vector<glm::vec3>& localPoints, Path& points);

    CellCoord gridPosition;
    PuzzleColor doorColor = PuzzleColor::None;
    glm::vec4 renderColor{1.0f};
    engine::RoutineHandle arrowRoutine;
    Path pathPoints;
    int pathIndex = 0;
    std::string bottomArrowName, centerArrowName, topArrowName;
};

}  // namespace Quillory
