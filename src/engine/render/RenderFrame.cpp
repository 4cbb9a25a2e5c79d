/*
 * Works out which part of the screen changes between two frames, so that a backend can redraw just
 * that, and answers a few questions about a single frame. damageBetween first compares what the
 * whole picture depends on and gives up with a whole-screen result if that differs. Otherwise it
 * walks meshes, world quads and overlay quads in turn, and hands the old and new outline of each
 * changed thing to a collector, which projects it to pixels and gathers rectangles. These are
 * merged at the end into a short list. Where a difference cannot be narrowed down, the answer is
 * the whole screen, never too small an area.
 */
#include "engine/render/RenderFrame.h"

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace {

// Two absent images count as the same, an absent and a present one do not. The filter is compared
// as well, since it changes the pixels without a new version.
bool sameImage(const std::shared_ptr<const Image>& a, const std::shared_ptr<const Image>& b) {
    if (!a || !b)
        return a == b;
    return a->id == b->id && a->version == b->version && a->linearFilter == b->linearFilter;
}

// Material colour is left out on purpose: each DrawInstance carries its effective colour, which
// damageBetween compares per instance, so a recolour damages only that object's area.
bool sameMaterial(const Material* a, const Material* b) {
    if (!a || !b)
        return a == b;
    return a->id() == b->id() && a->shading == b->shading && a->blend == b->blend &&
           a->renderQueue == b->renderQueue && sameImage(a->texture, b->texture);
}

// Compares bit patterns, so T must have no padding bytes. 0.0 and -0.0 count as different, which
// costs a needless redraw but never misses a change.
template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// One FNV-1a step per byte: xor, then multiply. The result depends on the order and the width of
// the values fed in, so both frames must be hashed through the same calls.
template <class T>
void hashBytes(std::uint64_t& h, const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        h = (h ^ p[i]) * 0x100000001b3ULL;
}

// Everything one world quad is drawn from, hashed.
std::uint64_t quadHash(const QuadBatch& b, std::size_t first) {
    // Batch properties go in along with the four vertices, because a quad may land in another
    // batch in the next frame and must still be recognised there.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    hashBytes(h, b.kind);
    hashBytes(h, b.blend);
    hashBytes(h, b.texture ? b.texture->id : 0);
    hashBytes(h, b.texture ? b.texture->version : 0u);
    hashBytes(h, b.texture && b.texture->linearFilter);
    for (std::size_t v = first; v < first + 4; ++v)
        hashBytes(h, b.vertices[v]);
    return h;
}

// The screen areas a change touches, each the bounds of one changed thing; whole when one of
// them reaches behind the eye.
class Damage {
  public:
    // Keeps a reference to the frame, which must outlive this object. The one matrix also serves
    // positions from the earlier frame, as sameScene has already found both cameras equal.
    explicit Damage(const RenderFrame& f) : f_(f), viewProj_(f.projection * f.view) {}

    bool whole() const { return whole_; }
    void setWhole() { whole_ = true; }

    // One thing's bounds: begin(), its points, end().
    void begin() {
        // Starts inverted (low above high), so the first point sets both ends and end() can tell
        // that no point was added.
        lo_ = glm::vec2(std::numeric_limits<float>::max());
        hi_ = glm::vec2(std::numeric_limits<float>::lowest());
    }
    void addPixel(glm::vec2 p) {
        lo_ = glm::min(lo_, p);
        hi_ = glm::max(hi_, p);
    }
    void addWorld(const glm::vec3& p) {
        const glm::vec4 c = viewProj_ * glm::vec4(p, 1.0f);
        // Dividing by a w near zero or below would give a meaningless position, so the whole
        // screen is taken instead. Written as a negated test so that a NaN ends up here too.
        if (!(c.w > 1e-4f)) {
            whole_ = true;
            return;
        }
        // Maps -1..1 to pixels: with a width of 540, an x of 0 becomes (0 * 0.5 + 0.5) * 540 =
        // 270.
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        addPixel({(ndc.x * 0.5f + 0.5f) * static_cast<float>(f_.width),
                  (ndc.y * 0.5f + 0.5f) * static_cast<float>(f_.height)});
    }
    void addBox(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi) {
        // The three bits of i pick low or high per axis: i = 5 (binary 101) takes hi.x, lo.y,
        // hi.z. All eight corners are needed because rotation and perspective can make any of them
        // the outermost.
        for (int i = 0; i < 8; ++i)
            addWorld(glm::vec3(
                model * glm::vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1.0f)));
    }
    void end() {
        if (lo_.x > hi_.x || lo_.y > hi_.y)
            return;
        // Clipping leaves an empty rectangle for a thing wholly off screen, which is dropped; a
        // change nobody can see therefore ends as no damage.
        const glm::ivec4 r = FrameDamage::areaAround(lo_, hi_, f_.width, f_.height);
        if (r.z > r.x && r.w > r.y)
            areas_.push_back(r);
    }

    // Call once, at the end: the collected areas are moved out. Whole still gets one full-screen
    // rectangle, so a caller can loop over the areas in either case.
    FrameDamage result() {
        FrameDamage d;
        if (whole_) {
            d.kind = FrameDamage::Kind::Whole;
            d.areas = {{0, 0, f_.width, f_.height}};
            return d;
        }
        if (areas_.empty())
            return d;
        d.kind = FrameDamage::Kind::Area;
        d.areas = FrameDamage::merged(std::move(areas_));
        return d;
    }

  private:
    const RenderFrame& f_;
    glm::mat4 viewProj_;
    bool whole_ = false;
    glm::vec2 lo_{0.0f}, hi_{0.0f};
    std::vector<glm::ivec4> areas_;
};

// Equal list sizes are also what lets damageBetween index both frames with one counter. The number
// of quad batches is left out, since world quads are matched by content and may be batched
// differently.
bool sameScene(const RenderFrame& a, const RenderFrame& b) {
    return a.width == b.width && a.height == b.height && a.hasCamera == b.hasCamera &&
           sameBytes(a.view, b.view) && sameBytes(a.projection, b.projection) &&
           sameBytes(a.cameraPosition, b.cameraPosition) && sameBytes(a.clearColor, b.clearColor) &&
           a.hasGradient == b.hasGradient && sameBytes(a.gradientTop, b.gradientTop) &&
           sameBytes(a.gradientBottom, b.gradientBottom) && sameBytes(a.light, b.light) &&
           a.opaque.size() == b.opaque.size() && a.transparent.size() == b.transparent.size() &&
           a.overlay.size() == b.overlay.size();
}

long long areaOf(const glm::ivec4& r) {
    return static_cast<long long>(r.z - r.x) * static_cast<long long>(r.w - r.y);
}

glm::ivec4 unite(const glm::ivec4& a, const glm::ivec4& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

}  // namespace

// The upper bounds are exclusive: x from 10.3 to 20.2 gives 9 and 23, so pixels 9 to 22. Bounds
// left of the screen, say -80 to -50, give 0 and -48, which callers recognise as empty by x1 <=
// x0.
glm::ivec4 FrameDamage::areaAround(glm::vec2 lo, glm::vec2 hi, int width, int height) {
    return {std::max(0, static_cast<int>(std::floor(lo.x)) - 1),
            std::max(0, static_cast<int>(std::floor(lo.y)) - 1),
            std::min(width, static_cast<int>(std::ceil(hi.x)) + 2),
            std::min(height, static_cast<int>(std::ceil(hi.y)) + 2)};
}

std::vector<glm::ivec4> FrameDamage::merged(std::vector<glm::ivec4> areas) {
    // Overlapping or nearly touching areas become one; then, while there are too many, the two
    // whose union adds least.
    constexpr int kNear = 8;
    // Starts over after each merge, since the grown rectangle may now reach one that was already
    // passed; erasing also invalidates the references a and b. The loop ends because every merge
    // leaves one area fewer.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < areas.size() && !again; ++i)
            for (std::size_t k = i + 1; k < areas.size() && !again; ++k) {
                const glm::ivec4 &a = areas[i], &b = areas[k];
                // With x1 of one area at 100, another starting at 108 still counts as near (108 <=
                // 100 + 8), one at 109 does not. Both axes must be near.
                if (a.x <= b.z + kNear && b.x <= a.z + kNear && a.y <= b.w + kNear && b.y <= a.w + kNear) {
                    areas[i] = unite(a, b);
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(k));
                    again = true;
                }
            }
    }
    while (areas.size() > kMostAreas) {
        std::size_t bi = 0, bk = 1;
        long long best = std::numeric_limits<long long>::max();
        for (std::size_t i = 0; i < areas.size(); ++i)
            for (std::size_t k = i + 1; k < areas.size(); ++k) {
                // The pixels a union would redraw for nothing: (0,0,10,10) and (20,0,30,10) unite
                // to 300 pixels, less 100 and 100, so 100 wasted. On a tie the first pair found
                // stays.
                const long long grown =
                    areaOf(unite(areas[i], areas[k])) - areaOf(areas[i]) - areaOf(areas[k]);
                if (grown < best) {
                    best = grown;
                    bi = i;
                    bk = k;
                }
            }
        areas[bi] = unite(areas[bi], areas[bk]);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bk));
        // A union may now overlap a third area: merge again.
        areas = merged(std::move(areas));
    }
    return areas;
}

FrameDamage damageBetween(const RenderFrame& before, const RenderFrame& after) {
    Damage damage(after);
    if (!sameScene(before, after)) {
        damage.setWhole();
        return damage.result();
    }
    // Model-space bounds per mesh, looked up once per call however many of its instances changed.
    std::unordered_map<const Mesh*, std::pair<glm::vec3, glm::vec3>> bounds;
    for (int list = 0; list < 2 && !damage.whole(); ++list) {
        const auto& was = list == 0 ? before.opaque : before.transparent;
        const auto& is = list == 0 ? after.opaque : after.transparent;
        for (std::size_t i = 0; i < is.size() && !damage.whole(); ++i) {
            const MeshBatch& a = was[i];
            const MeshBatch& b = is[i];
            // Batches are compared by position in the list, so a changed draw order also ends
            // here. A batch without a mesh has no bounds to project and is treated the same way.
            if (a.mesh.get() != b.mesh.get() || !b.mesh ||
                !sameMaterial(a.material.get(), b.material.get()) ||
                a.instances.size() != b.instances.size()) {
                damage.setWhole();
                break;
            }
            for (std::size_t k = 0; k < b.instances.size(); ++k) {
                const DrawInstance& x = a.instances[k];
                const DrawInstance& y = b.instances[k];
                if (sameBytes(x.model, y.model) && sameBytes(x.color, y.color))
                    continue;
                auto it = bounds.find(b.mesh.get());
                if (it == bounds.end())
                    it =
                        bounds.emplace(b.mesh.get(), std::make_pair(b.mesh->boundsMin(), b.mesh->boundsMax()))
                            .first;
                // Both places count: the old one must be repainted with what was behind it, the
                // new one with the object.
                for (const DrawInstance* at : {&x, &y}) {
                    damage.begin();
                    damage.addBox(at->model, it->second.first, it->second.second);
                    damage.end();
                }
            }
        }
    }
    // World quads are batched after sorting, so a quad that appears or fades out reshuffles the
    // batches: they are matched by content instead of by place, and each one unmatched on either
    // side is damage.
    if (!damage.whole()) {
        // A multiset, so identical quads are counted: with two alike before and one after, one
        // pair matches and the other old quad is still damage.
        std::unordered_multiset<std::uint64_t> was;
        for (const QuadBatch& b : before.quads)
            for (std::size_t q = 0; q + 3 < b.vertices.size(); q += 4)
                was.insert(quadHash(b, q));
        auto quadArea = [&](const QuadBatch& b, std::size_t q) {
            damage.begin();
            for (std::size_t v = q; v < q + 4; ++v)
                damage.addWorld(b.vertices[v].position);
            damage.end();
        };
        std::unordered_multiset<std::uint64_t> matched;
        for (const QuadBatch& b : after.quads)
            for (std::size_t q = 0; q + 3 < b.vertices.size(); q += 4) {
                const std::uint64_t h = quadHash(b, q);
                if (const auto it = was.find(h); it != was.end()) {
                    was.erase(it);
                    matched.insert(h);
                } else {
                    quadArea(b, q);
                }
            }
        // A hash holds no position, so the old quads are walked again to find the vertices of
        // those without a partner. Each match is used up once, which keeps duplicates paired one
        // to one.
        for (const QuadBatch& b : before.quads)
            for (std::size_t q = 0; q + 3 < b.vertices.size(); q += 4)
                if (const auto it = matched.find(quadHash(b, q)); it != matched.end())
                    matched.erase(it);
                else
                    quadArea(b, q);
    }
    for (std::size_t i = 0; i < after.overlay.size() && !damage.whole(); ++i) {
        const OverlayLayer& a = before.overlay[i];
        const OverlayLayer& b = after.overlay[i];
        if (a.sortingOrder != b.sortingOrder || a.quads.size() != b.quads.size()) {
            damage.setWhole();
            break;
        }
        for (std::size_t k = 0; k < b.quads.size(); ++k) {
            const OverlayQuad& x = a.quads[k];
            const OverlayQuad& y = b.quads[k];
            // Compared field by field, as the struct also holds a shared pointer and may contain
            // padding.
            if (sameBytes(x.corners, y.corners) && sameBytes(x.uv, y.uv) && sameBytes(x.color, y.color) &&
                x.shaded == y.shaded && sameBytes(x.topColor, y.topColor) &&
                sameImage(x.texture, y.texture) && x.clipped == y.clipped &&
                sameBytes(x.clipRect, y.clipRect))
                continue;
            // The full corners are used even for a clipped quad, so the area may be larger than
            // what shows, but it also covers a change of the clip rectangle itself.
            for (const OverlayQuad* q : {&x, &y}) {
                damage.begin();
                for (const glm::vec2& c : q->corners)
                    damage.addPixel(c);
                damage.end();
            }
        }
    }
    return damage.result();
}

// Counted from the lists alone: a gradient, 3 opaque, 1 transparent and 2 quad batches, and two
// layers of which one is empty, make 1 + 6 + 1 = 8. A backend that splits layers into several runs
// will report more.
int RenderFrame::drawCalls() const {
    int calls = hasGradient ? 1 : 0;
    calls += static_cast<int>(opaque.size() + transparent.size() + quads.size());
    for (const OverlayLayer& layer : overlay)
        if (!layer.quads.empty())
            ++calls;
    return calls;
}

std::size_t RenderFrame::meshInstanceCount() const {
    std::size_t n = 0;
    for (const MeshBatch& b : opaque)
        n += b.instances.size();
    for (const MeshBatch& b : transparent)
        n += b.instances.size();
    return n;
}

// A linear search, opaque before transparent, returning the first match. The pointer leads into
// this frame's own vectors, so it is valid only until they change or the frame goes away.
const MeshBatch* RenderFrame::batchOf(const Object* object) const {
    for (const auto* list : {&opaque, &transparent})
        for (const MeshBatch& b : *list)
            for (const DrawInstance& i : b.instances)
                if (i.object == object)
                    return &b;
    return nullptr;
}

// Searches the batch that batchOf finds, so the two agree on which instance is meant if an object
// is drawn more than once.
const DrawInstance* RenderFrame::instanceOf(const Object* object) const {
    if (const MeshBatch* b = batchOf(object))
        for (const DrawInstance& i : b->instances)
            if (i.object == object)
                return &i;
    return nullptr;
}

}  // namespace engine
