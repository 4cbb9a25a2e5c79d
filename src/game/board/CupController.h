#pragma once
// One cup on a block, flying through a door when its piece leaves. Taken from the cup pool by the
// block build; free again when its block is discarded or its flight ends (the cup deactivates).
//
// The flight: a hop of 21 frames along a raised curve to the path's first point, then the
// completion notice, then straight legs to the further points at moveSpeed, then the cup is put
// away. Way points are read in world space as each leg starts, so a path may move with its door.
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/MeshRenderer.h"
#include "game/board/PuzzleColor.h"

namespace engine {
class World;
}

namespace Quillory {

class CupController : public engine::Component {
  public:
    using Path = std::vector<engine::Ref<engine::Object>>;

    engine::Ref<engine::MeshRenderer> meshRenderer;
    float moveSpeed = 8.0f;  // world units per second along the path after the first hop

    // Colours the cup with the colour table entry of color.
    void SetColor(PuzzleColor color);
    // Plays the jump sound, detaches the cup from its block where it stands and flies it along
    // listPos; onComplete (optional) is called once the hop to the first point is done. An empty
    // path ends the flight at once without the notice (door templates always carry points).
    void OnInit(const Path& listPos, std::function<void()> onComplete);

    static glm::vec3 CalculateQuadraticBezierPoint(float t, const glm::vec3& from, const glm::vec3& middle,
                                                   const glm::vec3& to);

    // The default template: the board's cup model.
    static CupController* BuildTemplate(engine::World& world);

  private:
    engine::Routine CRJumpThenFollowPath(Path listPos, std::function<void()> onComplete);
    engine::Routine CRJumpToPos(glm::vec3 targetPos);
};

}  // namespace Quillory
