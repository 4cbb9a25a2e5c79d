// The game's models: the measures the board, pieces, doors and map rely on.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/art/BoardModels.h"
#include "game/art/ColorSymbols.h"
#include "game/art/MapModels.h"
#include "game/art/ToolModels.h"
#include "game/authoring/CameraFraming.h"

namespace Quillory {
namespace {

using Shape = BoardModels::Shape;

// Whether the mesh reaches the exact corner (x, z) of its footprint at some height: a square corner.
bool hasSquareCorner(const engine::Mesh& m, float x, float z) {
    // Only x and z are compared, each to within 1e-4, so a vertex at any height counts. A rounded
    // corner cuts the point off, so no vertex lands on it.
    for (const engine::Vertex& v : m.vertices)
        if (std::abs(v.position.x - x) < 1e-4f && std::abs(v.position.z - z) < 1e-4f)
            return true;
    // A mesh without vertices ends here too and would pass for one with four rounded corners, so
    // the caller asserts that the mesh is not empty first.
    return false;
}

TEST(BoardModels, BlockShapesShareTheCellAndRoundOnlyTheirFreeCorners) {
    struct Case {
        Shape shape;
        const char* name;
        // A corner is square when at least one of the two sides meeting there is joined. The cap
        // joins only +z, so its two +z corners are square; the corner shape joins +z and +x, so
        // only (-x,-z) is round.
        bool square[4];  // corners (+x,+z), (-x,+z), (-x,-z), (+x,-z)
    };
    // At rotation 0 a cap opens towards +z and a corner joins +z and +x.
    const Case cases[] = {
        {Shape::Single, "single", {false, false, false, false}},
        {Shape::Cap, "cap", {true, true, false, false}},
        {Shape::Corner, "corner", {true, true, false, true}},
        {Shape::Cross, "cross", {true, true, true, true}},
    };
    // The y of each vec2 holds a z. The order must match that of Case::square, since one index
    // reads both.
    const glm::vec2 corners[4] = {{0.49f, 0.49f}, {-0.49f, 0.49f}, {-0.49f, -0.49f}, {0.49f, -0.49f}};
    for (const Case& c : cases) {
        const engine::MeshPtr m = BoardModels::block(c.shape);
        ASSERT_FALSE(m->empty()) << c.name;
        // This compares the pointers, not the geometry: a second call has to hand back the same
        // mesh object.
        EXPECT_EQ(BoardModels::block(c.shape), m) << "one shared mesh per shape";
        EXPECT_NEAR(m->boundsMax().x, 0.49f, 1e-4f) << c.name << " reaches its cell's edges, less a seam";
        EXPECT_NEAR(m->boundsMin().z, -0.49f, 1e-4f) << c.name;
        EXPECT_NEAR(m->boundsMax().y, BoardModels::blockTop, 1e-4f) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(hasSquareCorner(*m, corners[i].x, corners[i].y), c.square[i])
                << c.name << " corner " << i;
    }
}

TEST(BoardModels, FourCupAnchorsSitApartOnTheBlockTop) {
    const auto& anchors = BoardModels::cupAnchors();
    const engine::MeshPtr cup = BoardModels::cup();
    // The cup's reach along +x or +z serves as its radius, which takes the cup to be centred on
    // its own origin.
    const float cupRadius = std::max(cup->boundsMax().x, cup->boundsMax().z);
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        EXPECT_FLOAT_EQ(anchors[i].y, BoardModels::blockTop);
        // The anchor's offset plus the radius must stay inside the block's half width. With a
        // radius of 0.2, an anchor could sit at most 0.29 from the middle on either axis.
        EXPECT_LE(std::abs(anchors[i].x) + cupRadius, 0.49f) << "cup " << i << " stays on the block";
        EXPECT_LE(std::abs(anchors[i].z) + cupRadius, 0.49f) << "cup " << i;
        // Starting j below i visits each pair once and never measures a cup against itself, where
        // the distance of 0 would fail. Two radii apart means cups may touch but not overlap.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GE(glm::distance(anchors[i], anchors[j]), 2.0f * cupRadius)
                << "cups " << i << " and " << j;
    }
    EXPECT_NEAR(cup->boundsMin().y, 0.0f, 1e-4f) << "a cup stands on its anchor";
}

TEST(BoardModels, FloorTileBordersCornersAndDoorMeetAtTheCellEdge) {
    EXPECT_NEAR(BoardModels::tile()->boundsMax().y, 0.0f, 1e-4f) << "the floor is y = 0";
    const engine::MeshPtr border = BoardModels::tileBorder(), corner = BoardModels::tileCorner();
    EXPECT_GE(border->boundsMin().z, 0.49f) << "the border lies outside the +z edge";
    EXPECT_NEAR(border->boundsMax().x - border->boundsMin().x, 1.0f, 1e-4f) << "borders join along a side";
    // The corner's x is held against the border's z because a border turned a quarter to run along
    // the +x side has its z range as its x range.
    EXPECT_NEAR(corner->boundsMin().x, border->boundsMin().z, 1e-4f)
        << "the corner fills the gap of two borders";
    EXPECT_NEAR(corner->boundsMax().z, border->boundsMax().z, 1e-4f);

    const engine::MeshPtr door = BoardModels::door();
    EXPECT_LE(door->boundsMin().z, 0.0f) << "the door reaches from the cell centre";
    EXPECT_GE(door->boundsMax().z, 0.5f) << "to the outer edge";
    for (const glm::vec3& a : BoardModels::arrowPositions())
        EXPECT_GT(a.y, door->boundsMin().y);
    EXPECT_LT(BoardModels::arrowPositions()[0].z, BoardModels::arrowPositions()[2].z)
        << "bottom to top, outwards";

    const auto arrow = BoardModels::arrowSprite();
    // Four bytes per pixel. This is asserted, not just expected, because alpha() below indexes the
    // buffer without a range check.
    ASSERT_EQ(arrow->rgba.size(), static_cast<std::size_t>(arrow->width * arrow->height * 4));
    auto alpha = [&](int x, int y) {
        // Rows are stored one after another and alpha is the fourth byte of a pixel: at a width of
        // 64, pixel (2, 1) has its alpha at (64 + 2) * 4 + 3 = 267.
        return arrow->rgba[static_cast<std::size_t>((y * arrow->width + x) * 4 + 3)];
    };
    EXPECT_EQ(alpha(0, 0), 0) << "transparent around the arrow";
    EXPECT_GT(alpha(arrow->width / 2, arrow->height / 2 - arrow->height / 8), 200)
        << "the tip points up the picture";
}

// A door reads behind the piece beside it: its posts rise above a resting block (centred 0.25 above
// the floor) with its cups, and stay outside the width a block's cups take, which leave between them;
// the sign board across the posts, with the arrows on it, rides above the piece, so nothing standing
// on the board hides it. The whole frame stays within what the play camera's rows frame.
TEST(BoardModels, TheDoorFrameRisesAboveABlockWithItsCupsAndLetsTheCupsThrough) {
    const engine::MeshPtr door = BoardModels::door(), cup = BoardModels::cup();
    // Sums the heights from the floor up: the block's centre, the anchor above that centre, then
    // the cup standing on the anchor. Any anchor would do, as they all lie at blockTop.
    const float pieceTop = 0.25f + BoardModels::cupAnchors()[0].y + cup->boundsMax().y;
    EXPECT_GT(door->boundsMax().y, pieceTop + 0.1f);
    // The top less the thickness is the sign's underside, the part that has to clear the cups.
    EXPECT_GT(BoardModels::doorSignTop - BoardModels::doorSignThickness, pieceTop + 0.05f);
    for (const glm::vec3& a : BoardModels::arrowPositions())
        EXPECT_GE(a.y, BoardModels::doorSignTop);
    EXPECT_LE(door->boundsMax().y, CameraFraming::kEdgeTop + 1e-4f);
    EXPECT_LE(door->boundsMax().z, CameraFraming::kEdgeReach + 1e-4f);
    EXPECT_LE(door->boundsMax().x, CameraFraming::kEdgeReach + 1e-4f);
    float widest = 0.0f;
    // Half the width the cups sweep around x = 0; the absolute value lets anchors on the left
    // count like those on the right.
    for (const glm::vec3& a : BoardModels::cupAnchors())
        widest = std::max(widest, std::abs(a.x) + cup->boundsMax().x);
    for (const engine::Vertex& v : door->vertices) {
        // Only vertices are tested, so the sign board spanning the gap passes as long as its own
        // vertices lie out beyond the cups.
        if (v.position.y > 0.1f) {  // above the mat and the step: the frame
            EXPECT_GT(std::abs(v.position.x), widest) << "the cups pass between the posts";
        }
    }
}

TEST(BoardModels, EveryDoorPathLeadsOutAndAway) {
    for (const auto& path : BoardModels::doorPaths()) {
        // Stops the test here, since front() and back() below are undefined on an empty path.
        ASSERT_FALSE(path.empty()) << "an empty path would keep a cup from finishing";
        EXPECT_GT(path.front().z, 0.5f) << "the first point is past the door";
        EXPECT_GT(glm::length(path.back()), 3.0f) << "the last point is well away from the board";
    }
}

TEST(ArtModels, ToolsAndMapPiecesAreSolidAndSized) {
    struct Case {
        const char* name;
        engine::MeshPtr mesh;
        float minSize, maxSize;  // largest extent, world units
    };
    const Case cases[] = {
        {"saw body", ToolModels::sawBody(), 0.8f, 2.0f}, {"saw blade", ToolModels::sawBlade(), 0.8f, 1.2f},
        {"hammer", ToolModels::hammer(), 0.8f, 1.6f},    {"key", ToolModels::key(), 0.8f, 1.6f},
        {"cooler", ToolModels::cooler(), 0.6f, 1.4f},    {"magnet", ToolModels::magnet(), 0.6f, 1.4f},
        {"map dot", MapModels::dot(), 0.8f, 1.2f},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.mesh->empty()) << c.name;
        const glm::vec3 size = c.mesh->boundsMax() - c.mesh->boundsMin();
        // The longest side is measured whichever axis the model lies along: 0.3 x 0.2 x 1.1 counts
        // as 1.1, within the hammer's 0.8 to 1.6.
        const float largest = std::max({size.x, size.y, size.z});
        EXPECT_GE(largest, c.minSize) << c.name;
        EXPECT_LE(largest, c.maxSize) << c.name;
        for (const engine::Vertex& v : c.mesh->vertices)
            ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f) << c.name;
    }
    for (int v = 0; v < MapModels::variantCount; ++v) {
        const engine::MeshPtr piece = MapModels::mapPiece(v);
        EXPECT_NEAR(piece->boundsMax().z - piece->boundsMin().z, MapModels::pieceLength, 1e-3f)
            << "variant " << v;
        // For the last variant, v + 1 wraps round to variant 0, so this needs at least two
        // variants.
        EXPECT_NE(MapModels::mapPiece(v), MapModels::mapPiece(v + 1)) << "variants differ";
    }
    // Pointers again: the wrapped index must give the same mesh object, not a fresh copy.
    EXPECT_EQ(MapModels::mapPiece(MapModels::variantCount), MapModels::mapPiece(0)) << "variants cycle";
}

// Opaque solids are drawn with their back faces skipped: every model of the board, the tools and
// the map winds each triangle counter-clockwise seen from where its normals point.
TEST(ArtModels, EveryModelFacesWhereItsNormalsPoint) {
    std::vector<std::pair<std::string, engine::MeshPtr>> models = {
        {"cup", BoardModels::cup()},
        {"tile", BoardModels::tile()},
        {"tile border", BoardModels::tileBorder()},
        {"tile corner", BoardModels::tileCorner()},
        {"door", BoardModels::door()},
        {"saw body", ToolModels::sawBody()},
        {"saw blade", ToolModels::sawBlade()},
        {"hammer", ToolModels::hammer()},
        {"key", ToolModels::key()},
        {"cooler", ToolModels::cooler()},
        {"magnet", ToolModels::magnet()},
        {"map dot", MapModels::dot()},
    };
    for (Shape shape : {Shape::Cross, Shape::Corner, Shape::Cap, Shape::Single})
        models.emplace_back("block " + std::to_string(static_cast<int>(shape)), BoardModels::block(shape));
    for (int joins = 0; joins < 16; ++joins)
        models.emplace_back("joined block " + std::to_string(joins), BoardModels::joinedBlock(joins));
    for (int symbol = 0; symbol < ColorSymbols::count; ++symbol)
        models.emplace_back(std::string("colour symbol ") + ColorSymbols::name(symbol),
                            ColorSymbols::mesh(symbol));
    for (int v = 0; v < MapModels::variantCount; ++v)
        models.emplace_back("map piece " + std::to_string(v), MapModels::mapPiece(v));
    for (const auto& [name, mesh] : models) {
        ASSERT_FALSE(mesh->empty()) << name;
        int wrong = 0;
        // Three indices make one triangle, so the index count has to be a multiple of three.
        for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
            const engine::Vertex& a = mesh->vertices[mesh->indices[t]];
            const engine::Vertex& b = mesh->vertices[mesh->indices[t + 1]];
            const engine::Vertex& c = mesh->vertices[mesh->indices[t + 2]];
            // The cross product points towards a viewer who sees a, b, c counter-clockwise:
            // (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). Swapping b and c gives (0,0,-1), which
            // fails against normals along +z.
            const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
            // The length of n is twice the triangle's area; slivers near zero are skipped because
            // their direction is mostly rounding. Summing the three normals judges a smoothly
            // shaded triangle by its average, and one at a right angle to it counts as wrong.
            if (glm::length(n) > 1e-7f && glm::dot(n, a.normal + b.normal + c.normal) <= 0.0f)
                ++wrong;
        }
        // Counting first gives one failure per model with its number of bad triangles, not one per
        // triangle.
        EXPECT_EQ(wrong, 0) << name << " has triangles facing away from their normals";
    }
}

}  // namespace
}  // namespace Quillory
