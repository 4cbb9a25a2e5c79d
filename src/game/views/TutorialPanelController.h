#pragma once
// The first-play tutorial over the board: a pointing hand with a pulsing circle and an instruction,
// first at the piece the first text names, after a tap at the one the second names; the second
// tap starts the level clock, stores that the tutorial was watched and hides the panel. Texts and
// the pieces' colours come from the configuration resource "Config/Tutorial" when the panel wakes
// (when it has them). The hand stands over the first board piece of the colour, where the play
// camera shows it; with no such piece it stands at the panel's centre.
//
// Children it expects: "Hand" (with "Circle") and "InstructionText"; a button on its own object.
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

  protected:
    void awake() override;

  private:
    engine::Routine CRPulse();
    // Where the first board piece of the colour shows, in the panel's units from its centre.
    glm::vec2 PointAt(std::optional<PuzzleColor> color) const;

    engine::Ref<engine::ui::UiRect> handTrans;
    engine::Ref<engine::ui::Graphic> circleImage;
    engine::Ref<engine::ui::UiRect> circleTrans;
    engine::Ref<engine::ui::Label> instructionText;
    glm::vec4 circleColour{1.0f};
    bool isShownFirst = false;
};

}  // namespace Quillory
