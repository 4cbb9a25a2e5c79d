#pragma once
// The first-play tutorial over the board: a pointing hand with a pulsing circle at its fingertip and
// an instruction, first at the piece the first text names, after a tap at the one the second names.
// The hand shows the move over and over: it rests on the piece, presses, drags it to the door of its
// colour and lets go, then starts again from the piece. The second tap starts the level clock,
// stores that the tutorial was watched and hides the panel. Texts and
// the pieces' colours come from the configuration resource "Config/Tutorial" when the panel wakes
// (when it has them). The hand stands over the first board piece of the colour, where the play
// camera shows it; with no such piece it stands at the panel's centre.
//
// Children it expects: "Hand" (with "Circle" and the hand picture "Pointer") and "InstructionText";
// a button on its own object.
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/board/PuzzleColor.h"

namespace Quillory {

class TutorialPanelController : public engine::Component {
  public:
    std::string firstInstruction;
    std::string secondInstruction;
    std::optional<PuzzleColor> firstPiece;
    std::optional<PuzzleColor> secondPiece;

    void OnShow();
    void OnClick();
    bool IsShownFirst() const { return isShownFirst; }
    engine::ui::UiRect* HandTrans() const { return handTrans.get(); }
    engine::ui::Label* InstructionText() const { return instructionText.get(); }
    engine::ui::UiRect* CircleTrans() const { return circleTrans.get(); }

    // The demonstrated drag: its rest on the piece (the press at its end), its glide to the door,
    // and the rest at the door before it starts again (seconds).
    static constexpr float RestSeconds = 0.7f;
    static constexpr float PressSeconds = 0.15f;
    static constexpr float GlideSeconds = 0.9f;
    static constexpr float ReleaseSeconds = 0.5f;

  protected:
    void awake() override;

  private:
    engine::Routine CRPulse();
    engine::Routine CRDemonstrate(std::optional<PuzzleColor> color);
    void Demonstrate(std::optional<PuzzleColor> color);
    // A screen point in the panel's units from its centre, where the hand is anchored.
    std::optional<glm::vec2> PanelPoint(glm::vec3 world) const;
    // Where the first board piece of the colour shows, in the panel's units from its centre.
    glm::vec2 PointAt(std::optional<PuzzleColor> color) const;
    // Where the door of the colour nearest that piece shows; absent without one.
    std::optional<glm::vec2> DoorAt(std::optional<PuzzleColor> color) const;

    engine::Ref<engine::ui::UiRect> handTrans;
    engine::Ref<engine::ui::Graphic> circleImage;
    engine::Ref<engine::ui::UiRect> circleTrans;
    engine::Ref<engine::Object> pointer;
    engine::RoutineHandle demonstration;
    engine::Ref<engine::ui::Label> instructionText;
    glm::vec4 circleColour{1.0f};
    bool isShownFirst = false;
};

}  // namespace Quillory
