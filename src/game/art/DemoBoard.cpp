/*
 * Sets up a complete display scene in one call and leaves behind a component that keeps it moving.
 * Fixed tables of doors and pieces drive the loops: floor tiles come first, then doors, then
 * blocks whose model and turn follow from their neighbours in the same piece, and finally
 * pictures, a countdown, tools and a sparkle emitter. Along the way the director is handed plain
 * pointers to the things it animates on its updates. The caller gets the camera and the lists of
 * blocks and doors.
 */
#include "game/art/DemoBoard.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/BackgroundGradient.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"
#include "game/art/ArtPalette.h"
#include "game/art/BoardModels.h"
#include "game/art/StateSprites.h"
#include "game/art/ToolModels.h"

namespace Quillory {

namespace {

constexpr int kWidth = 5;
constexpr int kHeight = 7;
constexpr float blockTopOffset = BoardModels::blockTop;

// The board is centred on the world origin with cells one unit apart, and grid y runs along world
// z. Cell (0, 0) lands at (-2, 0, -3) and cell (4, 6) at (2, 0, 3).
glm::vec3 cellCentre(int x, int y) {
    return {static_cast<float>(x) - (kWidth - 1) * 0.5f, 0.0f, static_cast<float>(y) - (kHeight - 1) * 0.5f};
}

struct DemoPiece {
    int color;
    std::vector<std::pair<int, int>> cells;
};

struct DemoDoor {
    int color;
    int x, y;
    int side;  // 0 top, 1 bottom, 2 left, 3 right
};

// Shape and turn of one cell of a piece, from its same-piece neighbours.
std::pair<BoardModels::Shape, float> shapeOf(const std::set<std::pair<int, int>>& cells, int x, int y) {
    const bool up = cells.count({x, y + 1}) > 0, down = cells.count({x, y - 1}) > 0;
    const bool left = cells.count({x - 1, y}) > 0, right = cells.count({x + 1, y}) > 0;
    const int n = up + down + left + right;
    using S = BoardModels::Shape;
    if (n == 0)
        return {S::Single, 0.0f};
    if (n >= 3)
        return {S::Cross, 0.0f};
    // An end cell turns clockwise from up until it faces its one neighbour. In the red L, cell (0,
    // 1) has only (0, 0) below it and gets 180; cell (1, 0) has it to the left and gets 270.
    if (n == 1)
        return {S::Cap, up ? 0.0f : right ? 90.0f : down ? 180.0f : 270.0f};
    // Two opposite neighbours make a straight run, which uses the cross model too. Past this test
    // the two neighbours must be at right angles.
    if ((up && down) || (left && right))
        return {S::Cross, 0.0f};
    // The unturned corner joins up and right, and every further 90 degrees moves both arms one
    // side clockwise.
    if (up && right)
        return {S::Corner, 0.0f};
    if (down && right)
        return {S::Corner, 90.0f};
    if (down && left)
        return {S::Corner, 180.0f};
    return {S::Corner, 270.0f};
}

// Sparkles over a random block every so often, and the doors' arrows lighting up in turn.
class DemoDirector final : public engine::Component {
  public:
    std::vector<engine::Object*> blocks;
    std::vector<std::array<engine::SpriteRenderer*, 3>> arrows;
    engine::ParticleEmitter* sparkle = nullptr;
    engine::SpriteRenderer* flame = nullptr;

  protected:
    void update(float dt) override {
        t_ += dt;
        next_ -= dt;
        // The first burst comes after half a second and later ones 1.2 s apart. While the emitter
        // or the blocks are missing the timer runs on below zero, so the first update that finds
        // both starts a burst.
        if (next_ <= 0.0f && sparkle && !blocks.empty()) {
            next_ = 1.2f;
            engine::Object* b = blocks[static_cast<std::size_t>(
                world().random().rangeExclusive(0, static_cast<int>(blocks.size())))];
            sparkle->object().setPosition(b->position() + glm::vec3(0, 0.4f, 0));
            sparkle->play();
        }
        if (flame) {
            const auto& frames = StateSprites::flames();
            // Twelve pictures a second, starting over after the last. The modulo needs at least
            // one frame.
            flame->sprite = frames[static_cast<std::size_t>(t_ * 12.0f) % frames.size()];
        }
        const float cycle = std::fmod(t_, 0.9f);
        for (auto& set : arrows)
            for (int i = 0; i < 3; ++i) {
                // Arrow i starts to light 0.225 s after the one before and takes 0.1 s to reach
                // full strength. At cycle 0.275 the first is at 1, the second at 0.5 and the third
                // at 0. All are lit from 0.55, go dark together past 0.775, and the round begins
                // again at 0.9.
                const float lit = std::clamp((cycle - 0.225f * static_cast<float>(i)) / 0.1f, 0.0f, 1.0f);
                set[static_cast<std::size_t>(i)]->color.w = cycle > 0.775f ? 0.0f : lit;
            }
    }

  private:
    float t_ = 0.0f;
    float next_ = 0.5f;
};

}  // namespace

DemoBoard::Built DemoBoard::build(engine::World& world) {
    using engine::Object;
    Built built;
    Object* camObj = world.createObject("Main Camera");
    camObj->setPosition({0.0f, 10.2f, -6.4f});
    camObj->setEulerAngles({57.0f, 0.0f, 0.0f});
    auto* cam = camObj->addComponent<engine::Camera>();
    built.camera = cam;
    cam->fieldOfView = 50.0f;
    auto* backdrop = world.createObject("Background")->addComponent<engine::BackgroundGradient>();
    backdrop->material->setColor("_TopColor", ArtPalette::backgroundTop());
    backdrop->material->setColor("_BottomColor", ArtPalette::backgroundBottom());
    Object* sun = world.createObject("Directional Light");
    sun->setEulerAngles({55.0f, -30.0f, 0.0f});
    sun->addComponent<engine::DirectionalLight>();

    const auto tileMat = engine::Material::create("Tile", engine::Shading::Lit, ArtPalette::tile());
    const auto tileAltMat =
        engine::Material::create("TileAlt", engine::Shading::Lit, ArtPalette::tileAlternate());
    const auto borderMat = engine::Material::create("Border", engine::Shading::Lit, ArtPalette::border());
    // The floor draws after the blocks and doors that stand on it, as on the play board.
    for (const auto& m : {tileMat, tileAltMat, borderMat})
        m->renderQueue = 1;
    // One material serves all doors, blocks and cups. Their colour comes from the property block
    // set on each renderer, not from the material.
    const auto boardMat = engine::Material::create("BoardColour", engine::Shading::Lit);
    engine::MaterialPropertyBlock block;  // shared by every coloured board object

    // Colour, x, y and side. A door has to name an outer cell and a side that faces off the board,
    // or it will not replace a border.
    const std::vector<DemoDoor> doors = {
        {0, 4, kHeight - 1, 0}, {1, 2, 0, 1}, {2, 0, 3, 2}, {3, kWidth - 1, 4, 3}};
    Object* board = world.createObject("Board");
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Object* tile = world.createObject("Tile", board);
            tile->setPosition(cellCentre(x, y));
            tile->addComponent<engine::MeshRenderer>(BoardModels::tile(), (x + y) % 2 ? tileAltMat : tileMat);
            // The order is clockwise from the top, so that an index times 90 degrees is the turn
            // of the border on that side.
            const bool absent[4] = {y == kHeight - 1, x == kWidth - 1, y == 0,
                                    x == 0};  // top right bottom left
            for (int side = 0; side < 4; ++side) {
                // DemoDoor numbers its sides in another order, so the clockwise index is
                // translated before comparing: right is 1 here and 3 there.
                const int doorSide = side == 0 ? 0 : side == 1 ? 3 : side == 2 ? 1 : 2;
                const bool door = std::any_of(doors.begin(), doors.end(), [&](const DemoDoor& d) {
                    return d.x == x && d.y == y && d.side == doorSide;
                });
                if (absent[side] && !door) {
                    Object* border = world.createObject("Border", tile);
                    border->setLocalEulerAngles({0.0f, 90.0f * static_cast<float>(side), 0.0f});
                    border->addComponent<engine::MeshRenderer>(BoardModels::tileBorder(), borderMat);
                }
                // A corner belongs where this side and the next one clockwise both face off the
                // board. The modulo pairs left with top: cell (0, 6) gets its corner at side 3,
                // turned by 270. A door on either side does not remove it.
                if (absent[side] && absent[(side + 1) % 4]) {
                    Object* corner = world.createObject("Corner", tile);
                    corner->setLocalEulerAngles({0.0f, 90.0f * static_cast<float>(side), 0.0f});
                    corner->addComponent<engine::MeshRenderer>(BoardModels::tileCorner(), borderMat);
                }
            }
        }

    // The director must exist before the loops below, which add their arrows and blocks to it as
    // they go.
    Object* directorObj = world.createObject("Demo");
    auto* director = directorObj->addComponent<DemoDirector>();
    for (const DemoDoor& d : doors) {
        Object* door = world.createObject("Door", board);
        door->setPosition(cellCentre(d.x, d.y));
        const float turn[4] = {0.0f, 180.0f, 270.0f, 90.0f};
        door->setEulerAngles({0.0f, turn[d.side], 0.0f});
        auto* r = door->addComponent<engine::MeshRenderer>(BoardModels::door(), boardMat);
        block.setColor("_Color", ArtPalette::puzzleColor(d.color));
        r->setPropertyBlock(block);
        // The point is given in the door's own space, so the door must be placed and turned before
        // it is converted. The door at cell (4, 6) stands unturned at (2, 0, 3), which gives
        // (2.32, 0.04, 3.3).
        built.doors.push_back({door, d.color, door->transformPoint({0.32f, 0.04f, 0.3f})});
        std::array<engine::SpriteRenderer*, 3> arrows{};
        for (int i = 0; i < 3; ++i) {
            Object* a = world.createObject("Arrow", door);
            a->setLocalPosition(BoardModels::arrowPositions()[static_cast<std::size_t>(i)]);
            a->setLocalEulerAngles({90.0f, 0.0f, 0.0f});
            auto* s = a->addComponent<engine::SpriteRenderer>();
            s->sprite = BoardModels::arrowSprite();
            s->size = {0.34f, 0.34f};
            // Alpha 0 keeps the arrow unseen until the director raises it; the director changes
            // nothing but the alpha.
            s->color = {1.0f, 1.0f, 1.0f, 0.0f};
            arrows[static_cast<std::size_t>(i)] = s;
        }
        director->arrows.push_back(arrows);
    }

    // Pieces must not share a cell. The order of cells counts as well, since the state pictures
    // below pick a block by its colour and its place in this list.
    const std::vector<DemoPiece> pieces = {
        {0, {{0, 0}, {0, 1}, {1, 0}}},          // red L: corner, caps
        {1, {{3, 5}, {4, 5}}},                  // blue pair: two caps
        {2, {{2, 2}, {1, 3}, {2, 3}, {3, 3}}},  // green T: cross in the middle
        {3, {{4, 1}}},                          // yellow single
        {4, {{0, 5}, {0, 6}, {1, 6}}},          // orange L
        {5, {{3, 0}, {4, 0}}},                  // purple pair
        {7, {{2, 5}, {2, 6}}},                  // cyan pair, upright
    };
    for (const DemoPiece& p : pieces) {
        Object* piece = world.createObject("Piece", board);
        const std::set<std::pair<int, int>> cells(p.cells.begin(), p.cells.end());
        block.setColor("_Color", ArtPalette::puzzleColor(p.color));
        for (auto [x, y] : p.cells) {
            auto [shape, turn] = shapeOf(cells, x, y);
            Object* b = world.createObject("Block", piece);
            b->setPosition(cellCentre(x, y) + glm::vec3(0.0f, 0.25f, 0.0f));
            b->setEulerAngles({0.0f, turn, 0.0f});
            b->addComponent<engine::MeshRenderer>(BoardModels::block(shape), boardMat)
                ->setPropertyBlock(block);
            for (const glm::vec3& anchor : BoardModels::cupAnchors()) {
                Object* cup = world.createObject("Cup", b);
                cup->setLocalPosition(anchor);
                // The cup sits at an anchor that turns with the block, but its own world rotation
                // is reset to none (glm takes w first), so cups face the same way on every block
                // shape.
                cup->setRotation(glm::quat(1, 0, 0, 0));
                cup->addComponent<engine::MeshRenderer>(BoardModels::cup(), boardMat)
                    ->setPropertyBlock(block);
            }
            director->blocks.push_back(b);
            // The top near the front edge, between the front cups: clear of pictures over the block.
            built.blocks.push_back({b, p.color, b->position() + glm::vec3(0.0f, blockTopOffset, -0.4f)});
        }
    }

    // The three block states: a padlock, a plate of ice and flames, each on one block.
    auto onBlock = [&](int color, int nth) -> Object* {
        // The count goes down only on blocks of the right colour, because && skips nth-- for the
        // others. onBlock(7, 1) passes over cell (2, 5) and returns the block at (2, 6). With too
        // few blocks the result is null and the picture is left out.
        for (const Shown& b : built.blocks)
            if (b.color == color && nth-- == 0)
                return b.object;
        return nullptr;
    };
    if (Object* b = onBlock(5, 0)) {
        Object* lock = world.createObject("Lock", b);
        lock->setLocalPosition({0.0f, 0.55f, 0.0f});
        auto* s = lock->addComponent<engine::SpriteRenderer>();
        s->sprite = StateSprites::lock();
        s->size = {0.62f, 0.62f};
        s->billboard = true;
    }
    if (Object* b = onBlock(7, 1)) {
        Object* ice = world.createObject("Ice", b);
        ice->setLocalPosition({0.0f, 0.31f, 0.0f});
        ice->setLocalEulerAngles({90.0f, 0.0f, 0.0f});
        auto* s = ice->addComponent<engine::SpriteRenderer>();
        s->sprite = StateSprites::ice();
        s->size = {0.96f, 0.96f};
    }
    if (Object* b = onBlock(1, 1)) {
        Object* fire = world.createObject("Flames", b);
        fire->setLocalPosition({0.0f, 0.5f, 0.0f});
        auto* s = fire->addComponent<engine::SpriteRenderer>();
        s->sprite = StateSprites::flames().front();
        s->size = {0.6f, 0.6f};
        s->billboard = true;
        director->flame = s;
    }

    // A countdown over the single yellow block, as a decaying block shows it.
    for (const Shown& b : built.blocks)
        if (b.color == 3) {
            Object* label = world.createObject("Countdown", b.object);
            label->setLocalPosition({0.0f, 0.75f, 0.0f});
            auto* text = label->addComponent<engine::WorldText>();
            text->text = "5";
            text->size = 0.7f;
            text->billboard = true;
            text->color = {0.25f, 0.2f, 0.35f, 1.0f};
        }

    // The five tools on a shelf in front of the board.
    const auto toolMat = engine::Material::create("Tool", engine::Shading::Lit);
    const std::pair<engine::MeshPtr, glm::vec3> tools[] = {
        {ToolModels::sawBody(), {0, 60, 0}}, {ToolModels::hammer(), {-30, 0, -35}},
        {ToolModels::key(), {-30, 0, 20}},   {ToolModels::cooler(), {-20, 0, 0}},
        {ToolModels::magnet(), {-30, 0, 0}},
    };
    for (int i = 0; i < 5; ++i) {
        Object* tool = world.createObject("Tool", board);
        tool->setPosition({-2.1f + 1.05f * static_cast<float>(i), 0.35f, -4.25f});
        tool->setEulerAngles(tools[i].second);
        tool->setLocalScale(glm::vec3(0.7f));
        tool->addComponent<engine::MeshRenderer>(tools[i].first, toolMat);
        if (i == 0) {
            // The blade has no offset of its own and so shares the body's place, turn and scale.
            // This relies on the saw being first in the list.
            Object* blade = world.createObject("Blade", tool);
            blade->addComponent<engine::MeshRenderer>(ToolModels::sawBlade(), toolMat);
        }
    }

    Object* fx = world.createObject("Sparkle");
    director->sparkle = fx->addComponent<engine::ParticleEmitter>();
    auto& s = director->sparkle->settings;
    s.burstCount = 28;
    s.lifetime = 0.7f;
    s.sizeStart = 0.22f;
    s.spreadDegrees = 70.0f;
    s.randomHue = true;
    s.palette = {ArtPalette::puzzleColor(3), {1, 1, 1, 1}, ArtPalette::puzzleColor(6)};
    return built;
}

}  // namespace Quillory
