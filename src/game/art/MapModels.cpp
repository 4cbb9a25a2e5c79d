#include "game/art/MapModels.h"

#include <array>
#include <cmath>

#include "engine/render/MeshBuilder.h"

namespace Quillory {

using engine::Mesh;
using engine::MeshBuilder;
using engine::MeshPtr;
using engine::Outline;

namespace {

MeshPtr makePiece(int variant) {
    Mesh m;
    MeshBuilder b(m);
    // The map is seen from above: nothing of a piece shows from below.
    b.openBottoms(true);
    const float half = MapModels::pieceLength * 0.5f;
    // Earth below, grass on top; the ends are square and the grass unbevelled, so that pieces join
    // into one strip whose flat tops meet with no groove between them.
    b.color({0.62f, 0.45f, 0.32f, 1.0f})
        .extrude(Outline::roundedRect(3.9f, half, {0, 0, 0, 0}), -0.9f, -0.2f, 0.0f);
    b.color({0.50f, 0.80f, 0.42f, 1.0f})
        .extrude(Outline::roundedRect(4.0f, half, {0, 0, 0, 0}), -0.2f, 0.0f, 0.0f,
                 {0.56f, 0.86f, 0.46f, 1.0f});
    // Trees and rocks along both edges, placed by a small deterministic sequence per variant.
    std::uint32_t seed = 0x9e3779b9u * static_cast<std::uint32_t>(variant + 1);
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 7; ++i) {
        const float side = i % 2 ? 1.0f : -1.0f;
        const float x = side * (2.7f + next() * 0.9f);
        const float z =
            -half + 0.8f + (MapModels::pieceLength - 1.6f) * (static_cast<float>(i) + next() * 0.6f) / 7.0f;
        if (next() < 0.7f) {
            const float h = 0.7f + next() * 0.5f;
            b.color({0.55f, 0.38f, 0.24f, 1.0f}).cylinder({x, 0, z}, 0.09f, 0.07f, 0.35f, 8, false, false);
            b.color({0.28f, 0.62f, 0.34f, 1.0f}).cylinder({x, 0.3f, z}, 0.42f, 0.0f, h, 10, false);
            b.color({0.34f, 0.70f, 0.38f, 1.0f})
                .cylinder({x, 0.3f + h * 0.45f, z}, 0.32f, 0.0f, h * 0.7f, 10, false);
        } else {
            const float r = 0.2f + next() * 0.15f;
            b.color({0.70f, 0.72f, 0.76f, 1.0f}).sphere({x, 0.05f, z}, {r * 1.3f, r, r}, 5, 8);
        }
    }
    static const char* names[MapModels::variantCount] = {"MapPieceA", "MapPieceB", "MapPieceC"};
    auto out = std::make_shared<Mesh>(std::move(m));
    out->name = names[variant];
    return out;
}

MeshPtr makeDot() {
    Mesh m;
    MeshBuilder b(m);
    b.color({0.7f, 0.7f, 0.72f, 1.0f}).cylinder({0, 0, 0}, 0.5f, 0.48f, 0.12f, 28);
    b.color({1.0f, 1.0f, 1.0f, 1.0f}).extrude(Outline::circle(0.42f, 28), 0.1f, 0.22f, 0.05f);
    auto out = std::make_shared<Mesh>(std::move(m));
    out->name = "MapDot";
    return out;
}

}  // namespace

MeshPtr MapModels::mapPiece(int variant) {
    static const std::array<MeshPtr, variantCount> pieces = {makePiece(0), makePiece(1), makePiece(2)};
    const int v = ((variant % variantCount) + variantCount) % variantCount;
    return pieces[static_cast<std::size_t>(v)];
}

MeshPtr MapModels::dot() {
    static const MeshPtr mesh = makeDot();
    return mesh;
}

}  // namespace Quillory
