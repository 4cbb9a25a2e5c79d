/*
 * Places, reuses or hides the symbol marks that hang as children under a board object. Apply finds
 * the marks made earlier by their child name, so a host that is coloured again keeps its marks and
 * gets the new symbol's mesh on them. With no symbol for the colour, or the setting off, it
 * deactivates them. The setting is read on each call, so a change shows on a host only at its next
 * Apply.
 */
#include "game/board/ColorMarks.h"

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/art/BoardModels.h"
#include "game/art/ColorSymbols.h"
#include "game/board/BoardPaint.h"
#include "game/progress/PlayerDataHandler.h"

namespace Quillory {

namespace {

struct Spot {
    glm::vec3 position;
    float size;
};

// Where a host's marks lie, in its local space.
std::vector<Spot> SpotsOf(ColorMarks::Place place) {
    switch (place) {
        case ColorMarks::Place::Block:
            // A little behind the middle: the front cups hide the middle of the top from the camera.
            return {{{0.0f, BoardModels::blockTop + 0.004f, 0.05f}, 0.2f}};
        case ColorMarks::Place::Cup:
            return {{{0.0f, 0.196f, 0.0f}, 0.17f}};
        case ColorMarks::Place::Door:
            // On the sign board, either side of the arrows.
            return {{{-0.36f, BoardModels::doorSignTop + 0.004f,
                      (BoardModels::doorSignInner + BoardModels::doorSignOuter) / 2.0f},
                     0.2f},
                    {{0.36f, BoardModels::doorSignTop + 0.004f,
                      (BoardModels::doorSignInner + BoardModels::doorSignOuter) / 2.0f},
                     0.2f}};
    }
    return {};
}

}  // namespace

bool ColorMarks::Enabled() {
    return PlayerDataHandler::IsColorBlindAid();
}

void ColorMarks::Apply(engine::Object& host, PuzzleColor color, Place place) {
    const engine::MeshPtr symbol = ColorSymbols::mesh(static_cast<int>(color));
    const bool shown = symbol && Enabled();
    std::vector<engine::Object*> marks;
    for (engine::Object* child : host.children())
        if (child->name() == markName)
            marks.push_back(child);
    if (!shown) {
        for (engine::Object* mark : marks)
            mark->setActive(false);
        return;
    }
    const std::vector<Spot> spots = SpotsOf(place);
    // Marks are matched to spots by child order and only the shortfall is created: a door's first
    // call makes two, its next call finds both and makes none.
    for (std::size_t i = 0; i < spots.size(); ++i) {
        if (i >= marks.size()) {
            engine::Object* mark = host.world().createObject(markName, &host);
            mark->addComponent<engine::MeshRenderer>(symbol, BoardPaint::SharedMaterial());
            marks.push_back(mark);
        }
        engine::Object* mark = marks[i];
        mark->setLocalPosition(spots[i].position);
        // This is the world rotation, while the position above is local, so the mark moves round
        // with a turned host but stays upright. Turning the host afterwards would turn the mark
        // too.
        mark->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        mark->setLocalScale(glm::vec3(spots[i].size));
        if (auto* renderer = mark->getComponent<engine::MeshRenderer>())
            renderer->mesh = symbol;
        mark->setActive(true);
    }
}

const engine::Object* ColorMarks::ShownMark(const engine::Object& host) {
    // Looks at the mark's own active flag, so a mark under an inactive host still counts.
    for (const engine::Object* child : host.children())
        if (child->name() == markName && child->activeSelf())
            return child;
    return nullptr;
}

}  // namespace Quillory
