#pragma once
// Where the play camera stands for a board size on a shape of screen so that the whole board shows
// between the in-game HUD's panels and inside the screen's sides: every cell with its border, every
// door frame and the tallest picture a block can carry (a padlock, a decay countdown).
//
// The camera keeps the play camera's orientation (PlayCamera: its pitch and its vertical field of
// view); only its height and depth change. The HUD's panels are those of the in-game view asset,
// anchored to its canvas, which scales with the screen; so the share of the screen they cover, and
// with it the framing, depends on the screen's aspect. A placement is a row as Config/CameraConfigs
// stores it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "game/progress/CameraConfig.h"

namespace Quillory {

class CameraFraming {
  public:
    static constexpr float kPitchDegrees = PlayCamera::PitchDegrees;
    static constexpr float kFieldOfViewDegrees = PlayCamera::FieldOfViewDegrees;
    // The screens the rows are framed for, narrowest first: 9:20, 9:19.5, 9:16 (540 x 960), 3:4.
    static constexpr std::array<float, 4> kAspects = {9.0f / 20.0f, 9.0f / 19.5f, 9.0f / 16.0f, 3.0f / 4.0f};
    static constexpr float kSideMargin = 0.02f;  // share of the width kept clear at each side
    static constexpr float kHudGap = 6.0f;       // canvas units kept clear next to a HUD panel
    // The in-game view's panels the board keeps clear of: the top bar, the star and clock panel,
    // the tool bar.
    static constexpr std::array<const char*, 3> kHudPanels = {"TopPanel", "StarPanel", "BoostButtons"};

    // What a board reaches from the centre of an outer cell, in cells: the tile border and the
    // door frames sideways and up to the frames' top, the tile's foot down; the pictures over a
    // block up to their top, sideways as far as a padlock or a countdown is wide.
    static constexpr float kEdgeReach = 0.63f;
    static constexpr float kEdgeTop = 0.72f;
    static constexpr float kFloor = -0.16f;
    static constexpr float kPictureReach = 0.4f;
    static constexpr float kPictureTop = 1.4f;

    // One panel of the HUD as its view asset places it on its canvas (reference units).
    struct Panel {
        std::string name;
        glm::vec2 anchor{0.5f};
        glm::vec2 pivot{0.5f};
        glm::vec2 position{0.0f};
        glm::vec2 size{0.0f};
    };
    struct Hud {
        glm::vec2 referenceResolution{540.0f, 960.0f};
        float matchWidthOrHeight = 0.5f;
        bool expand = false;  // the canvas takes the smaller of the two ratios to the reference
        std::vector<Panel> panels;

        // The band of the screen between the panels on a screen of this aspect, in normalised
        // device coordinates: {lowest clear y, highest clear y}. Panels anchored to the upper half
        // cover the screen from their lower edge up, the others from their upper edge down.
        glm::vec2 ClearBand(float aspect) const;
    };

    struct Placement {
        float camYPos = 0.0f;
        float camZPos = 0.0f;
    };

    // The HUD of an in-game view asset: its canvas's scaling and the kHudPanels among its children.
    static std::optional<Hud> ReadHud(const nlohmann::ordered_json& view, std::string& error);
    // The aspects the row framed for kAspects[i] is used on: from halfway (in ratio) to the narrower
    // neighbour to halfway to the wider one; the ends of the list stop at their own aspect.
    static std::pair<float, float> AspectRange(std::size_t i);
    // The corners of what a board of width x height cells (one unit apart, centred at the origin,
    // cells at height 0) reaches.
    static std::vector<glm::vec3> Extent(std::int32_t width, std::int32_t height);
    // Whether every point shows inside the screen's sides and the HUD's clear band of a screen of
    // this aspect, seen from the placement.
    static bool Fits(const Placement& camera, const std::vector<glm::vec3>& points, const Hud& hud,
                     float aspect);
    // The nearest placement, in hundredths as the table stores it, whose camera frames a board of
    // width x height cells on every screen from aspect lo to hi.
    static Placement Frame(std::int32_t width, std::int32_t height, const Hud& hud, float lo, float hi);
};

}  // namespace Quillory
