// The colour-blind aid on a built board: with the setting on, every block, cup and door carries its
// colour's symbol, the same one for a colour everywhere, upright however its object is turned and
// drawn with the board's one material; with it off (the default) no mark is made, and marks on
// pooled objects from an earlier board are hidden.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <map>
#include <set>

#include "engine/render/MeshRenderer.h"
#include "game/art/ColorSymbols.h"
#include "game/board/BoardPaint.h"
#include "game/board/BoardPlayFixture.h"
#include "game/board/ColorMarks.h"
#include "game/progress/PlayerDataHandler.h"

namespace Quillory::testing {
namespace {

class ColorMarksTest : public BoardPlayFixture {
  protected:
    void SetUp() override { PlayerDataHandler::SetStore(nullptr); }

    // A red bar, a blue single and a green corner, with a door of each colour on three sides.
    void BuildThreeColours() {
        Open(4, 4);
        level.blocks = {Piece(1, PuzzleColor::Red, {{1, 1}, {1, 2}}), Piece(2, PuzzleColor::Blue, {{2, 1}}),
                        Piece(3, PuzzleColor::Green, {{2, 2}, {2, 3}, {1, 3}})};
        level.doors = {DoorData({0, 2}, PuzzleColor::Red), DoorData({3, 1}, PuzzleColor::Blue),
                       DoorData({2, 0}, PuzzleColor::Green)};
        Build();
    }

    struct Marked {
        const engine::Object* host;
        PuzzleColor color;
    };
    std::vector<Marked> Everything() const {
        std::vector<Marked> out;
        for (PieceController* piece : grid->activePieces)
            for (BlockController* block : piece->BlockViews()) {
                out.push_back({&block->object(), piece->BlockData().color});
                for (const auto& cup : block->Cups())
                    out.push_back({&cup->object(), piece->BlockData().color});
            }
        for (DoorController* door : grid->activeDoors)
            out.push_back({&door->object(), door->DoorColor()});
        return out;
    }
};

TEST_F(ColorMarksTest, WithTheAidOnEveryBlockCupAndDoorShowsItsColoursSymbol) {
    PlayerDataHandler::UpdateColorBlindAid(true);
    BuildThreeColours();
    const std::vector<Marked> all = Everything();
    ASSERT_EQ(all.size(), 6u + 6u * 4u + 3u);
    std::map<PuzzleColor, const engine::Mesh*> symbolOf;
    for (const Marked& m : all) {
        SCOPED_TRACE(m.host->name());
        const engine::Object* mark = ColorMarks::ShownMark(*m.host);
        ASSERT_NE(mark, nullptr);
        const auto* renderer = mark->getComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->mesh, ColorSymbols::mesh(static_cast<int>(m.color)));
        EXPECT_EQ(renderer->material, BoardPaint::SharedMaterial());
        EXPECT_FALSE(renderer->hasPropertyBlock());  // white: the symbol's own colours show
        // Upright as the board is seen, on the turned side doors too.
        const glm::quat r = mark->rotation();
        EXPECT_NEAR(std::abs(r.w), 1.0f, 1e-4f);
        // Above the host's surface, not inside it.
        EXPECT_GT(mark->position().y, m.host->position().y);
        auto [it, added] = symbolOf.try_emplace(m.color, renderer->mesh.get());
        EXPECT_EQ(it->second, renderer->mesh.get()) << "one symbol per colour";
    }
    EXPECT_EQ(symbolOf.size(), 3u);
}

TEST_F(ColorMarksTest, OffByDefaultAndHiddenOnPooledObjectsOnceTurnedOff) {
    EXPECT_FALSE(PlayerDataHandler::IsColorBlindAid());
    BuildThreeColours();
    for (const Marked& m : Everything())
        for (const engine::Object* child : m.host->children())
            EXPECT_NE(child->name(), ColorMarks::markName) << "no mark made while off";

    PlayerDataHandler::UpdateColorBlindAid(true);
    BuildThreeColours();
    PlayerDataHandler::UpdateColorBlindAid(false);
    BuildThreeColours();  // cups and doors come from the pools, marks and all
    for (const Marked& m : Everything())
        EXPECT_EQ(ColorMarks::ShownMark(*m.host), nullptr) << m.host->name();
}

TEST(ColorSymbolsTest, NineDistinctFlatSymbolsFacingUpAndNoneForNoColour) {
    std::set<const engine::Mesh*> meshes;
    std::set<std::string> names;
    for (int i = 0; i < ColorSymbols::count; ++i) {
        const engine::MeshPtr m = ColorSymbols::mesh(i);
        ASSERT_NE(m, nullptr) << i;
        EXPECT_FALSE(m->empty()) << i;
        meshes.insert(m.get());
        names.insert(ColorSymbols::name(i));
        // About one unit across, and flat: it lies on what it marks.
        EXPECT_LE(glm::max(glm::abs(m->boundsMin()), glm::abs(m->boundsMax())).x, 0.6f) << i;
        EXPECT_LT(m->boundsMax().y - m->boundsMin().y, 0.02f) << i;
        for (std::size_t t = 0; t + 2 < m->indices.size(); t += 3) {
            const glm::vec3 a = m->vertices[m->indices[t]].position,
                            b = m->vertices[m->indices[t + 1]].position,
                            c = m->vertices[m->indices[t + 2]].position;
            ASSERT_GE(glm::cross(b - a, c - a).y, 0.0f) << i << " triangle " << t / 3 << " faces down";
        }
    }
    EXPECT_EQ(meshes.size(), 9u);
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(ColorSymbols::mesh(-1), nullptr);
    EXPECT_EQ(ColorSymbols::mesh(ColorSymbols::count), nullptr);
}

}  // namespace
}  // namespace Quillory::testing
