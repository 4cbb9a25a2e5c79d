// Every shipped level played from its kept solution through the real play path: the play scene,
// the play controller reading a scripted pointer, the board, the doors and the tools. A level passes
// when the board is cleared and the level is completed with its progress stored. Each level is played
// in a world of its own; a test plays a band of fifty.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/Physics.h"
#include "game/authoring/LevelSolution.h"
#include "game/authoring/ShippedLevelBands.h"
#include "game/board/BlockController.h"
#include "game/play/PlayFixture.h"

namespace Quillory::testing {
namespace {

CellCoord Next(CellCoord c, char letter) {
    switch (letter) {
        case 'L':
            return {c.x - 1, c.y};
        case 'R':
            return {c.x + 1, c.y};
        case 'U':
            return {c.x, c.y + 1};
        default:
            return {c.x, c.y - 1};
    }
}

// One level's play, in the play fixture's world reading the packaged resources.
class LevelReplay : public PlayFixture {
  public:
    LevelReplay() = default;
    void SetUp() override {
        PlayFixture::SetUp();
        world->resources().setRoot(engine::Resources::packagedRoot());
    }
    void TearDown() override { PlayFixture::TearDown(); }
    void TestBody() override {}

    void Play(int n);

  private:
    std::optional<LevelSolution> Solution(int n) {
        std::string error;
        const auto json = world->resources().json("Levels/Solutions/Level_" + std::to_string(n), error);
        if (!json)
            return std::nullopt;
        return LevelSolution::Read(*json, "Levels/Solutions/Level_" + std::to_string(n), error);
    }

    // Steps frames until the player has control again or the attempt has ended, or gives up.
    void Settle(double atMost) {
        const int frames = static_cast<int>(atMost * 60.0);
        for (int i = 0; i < frames; ++i) {
            world.frame();
            if (!play->StopControl() || play->IngameState() != IngameState::Ingame_Playing)
                return;
        }
    }

    // Where a player taps to reach the block on a cell: a point on the block as seen on screen that
    // the tap search finds (tapping a far block over a near one of the same piece takes aim).
    glm::vec2 BlockOnScreen(CellCoord cell) {
        BlockController* target = nullptr;
        if (PieceController* piece = PieceAt(cell))
            for (BlockController* block : piece->BlockViews())
                if (block && block->GridPos() == cell)
                    target = block;
        if (!target)
            return ScreenOf(cell);
        const engine::Camera* camera = engine::Camera::main(world.world());
        const glm::vec3 centre = target->object().position();
        for (float up : {0.3f, 0.2f, 0.4f, 0.1f, 0.5f, 0.0f})
            for (float back : {0.0f, 0.2f, 0.35f}) {
                const glm::vec3 s = camera->worldToScreenPoint(centre + glm::vec3(0.0f, up, back));
                if (Grid()->GetTappedBlock({s.x, s.y}) == target)
                    return {s.x, s.y};
            }
        ADD_FAILURE() << "no point on screen reaches the block at (" << cell.x << ", " << cell.y << ")";
        return ScreenOf(cell);
    }

    // A player's carry: press on the piece's block on the cell where it is drawn, then for each step of the
    // path move the pointer one cell that way in one frame (more than the play scene's step threshold), so
    // every move makes one step.
    // Where a press picks the piece up by its block on the cell: the play scene takes the block its
    // ray hits first, so on a crowded board the point moves up or back on the block until no block
    // of another piece stands in front of it.
    glm::vec2 PressOnScreen(CellCoord cell, const glm::vec3& fallback) {
        const engine::Camera* camera = engine::Camera::main(world.world());
        BlockController* target = nullptr;
        if (PieceController* piece = PieceAt(cell))
            for (BlockController* block : piece->BlockViews())
                if (block && block->GridPos() == cell)
                    target = block;
        if (target) {
            const glm::vec3 centre = target->object().position();
            for (float up : {0.25f + BoardModels::blockTop, 0.3f, 0.2f, 0.4f, 0.1f, 0.5f, 0.0f})
                for (float back : {0.0f, 0.2f, 0.35f, -0.2f}) {
                    const glm::vec3 s = camera->worldToScreenPoint(centre + glm::vec3(0.0f, up, back));
                    const auto hit = engine::physics::raycast(world.world(),
                                                              camera->screenPointToRay({s.x, s.y}), 1000.0f);
                    if (hit && hit->collider &&
                        hit->collider->object().getComponent<BlockController>() == target)
                        return {s.x, s.y};
                }
        }
        const glm::vec3 s = camera->worldToScreenPoint(fallback);
        return {s.x, s.y};
    }

    void CarryPiece(CellCoord from, const std::string& path) {
        glm::vec3 at = Grid()->GridToWorldPosition(from);
        at.y += 0.25f + BoardModels::blockTop;
        // The pointer moves from the press by the screen steps of one cell each.
        const glm::vec2 press = PressOnScreen(from, at);
        const auto screen = [this, press, start = at](const glm::vec3& p) {
            const engine::Camera* camera = engine::Camera::main(world.world());
            const glm::vec3 s = camera->worldToScreenPoint(p);
            const glm::vec3 s0 = camera->worldToScreenPoint(start);
            return glm::vec2(s.x, s.y) + press - glm::vec2(s0.x, s0.y);
        };
        pointer->press(screen(at));
        world.frames(2);
        const float stride = Grid()->TileSpacing();
        for (char letter : path) {
            const CellCoord d = Next({0, 0}, letter);
            at += glm::vec3(static_cast<float>(d.x), 0.0f, static_cast<float>(d.y)) * stride;
            pointer->moveTo(screen(at));
            world.frames(2);
        }
        pointer->release();
        world.frame();
    }

    void Apply(const SolutionStep& step) {
        Settle(10.0);  // cups still hopping out keep the player's control
        if (step.kind == SolutionStep::Kind::Tool) {
            view.promptShown = true;
            view.promptType = step.tool;
            const std::size_t before = Grid()->activePieces.size();
            Tap(BlockOnScreen(step.cell));
            Settle(6.0);
            if (step.exits)
                WaitForExit(before);
            return;
        }
        const std::size_t before = Grid()->activePieces.size();
        CarryPiece(step.cell, step.path);
        if (step.exits)
            WaitForExit(before);
    }

    // The cups hop out one by one and fly; the piece leaves once the last has hopped.
    void WaitForExit(std::size_t piecesBefore) {
        for (int i = 0; i < 10 * 60 && Grid()->activePieces.size() >= piecesBefore; ++i)
            world.frame();
        Settle(1.0);
    }
};

void LevelReplay::Play(int n) {
    const auto solution = Solution(n);
    ASSERT_TRUE(solution) << "Level " << n << " has no readable solution";
    PlayerDataHandler::UpdateCurrentLevel(n);
    PlayerDataHandler::UpdateTotalCoin(100000);  // tools are bought when the stock runs out
    StartLevel(n);
    world.seconds(0.2);
    ASSERT_EQ(play->IngameState(), IngameState::Ingame_Playing) << "Level " << n;

    for (std::size_t i = 0; i < solution->steps.size(); ++i) {
        Apply(solution->steps[i]);
        ASSERT_NE(play->IngameState(), IngameState::Ingame_GameOver) << "Level " << n << " step " << i;
        ASSERT_NE(play->IngameState(), IngameState::Ingame_Revive) << "Level " << n << " step " << i;
    }
    // The last exit decides the level a second later.
    for (int i = 0; i < 5 * 60 && play->IngameState() == IngameState::Ingame_Playing; ++i)
        world.frame();
    EXPECT_TRUE(Grid()->activePieces.empty()) << "Level " << n;
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_CompleteLevel) << "Level " << n;
    EXPECT_GE(play->CurrentStar(), 1) << "Level " << n;
    EXPECT_EQ(PlayerDataHandler::GetCurrentLevel(), n + 1) << "Level " << n;
}

class ShippedLevelReplayTest : public ::testing::TestWithParam<LevelBand> {};

TEST_P(ShippedLevelReplayTest, TheKeptSolutionCompletesEveryLevel) {
    for (int n = GetParam().first; n <= GetParam().last; ++n) {
        SCOPED_TRACE("Level " + std::to_string(n));
        LevelReplay replay;
        replay.SetUp();
        replay.Play(n);
        replay.TearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLevelReplayTest, ::testing::ValuesIn(ShippedLevelBands()),
                         LevelBandName);

}  // namespace
}  // namespace Quillory::testing
