#pragma once
// The level map scene's manager: lays every level out as dots along a winding path on a strip of
// map pieces and scrolls the strip along z as the player drags it anywhere on the map: the ground
// under the finger stays under the finger (past either end the strip gives way by a third, at most
// Overshoot units), a release while the finger still moves flings the strip on by its speed over
// FlingTime, and the dot nearest the middle of where it will stop snaps into focus. Flings carry
// momentum: a quick fling (released within MomentumWindow of its press) that catches the strip still
// gliding the same way adds the glide's speed (times MomentumGain) to the finger's, so a handful of
// swipes in a row cross a map of a thousand levels. Only a tap (a
// press released within TapSlop of where it began) on an unlocked dot opens the level view's
// confirm panel for it. Rebuilt with the scene, so the dots reflect the stored progress. The map plays
// the menus' calm track (going on from home's).
//
// Only the map pieces over the ground the camera sees, and a piece either side, are active: a map of a
// thousand dots costs a frame about what the few pieces on the screen cost (the renderer, the labels
// and the hit tests pass the inactive ones by).
//
// The map has a dot per shipped level (totalLevels, read from the resources when the scene builds it
// unless set before). A stored current level above totalLevels is shown on the last dot (the strip needs a
// dot to centre on); that dot then counts as the current one.
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Singleton.h"

#include "game/scenes/MapItemController.h"
#include "game/views/ILevelMap.h"
#include "game/views/LevelItemController.h"

namespace Quillory {

class MapManager : public engine::Singleton<MapManager, engine::SingletonPolicy::Replace>, public ILevelMap {
  public:
    // Makes one map piece (with its MapItemController) under the strip.
    using PieceTemplate = std::function<engine::Object*(engine::Object& parent)>;

    std::int32_t totalLevels = 0;  // 0: ShippedLevels::Count of the resources
    std::int32_t levelItemPerMap = 5;
    engine::Ref<engine::Object> mapTrans;
    std::vector<PieceTemplate> mapTemplates;
    std::vector<engine::Ref<LevelItemController>> levelItems;
    std::vector<engine::Ref<MapItemController>> mapItems;
    engine::Ref<LevelItemController> currentItem;
    engine::Ref<LevelItemController> closestItem;
    engine::Ref<LevelItemController> targetItem;
    glm::vec2 lastInputPos{0.0f};
    float scrollSpeed = 10.0f;
    float elasticity = 50.0f;
    float smoothing = 0.2f;
    float upperLimit = 0.0f;
    float lowerLimit = 0.0f;
    float velocityY = 0.0f;
    float targetZ = 0.0f;
    float originalZ = 0.0f;
    bool dragging = false;

    static constexpr float FocusScale = 0.0125f;
    static constexpr float RestScale = 0.01f;
    static constexpr float FocusTime = 0.25f;
    static constexpr float FocusDistance = 0.2f;
    static constexpr float Overshoot = 5.0f;
    static constexpr float RayLength = 1000.0f;
    // Pointer travel, as a fraction of the screen's height, within which a press is still a tap.
    static constexpr float TapSlop = 0.02f;
    // How long a fling carries on at the finger's speed when it lets go; the speed is measured over
    // the last FlingWindow seconds of the drag (a finger that stopped first flings nothing).
    static constexpr float FlingTime = 0.5f;
    static constexpr float FlingWindow = 0.08f;
    static constexpr float MaxFlingSpeed = 3000.0f;  // units per second
    static constexpr float MomentumWindow = 0.25f;   // seconds
    static constexpr float MomentumGain = 1.25f;     // of the caught glide's speed

    void SnapToCurrent() override;
    void SnapToClosest();
    void ScrollMap(float delta);
    // The dot whose object is the given one, or absent.
    LevelItemController* FindLevelItem(const engine::Object* node) const;
    float StripZ() const;

    // One step of the critically damped smoothing of `current` towards `target` (no speed limit);
    // never passes the target: when it would, it lands on it with no velocity left.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

    engine::Routine CRScaleItem(engine::Ref<LevelItemController> levelItem, bool focus);

  protected:
    void start() override;
    void update(float dt) override;

  private:
    void Build();
    void InputStep();
    // Activates the pieces within a piece's length of the ground seen, deactivates the others.
    void ShowPiecesInView();
    // Where the pointer's ray meets the map's ground plane (y = 0), along z; absent without a hit.
    std::optional<float> GroundZ(glm::vec2 screenPoint) const;
    // The unlocked dot the pointer's ray hits, or null.
    LevelItemController* DotUnder(glm::vec2 screenPoint) const;
    // The strip's z for the finger's travel since the press, giving way past the ends.
    float DraggedZ(float travel) const;
    void ShowConfirmPanel(std::int32_t level);
    void Unfocus(LevelItemController* item);
    void ScaleItem(LevelItemController* item, bool focus);

    struct ScaleRoutine {
        engine::Ref<LevelItemController> item;
        engine::RoutineHandle routine;
    };
    std::vector<ScaleRoutine> scaleRoutines;

    // The press being followed.
    bool pressed_ = false;
    glm::vec2 pressPos_{0.0f};
    float pressGroundZ_ = 0.0f;
    float pressStripZ_ = 0.0f;
    double pressTime_ = 0.0;
    float caughtSpeed_ = 0.0f;  // the strip's glide speed when the press caught it
    engine::Ref<LevelItemController> pressedItem_;
    struct Sample {
        double time;
        float groundZ;
    };
    std::vector<Sample> samples_;  // the finger's ground z over the last FlingWindow
};

}  // namespace Quillory
