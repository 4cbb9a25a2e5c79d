/*
 * Checks the conversion between level records and JSON text in both directions, then loading by
 * level number through the resource layer. FullLevel supplies a record with unusual values and
 * ExpectSameLevel compares two records; the round-trip test joins them by writing, reading back
 * and writing again. Other tests feed hand-written JSON to the reader to settle which forms it
 * accepts and how it words a refusal. The last tests go through Load with fixture files, a huge
 * temporary file, a record added in code and the packaged levels, using a log capture to see which
 * failures are reported.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/board/LevelJson.h"

namespace Quillory {
namespace {

using engine::Json;

// The directory is a string literal supplied as a macro by the build. Resource names such as
// Levels/Level_1 are resolved below this root.
const std::string kFixtureRoot = std::string(QUILLORY_TEST_FIXTURE_DIR) + "/levels";

// A record with every field away from its default.
LevelData FullLevel() {
    LevelData level;
    level.levelNumber = 17;
    level.InitializeGrid(4, 3);
    level.gridData->FillAll();
    // Two disabled cells off the grid's symmetry axes make a swap of x and y, or a wrong row
    // length, show up in the comparison.
    level.gridData->SetEnabled(1, 1, false);
    level.gridData->SetEnabled(3, 2, false);
    BlockData a(3, PuzzleColor::Purple);
    a.positions = {{2, 1}, {0, 0}, {1, 0}};  // authored order is kept
    a.SetCellState({0, 0}, BlockState::Decay);
    // The state must be set first, because setting a time on a cell without an entry does nothing.
    // The order also matters the other way round: the change to Decay would overwrite the time
    // with 30 s.
    a.SetCellDecayTime({0, 0}, 7.25f);
    a.SetCellState({2, 1}, BlockState::Locked);
    BlockData b(9, PuzzleColor::None);
    b.positions = {{3, 0}};
    level.blocks = {a, b};
    level.doors = {DoorData({0, 2}, PuzzleColor::Gray), DoorData({3, 1}, PuzzleColor::Purple)};
    level.InitializeDefaultPowerUps();
    level.minCoinReward = 2;
    level.maxCoinReward = 4;
    level.totalLevelTime = 95.5f;
    level.oneStarPercent = 10.0f;
    // 20.3 has no exact float value. It shows whether the writer prints the short form and whether
    // the reader still gets back the same float.
    level.twoStarPercent = 20.3f;
    level.threeStarPercent = 99.9f;
    level.backgroundTopColor = {0.1f, 0.2f, 0.3f, 0.4f};
    level.backgroundBottomColor = {1.0f, 0.0f, 0.7f, 1.0f};
    // The braces fill the members in the order they are declared, so reordering
    // StateProbabilityConfig would silently change what this record holds.
    level.stateProbability = {60, 10, 20, 10, 4.5f, 22.0f};
    return level;
}

// A failed ASSERT leaves only this helper, not the test that called it. The size checks come
// before each loop so that b is never indexed beyond its end.
void ExpectSameLevel(const LevelData& a, const LevelData& b) {
    EXPECT_EQ(a.levelNumber, b.levelNumber);
    // Once both sides agree on having a grid, testing a's pointer is enough to dereference b's as
    // well.
    ASSERT_EQ(a.IsGridInitialized(), b.IsGridInitialized());
    if (a.GridData()) {
        ASSERT_EQ(a.GetGridWidth(), b.GetGridWidth());
        ASSERT_EQ(a.GetGridHeight(), b.GetGridHeight());
        for (int y = 0; y < a.GetGridHeight(); ++y)
            for (int x = 0; x < a.GetGridWidth(); ++x)
                EXPECT_EQ(a.GridData()->IsEnabled(x, y), b.GridData()->IsEnabled(x, y)) << x << "," << y;
    }
    ASSERT_EQ(a.blocks.size(), b.blocks.size());
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
        EXPECT_EQ(a.blocks[i].blockID, b.blocks[i].blockID);
        EXPECT_EQ(a.blocks[i].color, b.blocks[i].color);
        EXPECT_EQ(a.blocks[i].positions, b.blocks[i].positions);
        ASSERT_EQ(a.blocks[i].cellStates.size(), b.blocks[i].cellStates.size());
        for (std::size_t j = 0; j < a.blocks[i].cellStates.size(); ++j) {
            EXPECT_EQ(a.blocks[i].cellStates[j].position, b.blocks[i].cellStates[j].position);
            EXPECT_EQ(a.blocks[i].cellStates[j].state, b.blocks[i].cellStates[j].state);
            // Times are compared exactly, not with a tolerance, so the text must carry enough
            // digits to restore the same float.
            EXPECT_EQ(a.blocks[i].cellStates[j].decayTime, b.blocks[i].cellStates[j].decayTime);
        }
    }
    ASSERT_EQ(a.doors.size(), b.doors.size());
    for (std::size_t i = 0; i < a.doors.size(); ++i) {
        EXPECT_EQ(a.doors[i].position, b.doors[i].position);
        EXPECT_EQ(a.doors[i].color, b.doors[i].color);
    }
    ASSERT_EQ(a.powerUps.size(), b.powerUps.size());
    for (std::size_t i = 0; i < a.powerUps.size(); ++i) {
        EXPECT_EQ(a.powerUps[i].powerUpType, b.powerUps[i].powerUpType);
        EXPECT_EQ(a.powerUps[i].cost, b.powerUps[i].cost);
        EXPECT_EQ(a.powerUps[i].unlockLevel, b.powerUps[i].unlockLevel);
    }
    EXPECT_EQ(a.minCoinReward, b.minCoinReward);
    EXPECT_EQ(a.maxCoinReward, b.maxCoinReward);
    EXPECT_EQ(a.totalLevelTime, b.totalLevelTime);
    EXPECT_EQ(a.oneStarPercent, b.oneStarPercent);
    EXPECT_EQ(a.twoStarPercent, b.twoStarPercent);
    EXPECT_EQ(a.threeStarPercent, b.threeStarPercent);
    EXPECT_EQ(a.backgroundTopColor, b.backgroundTopColor);
    EXPECT_EQ(a.backgroundBottomColor, b.backgroundBottomColor);
    EXPECT_EQ(a.stateProbability.noneWeight, b.stateProbability.noneWeight);
    EXPECT_EQ(a.stateProbability.frozenWeight, b.stateProbability.frozenWeight);
    EXPECT_EQ(a.stateProbability.lockedWeight, b.stateProbability.lockedWeight);
    EXPECT_EQ(a.stateProbability.decayWeight, b.stateProbability.decayWeight);
    EXPECT_EQ(a.stateProbability.minDecayTime, b.stateProbability.minDecayTime);
    EXPECT_EQ(a.stateProbability.maxDecayTime, b.stateProbability.maxDecayTime);
}

TEST(LevelJsonTest, RoundTripKeepsEveryField) {
    // The second record is a default one without a grid, which covers the null grid and the empty
    // lists.
    for (const LevelData& original : {FullLevel(), LevelData{}}) {
        const std::string text = LevelJson::WriteText(original);
        std::string error;
        auto back = LevelJson::ReadText(text, "round-trip.json", error);
        ASSERT_TRUE(back) << error;
        ExpectSameLevel(original, *back);
        // Writing the record again must give identical text, so loading and saving an unchanged
        // level produces no differences.
        EXPECT_EQ(LevelJson::WriteText(*back), text);
    }
}

TEST(LevelJsonTest, WriterUsesNamesMemberOrderAndShortNumbers) {
    // The key list is compared in order, so the Json type has to keep insertion order. With sorted
    // keys, backgroundBottomColor would come first.
    const Json j = LevelJson::Write(FullLevel());
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items())
        keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"levelNumber", "gridData", "blocks", "doors", "powerUps",
                                        "minCoinReward", "maxCoinReward", "totalLevelTime", "oneStarPercent",
                                        "twoStarPercent", "threeStarPercent", "backgroundTopColor",
                                        "backgroundBottomColor", "stateProbability"}));
    EXPECT_EQ(j["blocks"][0]["color"], "Purple");
    EXPECT_EQ(j["blocks"][0]["cellStates"][0]["state"], "Decay");
    EXPECT_EQ(j["blocks"][1]["color"], "None");
    // Index 4 is the last row of the default tool table that FullLevel installs.
    EXPECT_EQ(j["powerUps"][4]["powerUpType"], "Magnet");
    // The float must not be widened to a double before printing, as that would expose digits such
    // as 20.299999.
    EXPECT_EQ(j["twoStarPercent"].dump(), "20.3");
    EXPECT_EQ(j["gridData"]["tiles"].size(), 12u);
    // Tiles are written row by row at x + y * width. Index 1 + 1 * 4 = 5 is the disabled cell (1,
    // 1), and index 6 is its enabled neighbour (2, 1).
    EXPECT_EQ(j["gridData"]["tiles"][1 + 1 * 4], false);
    EXPECT_EQ(j["gridData"]["tiles"][2 + 1 * 4], true);
    // A level without a grid still writes the member, with null as its value, and the reader takes
    // null back as no grid.
    EXPECT_TRUE(LevelJson::Write(LevelData{})["gridData"].is_null());
}

TEST(LevelJsonTest, ReadsNumbersForEnumerationsAndDefaultsForAbsentMembers) {
    std::string error;
    // Enumerations may be given as numbers: colour -1 is None and 8 is Gray, state 3 is Decay and
    // tool 4 is Magnet. The members left out must come back with the defaults of a new LevelData.
    auto level = LevelJson::ReadText(R"({
        "gridData": {"width": 3, "height": 3, "tiles": [true,true,true, true,false,true, true,true,true]},
        "blocks": [{"blockID": 4, "color": -1, "positions": [{"x": 1, "y": 2}],
                    "cellStates": [{"position": {"x": 1, "y": 2}, "state": 3}]}],
        "doors": [{"position": {"x": 0, "y": 1}, "color": 8}],
        "powerUps": [{"powerUpType": 4, "cost": 100, "unlockLevel": 60}],
        "stateProbability": {"frozenWeight": 3}
    })",
                                     "numbers.json", error);
    ASSERT_TRUE(level) << error;
    EXPECT_EQ(level->levelNumber, 1);
    // The single false is the fifth flag, index 4 = 1 + 1 * 3, which is cell (1, 1).
    EXPECT_FALSE(level->GridData()->IsEnabled(1, 1));
    EXPECT_EQ(level->blocks[0].color, PuzzleColor::None);
    EXPECT_EQ(level->blocks[0].GetCellState({1, 2}), BlockState::Decay);
    EXPECT_FLOAT_EQ(level->blocks[0].GetCellDecayTime({1, 2}), 30.0f);  // absent decayTime: as authored anew
    EXPECT_EQ(level->doors[0].color, PuzzleColor::Gray);
    EXPECT_EQ(level->powerUps[0].powerUpType, PowerUpType::Magnet);
    EXPECT_EQ(level->minCoinReward, 5);
    EXPECT_FLOAT_EQ(level->totalLevelTime, 180.0f);
    // Defaults apply member by member inside a nested object too: giving frozenWeight alone leaves
    // noneWeight at 100.
    EXPECT_EQ(level->stateProbability.noneWeight, 100);
    EXPECT_EQ(level->stateProbability.frozenWeight, 3);

    auto noGrid = LevelJson::ReadText(R"({"gridData": null, "levelNumber": 3})", "nogrid.json", error);
    ASSERT_TRUE(noGrid) << error;
    EXPECT_FALSE(noGrid->IsGridInitialized());
}

// Each refused record: the error names the file and the member, with the reason.
TEST(LevelJsonTest, RefusedRecordsNameFileAndField) {
    // A valid 3 x 3 grid member without the outer braces, so that a case can join it to other
    // members and fail on those instead.
    const std::string grid3 =
        R"("gridData": {"width": 3, "height": 3, "tiles": [true,true,true,true,true,true,true,true,true]})";
    // A null field marks refusals of the text as a whole, where there is no member to name. The
    // deep nesting case has about 210,000 characters, which keeps it under the 262144 limit so
    // that depth is the reason given. The too large case is all spaces, which is no JSON either,
    // so the expected reason shows that size is checked before parsing.
    const struct {
        const char* what;
        std::string text;
        const char* field;
        const char* reason;
    } cases[] = {
        {"malformed", R"({"levelNumber": 1, )", nullptr, "malformed JSON"},
        {"not an object", R"([1, 2])", "(record)", "expected an object"},
        {"wrong type top", R"({"totalLevelTime": "long"})", "totalLevelTime", "expected a number"},
        {"float for int", R"({"minCoinReward": 2.5})", "minCoinReward", "expected an integer"},
        {"wrong type nested",
         "{" + grid3 + R"(, "blocks": [{"blockID": 1, "color": "Red", "positions": [{"x": "0", "y": 0}]}]})",
         "blocks[0].positions[0].x", "expected an integer"},
        {"unknown colour name", R"({"doors": [{"position": {"x": 0, "y": 0}, "color": "Mauve"}]})",
         "doors[0].color", "unknown PuzzleColor value \"Mauve\""},
        {"unknown colour number", R"({"doors": [{"position": {"x": 0, "y": 0}, "color": 9}]})",
         "doors[0].color", "unknown PuzzleColor value 9"},
        {"unknown state",
         R"({"blocks": [{"blockID": 1, "color": "Red", "positions": [], "cellStates": [{"position": {"x": 0, "y": 0}, "state": "Burning"}]}]})",
         "blocks[0].cellStates[0].state", "unknown BlockState"},
        {"unknown tool", R"({"powerUps": [{"powerUpType": "Drill", "cost": 1, "unlockLevel": 1}]})",
         "powerUps[0].powerUpType", "unknown PowerUpType"},
        {"flags short", R"({"gridData": {"width": 3, "height": 4, "tiles": [true, true]}})", "gridData.tiles",
         "2 flags for a 3 x 4 grid, expected 12"},
        {"flag not bool",
         R"({"gridData": {"width": 3, "height": 3, "tiles": [true,true,true,true,1,true,true,true,true]}})",
         "gridData.tiles[4]", "expected a boolean"},
        {"grid too wide", R"({"gridData": {"width": 51, "height": 3, "tiles": []}})", "gridData.width",
         "51 is out of range 3..50"},
        {"grid too low", R"({"gridData": {"width": 3, "height": 2, "tiles": []}})", "gridData.height",
         "out of range"},
        {"missing member", R"({"doors": [{"color": "Red"}]})", "doors[0].position", "missing"},
        {"int32 overflow", R"({"blocks": [{"blockID": 3000000000, "color": "Red", "positions": []}]})",
         "blocks[0].blockID", "out of range"},
        {"negative coins", R"({"minCoinReward": -1})", "minCoinReward", "out of range"},
        {"coins reversed", R"({"minCoinReward": 9, "maxCoinReward": 4})", "maxCoinReward",
         "below minCoinReward"},
        {"no time", R"({"totalLevelTime": 0})", "totalLevelTime", "above 0"},
        {"percent", R"({"threeStarPercent": 120})", "threeStarPercent", "out of range 0..100"},
        {"colour size", R"({"backgroundTopColor": [1, 1, 1]})", "backgroundTopColor",
         "expected 4 components"},
        {"colour range", R"({"backgroundBottomColor": [1, 1, 1.5, 1]})", "backgroundBottomColor[2]",
         "out of range"},
        {"negative decay",
         R"({"blocks": [{"blockID": 1, "color": "Red", "positions": [], "cellStates": [{"position": {"x": 0, "y": 0}, "state": "Decay", "decayTime": -3}]}]})",
         "blocks[0].cellStates[0].decayTime", "out of range"},
        {"negative cost", R"({"powerUps": [{"powerUpType": "Saw", "cost": -5, "unlockLevel": 1}]})",
         "powerUps[0].cost", "out of range"},
        {"weights", R"({"stateProbability": {"lockedWeight": -1}})", "stateProbability.lockedWeight",
         "out of range"},
        {"list type", R"({"blocks": {}})", "blocks", "expected an array"},
        {"level number", R"({"levelNumber": 0})", "levelNumber", "out of range"},
        {"number beyond a double", R"({"totalLevelTime": 1e400})", nullptr, "malformed JSON"},
        {"deep nesting", R"({"powerUps": )" + std::string(105000, '[') + std::string(105000, ']') + "}",
         nullptr, "nested deeper"},
        {"too large", std::string(LevelJson::MaxTextBytes + 1, ' '), nullptr, "larger than"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto level = LevelJson::ReadText(c.text, "Levels/Level_5.json", error);
        EXPECT_FALSE(level) << c.what;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the file name.
        EXPECT_EQ(error.rfind("Levels/Level_5.json: ", 0), 0u) << c.what << ": " << error;
        if (c.field) {
            // The quotes are part of the search, so the whole path must match: a message about
            // "gridData.tiles" would not pass for "gridData.tiles[4]".
            EXPECT_NE(error.find(std::string("field \"") + c.field + "\""), std::string::npos)
                << c.what << ": " << error;
        }
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(LevelJsonTest, LoadFindsLevelsByNumber) {
    engine::Resources resources(kFixtureRoot);
    // The resource name has no extension; the messages for files on disk further down do show
    // .json.
    EXPECT_EQ(LevelJson::ResourceName(12), "Levels/Level_12");
    auto one = LevelJson::Load(resources, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetGridWidth(), 4);
    EXPECT_FALSE(one->GridData()->IsEnabled(1, 1));
    EXPECT_EQ(one->blocks.size(), 2u);
    EXPECT_FLOAT_EQ(one->totalLevelTime, 60.0f);

    auto two = LevelJson::Load(resources, 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->blocks[0].color, PuzzleColor::Green);
    EXPECT_EQ(two->blocks[0].GetCellState({2, 1}), BlockState::Frozen);
    // 12.5 is neither the 30 s of a new Decay entry nor the 5 s fallback, so it must have come
    // from the file.
    EXPECT_FLOAT_EQ(two->blocks[0].GetCellDecayTime({2, 2}), 12.5f);
    EXPECT_EQ(two->powerUps[1].powerUpType, PowerUpType::Hammer);
    // The result depends on both the level time and the three-star percentage of the loaded
    // record.
    EXPECT_FLOAT_EQ(two->GetStarTimeThreshold(3), 90.0f);
}

TEST(LevelJsonTest, MissingAndRefusedFilesAreMissingLevelsAndRefusalsAreLogged) {
    engine::Resources resources(kFixtureRoot);
    engine::log::LogCapture log;
    // Load gives an empty result for an absent file as well as for a refused one. The log is what
    // tells them apart: absence adds no error, while a refusal logs one with the reader's message.
    EXPECT_FALSE(LevelJson::Load(resources, 404));
    EXPECT_FALSE(log.contains(engine::log::Level::Error, "Level_404"));

    EXPECT_FALSE(LevelJson::Load(resources, 90));
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "Levels/Level_90.json: malformed JSON"));

    EXPECT_FALSE(LevelJson::Load(resources, 91));
    EXPECT_TRUE(
        log.contains(engine::log::Level::Error,
                     "Levels/Level_91.json: field \"blocks[0].color\": unknown PuzzleColor value \"Mauve\""));

    // A file above the size limit is refused by its size, before it is read.
    const auto big =
        std::filesystem::temp_directory_path() / ("quillory-big-level-" + std::to_string(::getpid()));
    // The process ID in the directory name keeps test runs going on at the same time from sharing
    // or deleting each other's files.
    std::filesystem::create_directories(big / "Levels");
    {
        std::ofstream out(big / "Levels" / "Level_1.json");
        // Seeking past the end and writing one character gives a file of 200 MiB plus one byte
        // without writing all that content.
        out.seekp(static_cast<std::streamoff>(200) * 1024 * 1024);
        // The stream is closed at the end of this block, before Load runs. Without that the
        // character could still sit in the buffer and the file would look empty.
        out << '}';
    }
    EXPECT_FALSE(LevelJson::Load(engine::Resources(big), 1));
    // The number in the message is the limit in bytes: 256 * 1024 = 262144.
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "larger than the 262144 a level record may have"));
    // The checks above are EXPECTs, which do not end the test, so a failure there still reaches
    // this cleanup.
    std::filesystem::remove_all(big);

    // A record added in code is named by its resource name.
    resources.addOverride("Levels/Level_7", R"({"gridData": {"width": 3, "height": 3, "tiles": []}})");
    // The record is refused because a 3 x 3 grid needs 9 flags and the list has none.
    EXPECT_FALSE(LevelJson::Load(resources, 7));
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "Levels/Level_7: field \"gridData.tiles\""));
}

TEST(LevelJsonTest, EveryPackagedLevelReads) {
    engine::Resources resources(engine::Resources::packagedRoot());
    const std::filesystem::path dir = resources.root() / "Levels";
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    // The first digit may not be 0, so a name such as Level_07.json fails the test. This gives
    // each number a single valid file name.
    const std::regex name(R"(Level_([1-9][0-9]*)\.json)");
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;  // Levels/Solutions holds the authoring tool's solutions
        std::smatch m;
        // The match results point into this string, so it has to be a named variable that lives as
        // long as they are used.
        const std::string file = entry.path().filename().string();
        ASSERT_TRUE(std::regex_match(file, m, name)) << file;
        const int n = std::stoi(m[1].str());
        // Loading by number rather than by path checks that the file can be reached under the name
        // that ResourceName builds.
        auto level = LevelJson::Load(resources, n);
        ASSERT_TRUE(level) << file;
        // An absent levelNumber reads as 1, so a file with another number that leaves it out fails
        // here, as does one copied without changing it.
        EXPECT_EQ(level->levelNumber, n) << file;
        EXPECT_TRUE(level->IsGridInitialized()) << file;
        ++found;
    }
    // With no level files the loop would check nothing and the test would pass, so at least one is
    // required.
    EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace Quillory
