/*
 * Starts from one small valid level, breaks it in one way per table row, and expects the validator
 * to report a fault with the right level, field and wording. Separate tests check that the
 * unbroken level passes, both as data and as text, and that text the reader refuses becomes a
 * single fault.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/authoring/LevelValidator.h"
#include "game/board/LevelJson.h"

namespace Quillory {
namespace {

// 4 x 4, a hole at (1, 1), a red domino and a blue single with a door each.
LevelData GoodLevel() {
    LevelData level;
    level.levelNumber = 7;
    level.InitializeGrid(4, 4);
    level.gridData->FillAll();
    level.gridData->SetEnabled({1, 1}, false);
    BlockData red(1, PuzzleColor::Red);
    red.positions = {{1, 2}, {2, 2}};
    BlockData blue(2, PuzzleColor::Blue);
    blue.positions = {{2, 0}};
    // This also gives blue the cellStates[0] entry that the "decay without time" case edits.
    blue.SetCellState({2, 0}, BlockState::Decay);
    level.blocks = {red, blue};
    level.doors = {DoorData({0, 2}, PuzzleColor::Red), DoorData({3, 0}, PuzzleColor::Blue)};
    level.InitializeDefaultPowerUps();
    return level;
}

TEST(LevelValidatorTest, AcceptsAGoodLevel) {
    EXPECT_TRUE(LevelValidator::Validate(GoodLevel(), 7).empty());
    EXPECT_TRUE(LevelValidator::ValidateText(LevelJson::WriteText(GoodLevel()), 7, "Level_7.json").empty());
}

// One way to spoil the good level. The change is made in place through the reference, and both
// texts must be found in the same fault.
struct BrokenCase {
    const char* name;
    std::function<void(LevelData&)> breakIt;
    const char* field;    // the field the fault must name
    const char* message;  // a piece of its message
};

TEST(LevelValidatorTest, NamesTheLevelAndTheFieldOfEachFault) {
    const BrokenCase cases[] = {
        {"door inside",
         [](LevelData& l) {
             // On a 4 x 4 grid the border has x or y equal to 0 or 3, so (1, 2) is an inner cell.
             l.doors[0].position = {1, 2};
         },
         "doors[0].position", "not on the border"},
        {"door outside",
         [](LevelData& l) {
             // Columns run from 0 to 3, so x = 4 is the first one outside.
             l.doors[1].position = {4, 0};
         },
         "doors[1].position", "outside the grid"},
        {"door on a hole",
         [](LevelData& l) {
             // The door moves to a corner, which is on the border, so its position breaks only the
             // rule about holes.
             l.gridData->SetEnabled({0, 3}, false);
             l.doors[0].position = {0, 3};
         },
         "doors[0].position", "a hole"},
        {"colour without a door", [](LevelData& l) { l.doors[1].color = PuzzleColor::Green; },
         "blocks[1].color", "no door is Blue"},
        {"shared cell",
         [](LevelData& l) {
             // (2, 2) is the second cell of the red domino, blocks[0].
             l.blocks[1].positions = {{2, 2}};
         },
         "blocks[1].positions[0]", "also a cell of blocks[0]"},
        {"piece on a hole",
         [](LevelData& l) {
             // (1, 1) is the hole GoodLevel cuts.
             l.blocks[1].positions = {{1, 1}};
         },
         "blocks[1].positions[0]", "a hole"},
        {"piece off the grid",
         [](LevelData& l) {
             l.blocks[1].positions = {{5, 0}};
         },
         "blocks[1].positions[0]", "outside the grid"},
        {"piece in two parts",
         [](LevelData& l) {
             // Both cells are free and enabled, but (1, 3) between them is missing, so they do not
             // touch.
             l.blocks[0].positions = {{0, 3}, {2, 3}};
         },
         "blocks[0].positions", "do not form one piece"},
        {"stars fall", [](LevelData& l) { l.twoStarPercent = 20.0f; }, "twoStarPercent",
         "above oneStarPercent"},
        {"three stars equal two", [](LevelData& l) { l.threeStarPercent = l.twoStarPercent; },
         "threeStarPercent", "above twoStarPercent"},
        {"no clock", [](LevelData& l) { l.totalLevelTime = 0.0f; }, "totalLevelTime", "positive"},
        {"no reward", [](LevelData& l) { l.minCoinReward = 0; }, "minCoinReward", "positive"},
        {"reward range upside down", [](LevelData& l) { l.maxCoinReward = 2; }, "maxCoinReward", "below"},
        {"decay without time", [](LevelData& l) { l.blocks[1].cellStates[0].decayTime = 0.0f; },
         "blocks[1].cellStates[0].decayTime", "positive"},
        {"no tool table", [](LevelData& l) { l.powerUps.clear(); }, "powerUps", "missing"},
        {"tool missing", [](LevelData& l) { l.powerUps.pop_back(); }, "powerUps", "no Magnet"},
        {"free tool", [](LevelData& l) { l.powerUps[2].cost = 0; }, "powerUps[2].cost", "positive"},
        {"no grid", [](LevelData& l) { l.gridData.reset(); }, "gridData", "no board"},
        {"wrong number", [](LevelData& l) { l.levelNumber = 8; }, "levelNumber", "level 7"},
    };
    for (const BrokenCase& c : cases) {
        // A fresh level for each case keeps one fault from leaking into the next.
        LevelData level = GoodLevel();
        c.breakIt(level);
        // The expected number is passed apart from the record, so the "wrong number" case, whose
        // record says 8, must still report its faults under level 7.
        const auto faults = LevelValidator::Validate(level, 7);
        ASSERT_FALSE(faults.empty()) << c.name;
        bool found = false;
        for (const ValidationFault& f : faults) {
            EXPECT_EQ(f.levelNumber, 7) << c.name;
            // With a start position of 0, rfind can match only at index 0, which makes this a test
            // of the prefix.
            EXPECT_EQ(f.ToString().rfind("Level 7: ", 0), 0u) << c.name;
            // One change may break several rules, so the expected fault may stand anywhere in the
            // list.
            found = found || (f.field == c.field && f.message.find(c.message) != std::string::npos);
        }
        EXPECT_TRUE(found) << c.name << ": first fault was " << faults.front().ToString();
    }
}

TEST(LevelValidatorTest, ARecordTheReaderRefusesIsOneFaultNamingTheReadersError) {
    std::string text = LevelJson::WriteText(GoodLevel());
    // Six characters cover the name and its two quotes. Only the first "Blue" is replaced, which
    // is enough for the reader to refuse the record.
    text.replace(text.find("\"Blue\""), 6, "\"Teal\"");
    const auto faults = LevelValidator::ValidateText(text, 7, "Level_7.json");
    // Without a readable record there are no fields to check, so the reader's error is the only
    // fault.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].field, "(record)");
    EXPECT_NE(faults[0].message.find("Level_7.json"), std::string::npos);
}

}  // namespace
}  // namespace Quillory
