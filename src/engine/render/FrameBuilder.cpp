/*
 * Turns a world into one RenderFrame per call. The camera comes first because its axes and
 * matrices drive culling, billboards and depth sorting; without one, the mesh and quad passes are
 * skipped and light, gradient and overlay are still filled in. Meshes are culled, then go into
 * shared opaque batches or a sorted transparent list. Sprites, texts, lines and particles each
 * become a PendingQuads entry; these are sorted together, and neighbours that share kind, texture
 * and blend are merged. The order of sorting before merging matters, since a merged batch can no
 * longer be reordered.
 */
#include "engine/render/FrameBuilder.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/BackgroundGradient.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"
#include "engine/ui/Font.h"

namespace engine {

namespace {

// The camera's axes in world space. depthOf is the signed distance along forward, not the
// straight-line distance: for an eye at z = -10 looking along +z, the point (5, 0, 2) has depth
// 12. Points behind the eye come out negative.
struct ViewBasis {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float depthOf(const glm::vec3& p) const { return glm::dot(p - position, forward); }
};

// Quads waiting to be sorted; merged into batches once ordered.
struct PendingQuads {
    // Compared before depth. Lines and particles leave it at 0, so a sprite or text with a
    // negative order is drawn before them and one with a positive order after.
    int sortingOrder = 0;
    // Taken at one point for the whole entry, so an object's quads move together in the sort and
    // keep their own order inside the batch.
    float depth = 0.0f;
    QuadBatch batch;
};

// Corners must come as bottom left, bottom right, top right, top left to match the uv table, where
// v = 1 is the bottom edge. flipX mirrors only the texture (u = 0 becomes 1); the corners and
// their winding stay as they are.
void pushQuad(QuadBatch& b, const glm::vec3 (&corners)[4], const glm::vec4& color, bool flipX = false) {
    static const glm::vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        glm::vec2 t = uv[i];
        if (flipX)
            t.x = 1.0f - t.x;
        b.vertices.push_back({corners[i], t, color});
    }
}

void addSprite(const SpriteRenderer& s, const ViewBasis& eye, std::vector<PendingQuads>& out) {
    const Object& o = s.object();
    // The pivot is a fraction of the size and lands on the object's origin: with size 2, a pivot
    // of 0.5 spans -1 to 1 and a pivot of 0 spans 0 to 2.
    const float x0 = -s.pivot.x * s.size.x, x1 = (1.0f - s.pivot.x) * s.size.x;
    const float y0 = -s.pivot.y * s.size.y, y1 = (1.0f - s.pivot.y) * s.size.y;
    glm::vec3 corners[4];
    // A billboard is spanned by the camera's right and up, so the object's rotation has no effect
    // on it; position and scale still apply. Otherwise the full object matrix places the quad.
    if (s.billboard) {
        const glm::vec3 p = o.position();
        const glm::vec3 scale = o.lossyScale();
        const glm::vec3 r = eye.right * scale.x, u = eye.up * scale.y;
        corners[0] = p + r * x0 + u * y0;
        corners[1] = p + r * x1 + u * y0;
        corners[2] = p + r * x1 + u * y1;
        corners[3] = p + r * x0 + u * y1;
    } else {
        const glm::mat4 m = o.localToWorld();
        const glm::vec2 local[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (int i = 0; i < 4; ++i)
            corners[i] = glm::vec3(m * glm::vec4(local[i], 0.0f, 1.0f));
    }
    PendingQuads q;
    q.sortingOrder = s.sortingOrder;
    // Depth is that of the object's position, where the pivot sits, and not of the middle of the
    // quad.
    q.depth = eye.depthOf(o.position());
    q.batch.kind = QuadKind::Sprite;
    q.batch.texture = s.sprite;
    q.batch.blend = s.blend;
    pushQuad(q.batch, corners, s.color, s.flipX);
    out.push_back(std::move(q));
}

// Builds one quad per segment, all in a single entry, each turned towards the eye on its own.
void addLine(const LineRenderer& l, const ViewBasis& eye, std::vector<PendingQuads>& out) {
    if (l.points.size() < 2)
        return;
    std::vector<glm::vec3> pts;
    pts.reserve(l.points.size() + 1);
    const glm::mat4 m = l.object().localToWorld();
    for (const glm::vec3& p : l.points)
        pts.push_back(l.useWorldSpace ? p : glm::vec3(m * glm::vec4(p, 1.0f)));
    // Repeating the first point closes the outline: three points then give three segments instead
    // of two. The extra slot reserved above is for this point.
    if (l.loop)
        pts.push_back(pts.front());
    PendingQuads q;
    q.batch.kind = QuadKind::Line;
    q.batch.blend = l.blend;
    glm::vec3 centre(0.0f);
    const float half = l.width * 0.5f;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const glm::vec3 a = pts[i], b = pts[i + 1];
        const glm::vec3 along = b - a;
        // Repeated points have no direction, and normalizing a zero vector would put NaN into the
        // corners. The limit is on the squared length, so it equals a length of 1e-6.
        if (glm::dot(along, along) < 1e-12f)
            continue;
        // Perpendicular both to the segment and to the line from its midpoint to the eye, which
        // makes the ribbon face the camera.
        glm::vec3 side = glm::cross(along, eye.position - (a + b) * 0.5f);
        // When the eye looks straight along the segment the two vectors are parallel and their
        // cross product vanishes, so the camera's up stands in for the view line.
        if (glm::dot(side, side) < 1e-12f)
            side = glm::cross(along, eye.up);
        side = glm::normalize(side) * half;
        // Extend each segment by half the width so joints overlap instead of leaving notches.
        const glm::vec3 ext = glm::normalize(along) * half;
        const glm::vec3 corners[4] = {a - ext - side, b + ext - side, b + ext + side, a - ext + side};
        pushQuad(q.batch, corners, l.color);
        // Only the start of each kept segment is summed, matching the division by quad count
        // below: points at depths 2, 4 and 9 give (2 + 4) / 2 = 3.
        centre += a;
    }
    if (q.batch.vertices.empty())
        return;
    q.depth = eye.depthOf(centre / static_cast<float>(q.batch.quadCount()));
    out.push_back(std::move(q));
}

// Particle positions are used as world positions, with no object matrix applied. All particles of
// an emitter share one entry and are not sorted among themselves.
void addParticles(const ParticleEmitter& e, const ViewBasis& eye, std::vector<PendingQuads>& out) {
    if (e.particles().empty())
        return;
    PendingQuads q;
    q.batch.kind = QuadKind::Particle;
    q.sortingOrder = 0;
    glm::vec3 centre(0.0f);
    for (const ParticleEmitter::Particle& p : e.particles()) {
        const float h = p.size * 0.5f;
        // Skipped particles also stay out of the average position, so invisible ones cannot shift
        // the emitter's depth.
        if (h <= 0.0f || p.color.w <= 0.0f)
            continue;
        const glm::vec3 r = eye.right * h, u = eye.up * h;
        const glm::vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                      p.position - r + u};
        pushQuad(q.batch, corners, p.color);
        centre += p.position;
    }
    if (q.batch.vertices.empty())
        return;
    q.depth = eye.depthOf(centre / static_cast<float>(q.batch.quadCount()));
    out.push_back(std::move(q));
}

// Latin-1 is what the font holds; other code points come out as the font's placeholder.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits tell how many continuation bytes follow. A continuation byte
        // in lead position matches none of the patterns and gives -1.
        const int extra = c < 0x80           ? 0
                          : (c >> 5) == 0x6  ? 1
                          : (c >> 4) == 0xe  ? 2
                          : (c >> 3) == 0x1e ? 3
                                             : -1;
        // For a multi-byte character the last byte, i + extra, must lie inside the string. For a
        // plain ASCII byte the bound is raised by one, so the test never rejects it.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1u : 0u)) {
            // A stray or cut-off byte sequence.
            out.push_back(U'?');
            // Only one byte is skipped, so decoding picks up again at the next valid lead byte.
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits, and each further byte adds six: C3 A9 gives
        // 3, then (3 << 6) | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : (c & (0x3f >> extra));
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3f);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Lays the text out on a single line centred on the object, with one quad per visible glyph. The
// first pass over the characters measures the width; the second places them from minus half of it.
void addText(const WorldText& t, const ViewBasis& eye, std::vector<PendingQuads>& out) {
    if (t.text.empty() || t.size <= 0.0f)
        return;
    const ui::Font& font = ui::Font::builtin();
    if (!font.loaded())
        return;
    const ui::Font::Atlas& atlas = font.atlasFor(ui::Font::kBakeSize, t.bold);
    if (!atlas.image || atlas.bakeSize <= 0.0f)
        return;
    const std::u32string cps = decodeUtf8(t.text);
    // Glyph metrics are in pixels of the baked atlas; this factor brings them to the text's own
    // size.
    const float scale = t.size / atlas.bakeSize;
    float width = 0.0f;
    for (char32_t cp : cps)
        width += atlas.glyph(cp).advance * scale;
    // The line box (ascent over descent) centred on the object.
    const float baseline = (font.descent() - font.ascent()) * 0.5f * t.size;
    const Object& o = t.object();
    const glm::mat4 m = o.localToWorld();
    const glm::vec3 p = o.position(), scaleXY = o.lossyScale();
    // Maps a point of the text plane into the world, following the same two cases as addSprite.
    auto place = [&](glm::vec2 local) {
        if (t.billboard)
            return p + eye.right * (local.x * scaleXY.x) + eye.up * (local.y * scaleXY.y);
        return glm::vec3(m * glm::vec4(local, 0.0f, 1.0f));
    };
    PendingQuads q;
    q.sortingOrder = t.sortingOrder;
    q.depth = eye.depthOf(p);
    q.batch.kind = QuadKind::Sprite;
    q.batch.texture = atlas.image;
    float pen = -width * 0.5f;
    for (char32_t cp : cps) {
        const ui::Font::Glyph& g = atlas.glyph(cp);
        // Invisible glyphs add no quad but still move the pen, which keeps the gaps between words.
        if (g.visible) {
            const float x0 = pen + g.offsetMin.x * scale, x1 = pen + g.offsetMax.x * scale;
            // Glyph offsets grow downwards while the text plane's y grows upwards, hence the
            // subtraction: offsetMin.y is the top edge.
            const float yTop = baseline - g.offsetMin.y * scale, yBottom = baseline - g.offsetMax.y * scale;
            const glm::vec3 corners[4] = {place({x0, yBottom}), place({x1, yBottom}), place({x1, yTop}),
                                          place({x0, yTop})};
            const glm::vec2 uv[4] = {{g.uvMin.x, g.uvMax.y},
                                     {g.uvMax.x, g.uvMax.y},
                                     {g.uvMax.x, g.uvMin.y},
                                     {g.uvMin.x, g.uvMin.y}};
            for (int i = 0; i < 4; ++i)
                q.batch.vertices.push_back({corners[i], uv[i], t.color});
        }
        pen += g.advance * scale;
    }
    if (!q.batch.vertices.empty())
        out.push_back(std::move(q));
}

// The six planes of the view volume (inside: dot(plane, point) >= 0), from the view-projection
// matrix of an OpenGL clip space (-w..w on every axis).
struct Frustum {
    glm::vec4 planes[6];

    explicit Frustum(const glm::mat4& viewProj) {
        // glm stores columns, so after transposing m[i] is row i. Clip x is row 0 times the point
        // and w is row 3, so -w <= x becomes dot(row 3 + row 0, point) >= 0; the other planes
        // follow the same way.
        const glm::mat4 m = glm::transpose(viewProj);
        planes[0] = m[3] + m[0];
        planes[1] = m[3] - m[0];
        planes[2] = m[3] + m[1];
        planes[3] = m[3] - m[1];
        planes[4] = m[3] + m[2];
        planes[5] = m[3] - m[2];
        // Scaling the whole plane by its normal's length leaves the inside test unchanged and
        // turns the result into a distance.
        for (glm::vec4& p : planes) {
            const float n = glm::length(glm::vec3(p));
            if (n > 0.0f)
                p /= n;
        }
    }
    // An axis-aligned box given by its centre and half extents.
    bool seesBox(const glm::vec3& centre, const glm::vec3& half) const {
        for (const glm::vec4& p : planes) {
            const glm::vec3 n(p);
            // The right side is how far the box reaches along the normal. With normal (1, 0, 0), w
            // = 0 and half.x = 2, a centre at x = -3 is rejected and one at x = -1 is kept.
            if (glm::dot(n, centre) + p.w < -glm::dot(glm::abs(n), half))
                return false;
        }
        // The test errs towards drawing: a box near a corner of the volume may miss it without
        // lying wholly behind one plane.
        return true;
    }
};

struct MeshBox {
    glm::vec3 centre{0.0f};
    glm::vec3 half{0.0f};
};

// A mesh's bounds, worked out once per frame for each mesh drawn.
const MeshBox& boundsOf(const Mesh& mesh, std::unordered_map<const Mesh*, MeshBox>& cache) {
    // Finding the bounds walks every vertex, so instances of one mesh share the result. The key is
    // the mesh's address, and the cache lives for a single build.
    auto [it, added] = cache.try_emplace(&mesh);
    if (added) {
        const glm::vec3 lo = mesh.boundsMin(), hi = mesh.boundsMax();
        it->second.centre = (lo + hi) * 0.5f;
        it->second.half = (hi - lo) * 0.5f;
    }
    return it->second;
}

// Whether an instance of the mesh with this model matrix can show in the view: its bounds moved
// into the world (a box around the turned and scaled one) meet the view volume.
bool inView(const Frustum& frustum, const MeshBox& b, const glm::mat4& model) {
    const glm::vec3 centre(model * glm::vec4(b.centre, 1.0f));
    const glm::mat3 m(model);
    // Absolute values add up each axis's reach, so the new box encloses the turned one: a unit
    // half size turned 45 degrees about y gets half.x = 0.71 + 0.71 = 1.41.
    const glm::vec3 half = glm::abs(m[0]) * b.half.x + glm::abs(m[1]) * b.half.y + glm::abs(m[2]) * b.half.z;
    return frustum.seesBox(centre, half);
}

bool sameBatch(const QuadBatch& a, const QuadBatch& b) {
    return a.kind == b.kind && a.texture == b.texture && a.blend == b.blend;
}

}  // namespace

RenderFrame FrameBuilder::build(World& world, int width, int height) {
    RenderFrame frame;
    frame.width = width;
    frame.height = height;

    ViewBasis eye;
    if (Camera* cam = Camera::main(world)) {
        frame.hasCamera = true;
        // A drawable of zero height would divide by zero, so it gets a square aspect.
        const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
        frame.view = cam->viewMatrix();
        frame.projection = cam->projectionMatrix(aspect);
        frame.clearColor = cam->backgroundColor;
        const Object& o = cam->object();
        eye.position = o.position();
        eye.forward = o.forward();
        eye.right = o.right();
        eye.up = o.up();
        frame.cameraPosition = eye.position;
    }

    if (auto* light = world.findComponent<DirectionalLight>()) {
        frame.light.direction = glm::normalize(light->object().forward());
        frame.light.color = light->color;
        frame.light.intensity = light->intensity;
        frame.light.ambient = light->ambient;
    } else {
        frame.light.direction = glm::normalize(frame.light.direction);
    }

    for (auto* g : world.findComponents<BackgroundGradient>()) {
        if (!g->enabled() || !g->material)
            continue;
        frame.hasGradient = true;
        frame.gradientTop = g->material->getColor("_TopColor");
        frame.gradientBottom = g->material->getColor("_BottomColor");
        break;
    }

    if (frame.hasCamera) {
        // Opaque meshes: one batch per (mesh, material), in order of first appearance.
        std::map<std::pair<const Mesh*, const Material*>, std::size_t> batchIndex;
        struct PendingMesh {
            int queue;
            float depth;
            MeshBatch batch;
        };
        std::vector<PendingMesh> transparent;
        // Meshes wholly outside the view are left out: the GPU would transform them for nothing.
        const Frustum frustum(frame.projection * frame.view);
        std::unordered_map<const Mesh*, MeshBox> bounds;
        for (MeshRenderer* r : world.findComponents<MeshRenderer>()) {
            if (!r->enabled() || !r->mesh || r->mesh->empty() || !r->material)
                continue;
            const Object& o = r->object();
            // The colour travels with the instance, which lets differently coloured objects share
            // one batch.
            DrawInstance inst{o.localToWorld(), r->color(), &o};
            if (!inView(frustum, boundsOf(*r->mesh, bounds), inst.model))
                continue;
            // Each transparent mesh keeps a batch of its own, because grouping by material would
            // break the far-to-near order.
            if (r->material->transparent()) {
                PendingMesh p{r->material->renderQueue, eye.depthOf(o.position()), {}};
                p.batch.mesh = r->mesh;
                p.batch.material = r->material;
                p.batch.depth = p.depth;
                p.batch.instances.push_back(inst);
                transparent.push_back(std::move(p));
                continue;
            }
            const auto key = std::make_pair(r->mesh.get(), static_cast<const Material*>(r->material.get()));
            // The current size is the index the new batch is about to get, so the push must follow
            // directly. For a known key the stored index is kept.
            auto [it, added] = batchIndex.try_emplace(key, frame.opaque.size());
            if (added)
                frame.opaque.push_back({r->mesh, r->material, {}, 0.0f});
            frame.opaque[it->second].instances.push_back(inst);
        }
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const PendingMesh& a, const PendingMesh& b) {
                             if (a.queue != b.queue)
                                 return a.queue < b.queue;
                             return a.depth > b.depth;
                         });
        for (PendingMesh& p : transparent)
            frame.transparent.push_back(std::move(p.batch));

        // Both sorts are stable, so on equal order and depth the sequence of collection decides:
        // sprites, texts, lines, then particles.
        std::vector<PendingQuads> quads;
        for (SpriteRenderer* s : world.findComponents<SpriteRenderer>())
            if (s->enabled() && s->color.w > 0.0f)
                addSprite(*s, eye, quads);
        for (WorldText* t : world.findComponents<WorldText>())
            if (t->enabled() && t->color.w > 0.0f)
                addText(*t, eye, quads);
        for (LineRenderer* l : world.findComponents<LineRenderer>())
            if (l->enabled())
                addLine(*l, eye, quads);
        for (ParticleEmitter* e : world.findComponents<ParticleEmitter>())
            if (e->enabled())
                addParticles(*e, eye, quads);
        std::stable_sort(quads.begin(), quads.end(), [](const PendingQuads& a, const PendingQuads& b) {
            if (a.sortingOrder != b.sortingOrder)
                return a.sortingOrder < b.sortingOrder;
            return a.depth > b.depth;
        });
        // Only the last batch is a merge candidate, which preserves the sorted order: textures A,
        // B, A stay three batches.
        for (PendingQuads& q : quads) {
            if (!frame.quads.empty() && sameBatch(frame.quads.back(), q.batch)) {
                auto& v = frame.quads.back().vertices;
                v.insert(v.end(), q.batch.vertices.begin(), q.batch.vertices.end());
                continue;
            }
            // A merged batch keeps the depth of its first entry.
            q.batch.depth = q.depth;
            frame.quads.push_back(std::move(q.batch));
        }
    }

    // Layers are ordered in the frame's own list, and equal orders keep their sequence in the
    // queue.
    if (const OverlayQueue* overlay = world.services().find<OverlayQueue>()) {
        frame.overlay = overlay->layers();
        std::stable_sort(
            frame.overlay.begin(), frame.overlay.end(),
            [](const OverlayLayer& a, const OverlayLayer& b) { return a.sortingOrder < b.sortingOrder; });
    }
    return frame;
}

}  // namespace engine
