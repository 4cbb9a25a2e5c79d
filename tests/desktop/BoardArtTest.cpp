// The game's models on screen: the showcase board rendered for real, its pieces and doors showing
// their colours where they stand.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "DesktopFixture.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/gles/GlesRenderDevice.h"
#include "game/art/ArtPalette.h"
#include "game/art/BoardModels.h"
#include "game/art/DemoBoard.h"
#include "game/board/BlockController.h"
#include "game/board/DoorController.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/play/LevelPreview.h"

namespace engine::testing {
namespace {

using Quillory::ArtPalette;
using Quillory::DemoBoard;

// The puzzle colour whose hue is nearest to a pixel's (brightness set aside by scaling to the
// brightest channel), or -1 for a grey-white pixel.
int nearestPuzzleColor(glm::vec3 rgb) {
    const float top = std::max({rgb.x, rgb.y, rgb.z, 1e-3f});
    const glm::vec3 p = rgb / top;
    if (std::min({p.x, p.y, p.z}) > 0.8f)
        return -1;
    int best = -1;
    float bestDist = 1e9f;
    for (int i = 0; i < ArtPalette::colorCount; ++i) {
        const glm::vec3 c = glm::vec3(ArtPalette::puzzleColor(i));
        const glm::vec3 q = c / std::max({c.x, c.y, c.z});
        const float d = glm::distance(p, q);
        if (d < bestDist)
            bestDist = d, best = i;
    }
    return best;
}

class BoardArtTest : public DesktopFixture {
  protected:
    // The pixel colour at a world point, seen by the camera, in the frame just drawn.
    glm::vec3 colourAt(const Camera& camera, const Image& img, const glm::vec3& worldPoint) {
        const glm::vec3 s = camera.worldToScreenPoint(worldPoint);
        const int x = static_cast<int>(s.x), y = img.height - 1 - static_cast<int>(s.y);
        EXPECT_TRUE(x >= 0 && x < img.width && y >= 0 && y < img.height) << "on screen";
        if (x < 0 || x >= img.width || y < 0 || y >= img.height)
            return glm::vec3(0.0f);
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                               static_cast<std::size_t>(x)) *
                              4;
        return glm::vec3(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]) / 255.0f;
    }
};

TEST_F(BoardArtTest, ALevelsBoardShowsItsPiecesAndDoorsInTheirColours) {
    const auto preview = Quillory::LevelPreview::build(world, 2);
    ASSERT_NE(preview.camera, nullptr) << "the packaged level 2";
    for (int i = 0; i < 3; ++i)
        frame();
    const Image img = app->capture();
    ASSERT_FALSE(preview.grid->activePieces.empty());
    // A door on the near side of the board stands its sign before the front edge of the block on
    // its cell.
    auto signBefore = [&](const Quillory::BlockController& block) {
        for (const Quillory::DoorController* door : preview.grid->activeDoors)
            if (door->GridPosition() == block.GridPos() &&
                door->object().transformPoint({0.0f, 0.0f, 1.0f}).z < door->object().position().z)
                return true;
        return false;
    };
    // Each block's top near its front edge, clear of the state pictures over the block; beside its
    // cups where a door's sign stands before that edge.
    int besideCups = 0;
    for (Quillory::PieceController* piece : preview.grid->activePieces)
        for (Quillory::BlockController* block : piece->BlockViews()) {
            const bool behindSign = signBefore(*block);
            besideCups += behindSign ? 1 : 0;
            const glm::vec3 onTop = behindSign ? glm::vec3(0.42f, Quillory::BoardModels::blockTop, 0.0f)
                                               : glm::vec3(0.0f, Quillory::BoardModels::blockTop, -0.42f);
            EXPECT_EQ(nearestPuzzleColor(colourAt(*preview.camera, img, block->object().position() + onTop)),
                      static_cast<int>(piece->BlockData().color));
        }
    EXPECT_EQ(besideCups, 1) << "level 2's red piece stands on the near blue door";
    // Every door's sign shows the door's colour beside its arrows, a piece standing on its cell or not;
    // an empty door's mat as well.
    ASSERT_FALSE(preview.grid->activeDoors.empty());
    for (Quillory::DoorController* door : preview.grid->activeDoors) {
        const float sign =
            (Quillory::BoardModels::doorSignInner + Quillory::BoardModels::doorSignOuter) / 2.0f;
        EXPECT_EQ(nearestPuzzleColor(colourAt(
                      *preview.camera, img,
                      door->object().transformPoint({0.34f, Quillory::BoardModels::doorSignTop, sign}))),
                  static_cast<int>(door->DoorColor()))
            << "the sign of the door at (" << door->GridPosition().x << ", " << door->GridPosition().y << ")";
        if (preview.grid->GetCellAt(door->GridPosition())->IsOccupied())
            continue;  // a piece standing on the door's cell hides its mat
        EXPECT_EQ(nearestPuzzleColor(
                      colourAt(*preview.camera, img, door->object().transformPoint({0.32f, 0.04f, 0.3f}))),
                  static_cast<int>(door->DoorColor()));
    }
    // A floor tile between them is neither blank background nor a piece colour.
    const glm::vec3 floor = colourAt(*preview.camera, img, preview.grid->GridToWorldPosition(0, 1));
    EXPECT_EQ(nearestPuzzleColor(floor), -1);
    EXPECT_GT(std::min({floor.x, floor.y, floor.z}), 0.6f) << "a light floor";
}

TEST_F(BoardArtTest, AMissingLevelBuildsNothing) {
    EXPECT_EQ(Quillory::LevelPreview::build(world, 987654).camera, nullptr);
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(BoardArtTest, PiecesAndDoorsShowTheirColoursWhereTheyStand) {
    const DemoBoard::Built board = DemoBoard::build(world);
    for (int i = 0; i < 5; ++i)
        frame();
    const Image img = app->capture();
    ASSERT_GT(img.width, 0);

    auto colourAt = [&](const glm::vec3& worldPoint) {
        const glm::vec3 s = board.camera->worldToScreenPoint(worldPoint);
        const int x = static_cast<int>(s.x), y = img.height - 1 - static_cast<int>(s.y);
        EXPECT_TRUE(x >= 0 && x < img.width && y >= 0 && y < img.height) << "on screen";
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                               static_cast<std::size_t>(x)) *
                              4;
        return glm::vec3(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]) / 255.0f;
    };
    ASSERT_FALSE(board.blocks.empty());
    for (const DemoBoard::Shown& b : board.blocks) {
        if (b.covered)
            continue;
        EXPECT_EQ(nearestPuzzleColor(colourAt(b.visiblePoint)), b.color) << "block of colour " << b.color;
    }
    ASSERT_EQ(board.doors.size(), 4u);
    for (const DemoBoard::Shown& d : board.doors)
        EXPECT_EQ(nearestPuzzleColor(colourAt(d.visiblePoint)), d.color) << "door of colour " << d.color;

    // The board does not cost a draw call per block: one per model and material, plus the rest,
    // when it is drawn whole (as while the camera moves; a still one is copied from a kept layer).
    app->renderer().setKeptScene(false);
    frame();
    const RenderFrame& drawn = app->renderer().lastFrame();
    EXPECT_EQ(app->renderer().stats().drawCalls, drawn.drawCalls())
        << "the GL backend submits the batched frame";
    EXPECT_LT(static_cast<std::size_t>(drawn.drawCalls()) * 4, drawn.meshInstanceCount());
}

}  // namespace
}  // namespace engine::testing
