#include "game/scenes/MapManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "game/progress/ShippedLevels.h"
#include "game/scenes/GameFixture.h"
#include "game/scenes/MapPieceTemplates.h"
#include "game/views/LevelViewController.h"

namespace Quillory {
namespace {

constexpr float L = MapPieceTemplates::PieceLength;

class MapManagerTest : public testing::GameFixture {
  protected:
    // The game started, then the map scene built with the given stored progress and level count.
    MapManager& openMap(std::int32_t currentLevel, std::int32_t totalLevels = 100) {
        PlayerData d = PlayerDataHandler::FirstRunData(500);
        d.CurrentLevel = currentLevel;
        // Read only here, so a test has to fill earned before it calls openMap.
        for (const auto& [level, stars] : earned)
            d.ListStarData.push_back({level, stars});
        storeRecord(d);
        start();
        sw.frame();
        world().scenes().loadNow("Level");
        MapManager* map = MapManager::Instance();
        // Must be set after the load, which provides the manager, and before the frame below,
        // which lays out the pieces and dots from it.
        map->totalLevels = totalLevels;
        sw.frame();  // the map builds at its start
        return *map;
    }
    std::vector<std::int32_t> levelsOf(const MapItemController& piece) {
        std::vector<std::int32_t> out;
        for (const auto& item : piece.levelItems)
            out.push_back(item->Level());
        return out;
    }
    glm::vec3 localOf(const LevelItemController& dot, const MapItemController& piece) {
        return piece.object().inverseTransformPoint(dot.object().position());
    }

    std::vector<std::pair<std::int32_t, std::int32_t>> earned;
};

TEST(MapDotPlacement, OneSwingPerPieceFromTheStartOffsetToFourTenths) {
    struct Case {
        int k, n;
        bool first;
        glm::vec3 expected;
    };
    // With t = k / (n - 1), z runs evenly from the start offset to 0.4 L and x is 2 sin(pi t). For
    // k = 1, n = 5 that is t = 0.25: z = -0.4 L + 0.8 L * 0.25 = -0.2 L and x = 2 sin(pi / 4). The
    // first piece starts at -0.2 L instead, so its k = 2 lands at 0.1 L. A single dot has no
    // spacing to divide by and stays at the start offset.
    const Case cases[] = {
        {0, 5, true, {0.0f, 0.0f, -0.2f * L}},
        {4, 5, true, {0.0f, 0.0f, 0.4f * L}},
        {2, 5, true, {2.0f, 0.0f, 0.1f * L}},
        {0, 5, false, {0.0f, 0.0f, -0.4f * L}},
        {1, 5, false, {2.0f * std::sin(3.14159265f / 4.0f), 0.0f, -0.2f * L}},
        {2, 5, false, {2.0f, 0.0f, 0.0f}},
        {4, 5, false, {0.0f, 0.0f, 0.4f * L}},
        {0, 1, false, {0.0f, 0.0f, -0.4f * L}},
        {0, 1, true, {0.0f, 0.0f, -0.2f * L}},
        {1, 2, false, {0.0f, 0.0f, 0.4f * L}},
    };
    for (const Case& c : cases) {
        const glm::vec3 p = MapItemController::DotLocalPosition(c.k, c.n, L, c.first);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.k << "/" << c.n << " first=" << c.first;
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f) << c.k << "/" << c.n << " first=" << c.first;
        EXPECT_EQ(p.y, 0.0f);
    }
}

TEST_F(MapManagerTest, AHundredLevelsMakeTwentyPiecesEndingWithNinetySixToAHundred) {
    MapManager& map = openMap(1);
    ASSERT_EQ(map.mapItems.size(), 20u);
    EXPECT_EQ(levelsOf(*map.mapItems.front()), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(levelsOf(*map.mapItems.back()), (std::vector<std::int32_t>{96, 97, 98, 99, 100}));
    ASSERT_EQ(map.levelItems.size(), 100u);
    for (std::size_t i = 0; i < map.levelItems.size(); ++i)
        EXPECT_EQ(map.levelItems[i]->Level(), static_cast<std::int32_t>(i + 1));
    EXPECT_FLOAT_EQ(map.mapItems[19]->object().position().z, 19.0f * L);
    EXPECT_FLOAT_EQ(map.upperLimit, 0.0f);
    // At -19 L the last piece has taken the place that the first one has at 0.
    EXPECT_FLOAT_EQ(map.lowerLimit, -19.0f * L);
    // Level 1 sits at -0.2 L, so centring it would scroll past the start: clamped to the upper limit.
    EXPECT_FLOAT_EQ(map.originalZ, 0.0f);
    EXPECT_EQ(map.currentItem->Level(), 1);
}

TEST_F(MapManagerTest, ALevelCountThatDoesNotFillTheLastPieceSpreadsItsDots) {
    MapManager& map = openMap(1, 102);
    ASSERT_EQ(map.mapItems.size(), 21u);
    const MapItemController& last = *map.mapItems.back();
    // Two dots take the two ends of the swing, so both lie at x = 0.
    ASSERT_EQ(levelsOf(last), (std::vector<std::int32_t>{101, 102}));
    EXPECT_NEAR(localOf(*last.levelItems[0], last).z, -0.4f * L, 1e-4f);
    EXPECT_NEAR(localOf(*last.levelItems[1], last).z, 0.4f * L, 1e-4f);
    EXPECT_NEAR(localOf(*last.levelItems[0], last).x, 0.0f, 1e-4f);
    EXPECT_NEAR(localOf(*last.levelItems[1], last).x, 0.0f, 1e-4f);
}

TEST_F(MapManagerTest, WithoutACountSetTheMapHasADotPerLevelOfTheResources) {
    // Three levels past the packaged ones, as a release that ships more levels adds their files.
    const std::int32_t packaged = ShippedLevels::Count(world().resources());
    ASSERT_GT(packaged, 0);
    for (std::int32_t n = packaged + 1; n <= packaged + 3; ++n)
        world().resources().addOverride(ShippedLevels::ResourceName(n), "{}");
    MapManager& map = openMap(packaged + 2, 0);
    ASSERT_EQ(map.levelItems.size(), static_cast<std::size_t>(packaged + 3));
    EXPECT_EQ(map.totalLevels, packaged + 3);
    EXPECT_EQ(map.levelItems.back()->Level(), packaged + 3);
    EXPECT_EQ(map.currentItem->Level(), packaged + 2);
}

TEST_F(MapManagerTest, TheStripStartsCentredOnTheCurrentLevelWithinItsLimits) {
    struct Case {
        std::int32_t current;
        float originalZ;
        std::int32_t currentDot;
    };
    // Level 12: piece 2 (z = 20), second dot at -0.2 L. Level 100: last dot at 19 L + 0.4 L, past the
    // lower limit. Level 150 is beyond the map: the last dot stands for it.
    const Case cases[] = {{12, -18.0f, 12}, {100, -19.0f * L, 100}, {150, -19.0f * L, 100}};
    // Level 12 stands at 20 - 2 = 18, giving -18; level 100 would need -194 and is held at -19 L =
    // -190.
    for (const Case& c : cases) {
        MapManager& map = openMap(c.current);
        EXPECT_NEAR(map.originalZ, c.originalZ, 1e-4f) << c.current;
        EXPECT_FLOAT_EQ(map.targetZ, map.originalZ);
        ASSERT_TRUE(map.currentItem);
        EXPECT_EQ(map.currentItem->Level(), c.currentDot);
        EXPECT_EQ(map.closestItem.get(), map.currentItem.get());
    }
}

TEST(MapSmoothing, OneCriticallyDampedStepNeverPassesTheTarget) {
    float velocity = 0.0f;
    // A smooth time of 0.2 gives a rate of 2 / 0.2 = 10, so x = 10 / 60 = 0.1667 and the decay is
    // 1 / (1 + x + 0.48 x^2 + 0.235 x^3) = 0.84668. The position is 10 - (10 + 1.6667) * 0.84668 =
    // 0.1221 and the velocity 16.667 * 0.84668 = 14.111. The tolerances are tight enough that
    // exp(-x) in place of this fraction would fail.
    const float z = MapManager::SmoothDamp(0.0f, 10.0f, velocity, 0.2f, 1.0f / 60.0f);
    EXPECT_NEAR(z, 0.122098f, 1e-4f);
    EXPECT_NEAR(velocity, 14.1113f, 1e-3f);

    // Rushing at the target: lands on it with no velocity instead of passing.
    velocity = 500.0f;
    // Without a stop, 500 units per second would carry the value to about 17 in this one step.
    EXPECT_FLOAT_EQ(MapManager::SmoothDamp(9.9f, 10.0f, velocity, 0.2f, 1.0f / 60.0f), 10.0f);
    EXPECT_FLOAT_EQ(velocity, 0.0f);

    // From either side it approaches without overshooting.
    for (const float start : {-20.0f, 30.0f}) {
        float v = 0.0f, at = start;
        for (int i = 0; i < 120; ++i) {
            const float next = MapManager::SmoothDamp(at, 5.0f, v, 0.2f, 1.0f / 60.0f);
            // The distance may not grow, and the next check keeps the value on the side it started
            // from.
            EXPECT_LE(std::abs(next - 5.0f), std::abs(at - 5.0f) + 1e-6f);
            EXPECT_EQ(next >= 5.0f, start >= 5.0f) << i;
            at = next;
        }
        EXPECT_NEAR(at, 5.0f, 1e-3f);
    }
}

TEST_F(MapManagerTest, DraggingPastAnEndOvershootsAtMostFiveUnitsAndSpringsBack) {
    MapManager& map = openMap(1);
    // Far beyond the start: the target stops 5 units past the upper limit.
    map.ScrollMap(100000.0f);
    EXPECT_FLOAT_EQ(map.targetZ, map.upperLimit + MapManager::Overshoot);
    map.ScrollMap(-1.0e7f);
    EXPECT_FLOAT_EQ(map.targetZ, map.lowerLimit - MapManager::Overshoot);

    // Past the upper limit the strip is pulled back by min(frame time x elasticity, 1) of the way.
    map.mapTrans->setPosition({0.0f, 0.0f, 3.0f});
    // A scroll of 0 leaves only the pull. It is reckoned from the strip's position, 3, and not
    // from the far target left by the call above: a pull of 0.25 would give 2.25. The bound of 1
    // keeps a long frame from pulling past the limit.
    map.ScrollMap(0.0f);
    const float pull = std::min(static_cast<float>(sw.frameTime()) * map.elasticity, 1.0f);
    EXPECT_NEAR(map.targetZ, 3.0f - 3.0f * pull, 1e-5f);

    // Released there: it springs back to the limit.
    map.SnapToClosest();
    EXPECT_FLOAT_EQ(map.targetZ, map.upperLimit);
    map.mapTrans->setPosition({0.0f, 0.0f, map.lowerLimit - 4.0f});
    // The target is still at the upper limit from the snap before, so it is the strip's own
    // position, outside the limits, that sends it to the lower end.
    map.SnapToClosest();
    EXPECT_FLOAT_EQ(map.targetZ, map.lowerLimit);
}

TEST_F(MapManagerTest, SnappingPicksTheDotNearestTheMiddleAtTheTarget) {
    MapManager& map = openMap(50);
    // Level 23: piece 4 (z = 40), third dot at local 0 -> world 40. A target near -40.7 is nearest it.
    map.mapTrans->setPosition({0.0f, 0.0f, -30.0f});
    // The strip stands at -30, where level 18 would be nearest. Getting 23 shows that the dots are
    // measured from where the strip is heading: there level 23 is 0.7 away and level 24 is 1.3.
    map.targetZ = -40.7f;
    map.SnapToClosest();
    ASSERT_TRUE(map.closestItem);
    EXPECT_EQ(map.closestItem->Level(), 23);
    EXPECT_NEAR(map.targetZ, -40.0f, 1e-4f);

    // Halfway between two dots (levels 23 at 40 and 24 at 42): the first one wins.
    map.targetZ = -41.0f;
    map.SnapToClosest();
    EXPECT_EQ(map.closestItem->Level(), 23);

    // The strip settles there and focuses the dot.
    sw.seconds(1.5);
    EXPECT_EQ(map.targetItem->Level(), 23);
    EXPECT_NEAR(map.targetItem->visual()->localScale().x, MapManager::FocusScale, 1e-6f);
    EXPECT_FLOAT_EQ(map.targetItem->visual()->localScale().z, 1.0f);
}

// A point of the map's ground away from every dot, so a press there starts a drag.
glm::vec2 GroundPoint(engine::World& world) {
    const glm::vec2 at(40.0f, 480.0f);
    // Checked on each call, because the dots move with the strip. EXPECT is used since a failing
    // ASSERT returns without a value, which a function with a result does not allow.
    const auto hit = engine::physics::raycast(world, engine::Camera::main(world)->screenPointToRay(at),
                                              MapManager::RayLength);
    EXPECT_FALSE(hit.has_value()) << "the ground point hits a dot";
    return at;
}

float ScaleOf(const LevelItemController& dot) {
    return dot.visual()->localScale().x;
}

// Releasing a drag, or pressing the current-level button, focuses the dot the strip settles on, also
// when that dot was the focused one before.
TEST_F(MapManagerTest, TheFocusComesBackWhenTheStripSettlesOnTheDotItLeft) {
    MapManager& map = openMap(50);
    sw.seconds(2.0);  // once the strip has settled after opening, the current dot is focused
    ASSERT_EQ(map.targetItem.get(), map.currentItem.get());
    ASSERT_NEAR(ScaleOf(*map.currentItem), MapManager::FocusScale, 1e-6f);

    // The presses run in turn on the same map, so the second begins from the state the first one
    // left.
    const std::pair<const char*, std::function<void()>> presses[] = {
        {"a plain tap on the ground", [&] { tap(GroundPoint(world())); }},
        {"the current-level button", [&] { tapView("LevelView/BottomBar/CurrentLevelButton"); }},
    };
    for (const auto& [name, press] : presses) {
        SCOPED_TRACE(name);
        press();
        sw.seconds(1.0);
        EXPECT_EQ(map.targetItem.get(), map.currentItem.get());
        EXPECT_NEAR(ScaleOf(*map.currentItem), MapManager::FocusScale, 1e-6f);
    }
}

// Flings on a map of a thousand levels, opened on the last: the carry of each (the strip's target
// less where it stands at the release) against a first fling from rest. Up the screen (screen y grows
// upwards) is towards level 1.
TEST_F(MapManagerTest, QuickFlingsTheWayTheStripGlidesCarryItsMomentum) {
    MapManager& map = openMap(1000, 1000);
    sw.seconds(2.0);
    const glm::vec2 from = GroundPoint(world());
    // A swipe of 300 pixels in 4 frames, held `hold` frames before the move.
    const auto fling = [&](float direction, int hold) {
        pointer->press(from);
        sw.frames(1 + hold);
        for (int k = 1; k <= 4; ++k) {
            pointer->moveTo(from + glm::vec2(0.0f, direction * 75.0f * static_cast<float>(k)));
            sw.frame();
        }
        pointer->release();
        sw.frame();
        return map.targetZ - map.StripZ();
    };
    const float rest = fling(1.0f, 0);
    ASSERT_GT(rest, 10.0f) << "a fling up the screen carries the strip towards level 1";
    struct Case {
        const char* name;
        float direction;
        int hold;       // frames between the press and the move
        int before;     // frames since the fling before
        float atLeast;  // the carry over a fling from rest
        float atMost;
    };
    const Case cases[] = {
        {"a second quick fling the same way", 1.0f, 0, 6, 1.5f, 1000.0f},
        {"a third", 1.0f, 0, 6, 2.0f, 1000.0f},
        {"a fling held before it moves", 1.0f, 20, 6, 0.5f, 1.2f},
        {"a fling against the glide", -1.0f, 0, 6, -1.2f, -0.5f},
        {"a fling once the strip has settled", 1.0f, 0, 180, 0.8f, 1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sw.frames(c.before);
        const float carry = fling(c.direction, c.hold) / rest;
        EXPECT_GE(carry, c.atLeast);
        EXPECT_LE(carry, c.atMost);
    }
}

// Only the pieces near the screen are active on a long map, wherever the strip stands; a dot coming
// into sight is active with its label before it is drawn.
TEST_F(MapManagerTest, OnlyThePiecesNearTheGroundSeenAreActive) {
    MapManager& map = openMap(500, 1000);
    for (const float z : {map.originalZ, map.upperLimit, map.lowerLimit, -777.0f}) {
        SCOPED_TRACE(z);
        map.targetZ = z;
        sw.seconds(2.0);
        int active = 0;
        for (const auto& piece : map.mapItems)
            active += piece->object().activeSelf() ? 1 : 0;
        EXPECT_GE(active, 2);
        EXPECT_LE(active, 8);
        for (const auto& dot : map.levelItems) {
            const glm::vec3 p = engine::Camera::main(world())->worldToScreenPoint(dot->object().position());
            if (p.z > 0.0f && p.y > -100.0f && p.y < 1060.0f && p.x > -100.0f && p.x < 640.0f) {
                EXPECT_TRUE(dot->object().activeInHierarchy()) << dot->Level();
                EXPECT_TRUE(dot->levelText()->object().activeInHierarchy()) << dot->Level();
            }
        }
    }
}

TEST_F(MapManagerTest, ADragToAnotherDotShrinksTheOneFocusedBefore) {
    MapManager& map = openMap(50);
    sw.seconds(2.0);
    LevelItemController* before = map.currentItem.get();
    ASSERT_NEAR(ScaleOf(*before), MapManager::FocusScale, 1e-6f);

    const glm::vec2 from = GroundPoint(world());
    pointer->press(from);
    sw.frame();
    // A frame after each move lets the drag arrive in ten steps instead of one jump.
    for (int i = 1; i <= 10; ++i) {
        pointer->moveTo(from + glm::vec2(0.0f, 30.0f * static_cast<float>(i)));
        sw.frame();
    }
    pointer->release();
    sw.frame();
    sw.seconds(1.5);

    ASSERT_TRUE(map.targetItem);
    EXPECT_NE(map.targetItem.get(), before);
    EXPECT_NEAR(ScaleOf(*map.targetItem), MapManager::FocusScale, 1e-6f);
    EXPECT_NEAR(ScaleOf(*before), MapManager::RestScale, 1e-6f);
    // Counting over the whole map also finds a dot that the strip passed and left enlarged.
    int focused = 0;
    for (const auto& dot : map.levelItems)
        focused += std::abs(ScaleOf(*dot) - MapManager::FocusScale) < 1e-6f ? 1 : 0;
    EXPECT_EQ(focused, 1);
}

TEST_F(MapManagerTest, LockedDotsCannotBeHitAndShowTheLockedLook) {
    MapManager& map = openMap(7);
    for (const auto& item : map.levelItems) {
        const bool locked = item->Level() > 7;
        EXPECT_EQ(item->IsLocked(), locked) << item->Level();
        EXPECT_EQ(item->hitVolume()->enabled(), !locked) << item->Level();
        EXPECT_EQ(item->activeTrans()->activeSelf(), !locked) << item->Level();
        EXPECT_EQ(item->disableTrans()->activeSelf(), locked) << item->Level();
        // A ray straight down onto the dot.
        const glm::vec3 at = item->object().position();
        // The ray starts 10 units above the dot. A locked dot's hit volume is disabled, so the ray
        // meets nothing there.
        const auto hit = engine::physics::raycast(
            world(), {at + glm::vec3(0.0f, 10.0f, 0.0f), {0.0f, -1.0f, 0.0f}}, 100.0f);
        EXPECT_EQ(hit.has_value(), !locked) << item->Level();
        if (hit) {
            // The hit yields the collider's object, and FindLevelItem has to lead from it back to
            // the dot it belongs to.
            EXPECT_EQ(map.FindLevelItem(&hit->collider->object()), item.get());
        }
    }
}

TEST_F(MapManagerTest, ATapOnALockedDotOpensNothing) {
    MapManager& map = openMap(7);
    sw.seconds(1.0);
    LevelItemController* locked = map.levelItems[7].get();  // level 8
    tap(screenOf(locked->object().position()));
    EXPECT_FALSE(views().LevelViewController()->confirmPanel()->activeSelf());

    // The same tap on an open dot does open the panel, so the check above does not pass merely
    // because taps miss.
    LevelItemController* open = map.levelItems[6].get();  // level 7
    tap(screenOf(open->object().position()));
    EXPECT_TRUE(views().LevelViewController()->confirmPanel()->activeSelf());
    EXPECT_EQ(views().LevelViewController()->targetLevel, 7);
}

TEST_F(MapManagerTest, StarsShowWhatWasEarned) {
    // Level 4 has a record with no stars and level 5 has no record; both show three unlit stars.
    earned = {{1, 3}, {2, 2}, {3, 1}, {4, 0}};
    MapManager& map = openMap(6);
    const glm::vec4 on = map.levelItems[0]->activeColor;
    const glm::vec4 off = map.levelItems[0]->disableColor;
    const std::vector<std::vector<glm::vec4>> expected = {
        {on, on, on}, {on, on, off}, {on, off, off}, {off, off, off}, {off, off, off}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        LevelItemController& dot = *map.levelItems[i];
        const engine::MeshRenderer* stars[3] = {dot.leftStar(), dot.centerStar(), dot.rightStar()};
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(stars[s]->color(), expected[i][static_cast<std::size_t>(s)])
                << "level " << i + 1 << " star " << s;
    }
}

TEST_F(MapManagerTest, PathLinesJoinEachDotToTheNextAndTheLastHasNone) {
    MapManager& map = openMap(1);
    // Steps of 7 also meet pairs on two different pieces, such as levels 15 and 16, where the line
    // has to span the joint.
    for (std::size_t i = 0; i + 1 < map.levelItems.size(); i += 7) {
        const LevelItemController& a = *map.levelItems[i];
        const LevelItemController& b = *map.levelItems[i + 1];
        const glm::vec3 delta = b.object().position() - a.object().position();
        engine::Object* line = a.lineTrans();
        EXPECT_TRUE(line->activeSelf());
        // The line is stretched along its own z, so that scale is the distance between the dots.
        EXPECT_NEAR(line->localScale().z, glm::length(delta), 1e-4f) << i;
        const glm::vec3 forward = line->forward();
        // For unit vectors 1 means the same direction; a line pointing backwards would give -1.
        EXPECT_NEAR(glm::dot(forward, glm::normalize(delta)), 1.0f, 1e-4f) << i;
    }
    EXPECT_FALSE(map.levelItems.back()->lineTrans()->activeSelf());
}

// The panel lights the stars earned on the level, from the left: none on the current level or on a
// level passed without a record of stars (as level 96 was), one to three where they were earned.
TEST_F(MapManagerTest, TheConfirmPanelShowsTheStarsEarnedOnTheLevel) {
    earned = {{2, 3}, {3, 1}, {4, 2}, {5, 0}};
    openMap(7);
    LevelViewController* view = views().LevelViewController();
    const std::pair<int, int> cases[] = {{7, 0}, {2, 3}, {3, 1}, {4, 2}, {5, 0}, {6, 0}};
    for (const auto& [level, lit] : cases) {
        view->ShowConfirmPanel(level);
        EXPECT_EQ(view->levelText()->text, "LEVEL: " + std::to_string(level));
        engine::ui::Picture* stars[] = {view->leftStar(), view->centerStar(), view->rightStar()};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(stars[i]->color, i < lit ? view->unlockedColor : view->lockedColor)
                << "level " << level << " star " << i;
    }
    tapView("LevelView/ConfirmPanel/Card/CloseButton");
    EXPECT_FALSE(view->confirmPanel()->activeSelf());
}

}  // namespace
}  // namespace Quillory
