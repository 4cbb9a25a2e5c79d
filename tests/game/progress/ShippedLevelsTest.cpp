/*
 * Checks how the number of levels is found from the resources and how a stored player record is
 * cut down to it. The first test counts over fixture folders, with and without levels added in
 * memory; the second loads a record that reaches too far, in a world whose resources hold seven
 * levels.
 */
#include "game/progress/ShippedLevels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CountingPreferences.h"
#include "engine/core/Resources.h"
#include "game/progress/PlayerDataHandler.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

const std::filesystem::path Fixtures = QUILLORY_TEST_FIXTURE_DIR;

TEST(ShippedLevels, TheCountIsTheLastLevelOfAnUnbrokenRun) {
    struct Case {
        const char* folder;
        std::int32_t added;  // levels added as overrides after the folder's own
        std::int32_t expected;
    };
    const Case cases[] = {
        {"shipped", 0, 7}, {"shipped", 1, 8}, {"shipped", 100, 107},
        {"levels", 0, 2},  // 1, 2, 90, 91: the run stops at the first gap below the doubling
        {"UI", 0, 0},      // no level 1, no levels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        engine::Resources resources(Fixtures / c.folder);
        // The folder's own count comes first so that the overrides carry the run on without a gap:
        // for "shipped" it is 7, and one added level is number 8.
        const std::int32_t own = ShippedLevels::Count(resources);
        for (std::int32_t n = own + 1; n <= own + c.added; ++n)
            resources.addOverride(ShippedLevels::ResourceName(n), "{}");
        EXPECT_EQ(ShippedLevels::Count(resources), c.expected);
    }
    EXPECT_EQ(ShippedLevels::ResourceName(1000), "Levels/Level_1000");
}

TEST(ShippedLevels, ThePlayerRecordIsKeptToTheLevelsOfTheWorldsResources) {
    engine::testing::SteppedWorld sw(1.0 / 60.0, {.resourceDir = (Fixtures / "shipped").string()});
    ASSERT_EQ(ShippedLevels::Current(), 7);
    testing::CountingPreferences store;
    PlayerDataHandler::SetStore(&store);
    // With seven levels, 5000 is cut to 8, one past the last, a TargetLevel of 8 stays, and the
    // stars of level 8 are dropped.
    store.set(
        PlayerDataHandler::PLAYER_DATA,
        R"({"CurrentLevel":5000,"TargetLevel":8,"ListStarData":[{"Level":7,"Star":2},{"Level":8,"Star":3}]})");
    const PlayerData read = PlayerDataHandler::LoadData();
    EXPECT_EQ(read.CurrentLevel, 8);
    EXPECT_EQ(read.TargetLevel, 8);
    ASSERT_EQ(read.ListStarData.size(), 1u);
    EXPECT_EQ(read.ListStarData[0].Level, 7);
    PlayerDataHandler::SetStore(nullptr);
}

}  // namespace
}  // namespace Quillory
