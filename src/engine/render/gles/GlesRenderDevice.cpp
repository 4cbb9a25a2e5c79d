#include "engine/render/gles/GlesRenderDevice.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL 2
#else
#include <epoxy/gl.h>
#endif
#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/Screen.h"

namespace engine {

namespace {

// The attribute locations are a contract with Gpu::mesh(). A mat4 attribute takes four locations,
// so iModel fills 4 to 7 and iColor starts at 8. vNormal and vToEye leave here without unit
// length; the fragment shader divides by their lengths.
const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uEye;
out vec3 vNormal;
out vec3 vToEye;
out vec4 vColor;
out vec2 vUv;
void main() {
    vec4 world = iModel * vec4(aPosition, 1.0);
    vToEye = uEye - world.xyz;
    vNormal = mat3(iModel) * aNormal;
    vColor = aColor * iColor;
    vUv = aUv;
    gl_Position = uViewProjection * world;
}
)";

// Compiled once per combination of LIT and TEXTURED (see variantSource): a branch on a uniform
// costs a software rasteriser both sides, the texture fetch included.
const char* kMeshFragment = R"(
precision PRECISION float;
in vec3 vNormal;
in vec3 vToEye;
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
#if TEXTURED
    c *= texture(uTexture, vUv);
#endif
#if LIT
    {
        // Half-Lambert keeps the shaded sides soft; a faint highlight and rim give the plastic look.
        // The normal n and the way to the eye v are unit vectors only through their lengths, so the
        // lengths divide the dot products instead of the vectors being normalised, and the half
        // vector's length comes from the identity |l + v|^2 = 2 + 2 l.v: the same light for fewer
        // operations on a pixel.
        float nInv = inversesqrt(dot(vNormal, vNormal));
        float vInv = inversesqrt(dot(vToEye, vToEye));
        float nl = dot(vNormal, uToLight) * nInv;
        float nv = dot(vNormal, vToEye) * nInv * vInv;
        float lv = dot(uToLight, vToEye) * vInv;
        // The curve is h^1.6 as a cubic (within 1/255 everywhere) and the highlight h^40 as
        // squarings: pow() costs software rasterisers two library calls per pixel.
        float h = clamp(nl * 0.5 + 0.5, 0.0, 1.0);
        float diffuse = h * (0.181187 + h * (1.086848 - 0.271644 * h));
        float s = max((nl + nv) * inversesqrt(max(2.0 + 2.0 * lv, 1e-6)), 0.0);
        float s2 = s * s;
        float s8 = s2 * s2;
        s8 *= s8;
        float s32 = s8 * s8;
        s32 *= s32;
        float spec = s32 * s8 * 0.22;
        float r = 1.0 - max(nv, 0.0);
        float rim = r * r * r * 0.12;
        c.rgb = c.rgb * (uAmbient + uLightColor * diffuse) + uLightColor * spec + vec3(rim);
    }
#endif
    fragColor = c;
}
)";

// One triangle larger than the screen, made from gl_VertexID without vertex data: ids 0, 1 and 2
// give (-1,-1), (3,-1) and (-1,3), which covers the whole clip square. vT is 0 at the bottom edge
// (y = -1) and 1 at the top edge (y = 1).
const char* kGradientVertex = R"(#version 300 es
out float vT;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vT = p.y * 0.5 + 0.5;
    // On the far plane: drawn after the opaque meshes, it fills only what they left empty.
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// vT runs beyond 1 towards the triangle's upper corner, off the screen; the clamp keeps the mix
// between the two colours.
const char* kGradientFragment = R"(
precision PRECISION float;
in float vT;
uniform vec4 uTop;
uniform vec4 uBottom;
out vec4 fragColor;
void main() { fragColor = mix(uBottom, uTop, clamp(vT, 0.0, 1.0)); }
)";

// Serves both the quads in the world and the overlay. Only the matrix differs: the camera's
// view-projection for the first, a pixel projection for the second, with z = 0 in the positions.
const char* kQuadVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Compiled once per MODE: 0 plain colour, 1 textured (but plain where uv is below -1, for plain
// quads drawn among textured ones), 2 a soft round dot.
const char* kQuadFragment = R"(
precision PRECISION float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
#if MODE == 1
    if (vUv.x >= -1.0) c *= texture(uTexture, vUv);
#elif MODE == 2
    float d = length(vUv * 2.0 - 1.0);
    c.a *= 1.0 - smoothstep(0.55, 1.0, d);
#endif
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

// A fragment shader's source for one variant. Precision: medium where a GPU runs it (faster there),
// high on a CPU, where the medium kind is emulated at a cost (and looks the same or better).
std::string variantSource(const char* body, bool highPrecision,
                          std::initializer_list<std::pair<const char*, int>> defines = {}) {
    // The #version directive has to open the source, so the fragment bodies come without one and
    // get it here, followed by the defines they test. {"MODE", 1} becomes "#define MODE 1" on its
    // own line.
    std::string out = "#version 300 es\n";
    out += highPrecision ? "#define PRECISION highp\n" : "#define PRECISION mediump\n";
    for (const auto& [name, value] : defines)
        out += "#define " + std::string(name) + " " + std::to_string(value) + "\n";
    return out + body;
}

// Returns 0 on failure, with the driver's log (cut to 1023 characters) in `error`; the shader
// object is deleted then, so the caller has nothing to release.
GLuint compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from both stages, or returns 0 with the log of the step that failed. Each early
// return first deletes what was made up to that point.
GLuint link(const char* vs, const std::string& fsSource, std::string& error) {
    const char* fs = fsSource.c_str();
    const GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v)
        return 0;
    const GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it: GL frees it together with the program, so the
    // program alone has to be kept.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Models face outwards counter-clockwise in world space; the left-handed view (x to the right while
// looking along +z) mirrors them, so on screen their fronts turn clockwise.
constexpr GLenum kFrontFace = GL_CW;

struct MeshUpload {
    std::weak_ptr<const Mesh> source;
    std::uint32_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    glm::vec3 lo{0.0f}, hi{0.0f};  // the mesh's bounds
};

// The same scheme as MeshUpload, for an image with a texture of its own.
struct TextureUpload {
    std::weak_ptr<const Image> source;
    std::uint32_t version = 0;
    GLuint texture = 0;
};

// Overlay images packed into shared pages, so that quads of different images draw together. Each
// image sits inside a one-texel border copied from its edge texels: sampled anywhere in [0, 1] with
// either filter, a slot reads what the image's own clamped texture reads. Pages are placed with a
// skyline (the lowest place the image fits, then the leftmost) and one filter each; a page whose
// images are all gone is emptied for reuse. An image that fits no page is drawn from its own texture.
class OverlayAtlas {
  public:
    // Where to sample an image. With the defaults (offset 0, scale 1) the formula leaves uv
    // unchanged, which is what an image drawn from its own texture needs.
    struct Slot {
        GLuint texture = 0;
        glm::vec2 offset{0.0f};  // uv in the page = offset + uv * scale
        glm::vec2 scale{1.0f};
        bool inPage = false;  // else the image's own texture
    };

    // Runs when the Gpu that holds the atlas is destroyed, after the body of Gpu's own destructor.
    ~OverlayAtlas() {
        for (const Page& p : pages_)
            glDeleteTextures(1, &p.texture);
    }

    int pages() const { return static_cast<int>(pages_.size()); }

    // The image's slot, uploading it when new or changed; absent when it has no place.
    std::optional<Slot> slot(const std::shared_ptr<const Image>& img, int& uploads) {
        // The upload reads width * height * 4 bytes, so an image with fewer is turned down before
        // its size is used: 16 x 16 needs at least 1024 bytes.
        if (!img || img->width <= 0 || img->height <= 0 ||
            img->rgba.size() <
                static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height) * 4)
            return std::nullopt;
        // Three cases: an unchanged version returns the stored slot at once; a new version of the
        // same size is written over the old place; a new size gives the place back and looks for
        // another.
        auto it = entries_.find(img->id);
        if (it != entries_.end() && it->second.version == img->version)
            return slotOf(it->second);
        if (it != entries_.end() && (it->second.w != img->width || it->second.h != img->height)) {
            release(it->second);
            entries_.erase(it);
            it = entries_.end();
        }
        // The entry is stored only after place() has succeeded, so each entry in the map names a
        // real page. The page's image count goes up here and down in release(); the two must stay
        // paired, or a page would be emptied while in use or never reused.
        if (it == entries_.end()) {
            Entry e;
            if (!place(img->width + 2, img->height + 2, img->linearFilter, e))
                return std::nullopt;
            e.w = img->width;
            e.h = img->height;
            ++pages_[static_cast<std::size_t>(e.page)].images;
            it = entries_.emplace(img->id, e).first;
        }
        it->second.source = img;
        it->second.version = img->version;
        upload(*img, it->second);
        ++uploads;
        return slotOf(it->second);
    }

    // Whether the image's slot holds its current version; absent when it has none.
    std::optional<bool> current(const Image& img) const {
        const auto it = entries_.find(img.id);
        if (it == entries_.end())
            return std::nullopt;
        return it->second.version == img.version;
    }

    // Lets go of the slots of images that no longer exist.
    void collect() {
        // erase() hands back the next iterator, so the loop steps forward only when nothing was
        // removed.
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.source.expired()) {
                release(it->second);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

  private:
    // Pages of 1024 x 1024 (4 MB each): the play screen's HUD fits one, and a page of 2048 would
    // hold 16 MB mostly empty.
    static constexpr int kMaxPages = 6;
    static constexpr int kPreferredSide = 1024;

    // One level stretch of the skyline: above y, the columns from x to x + width are free. A
    // page's segments run from left to right without gaps and together span the page's side.
    struct Segment {
        int x = 0, y = 0, width = 0;
    };
    // `linear` is fixed when the page is made, and `images` counts the entries that point at it.
    struct Page {
        GLuint texture = 0;
        bool linear = true;
        int images = 0;
        std::vector<Segment> skyline;
    };
    // `page` indexes pages_, which only ever grows, so the index stays valid for the entry's whole
    // life.
    struct Entry {
        std::weak_ptr<const Image> source;
        std::uint32_t version = 0;
        int page = -1;
        int x = 0, y = 0, w = 0, h = 0;  // the image's texels, inside the border
    };

    // Asked of GL on first use and then kept; 0 means not asked yet. place() calls this before any
    // entry exists, which is why slotOf() and release() can read side_ directly.
    int side() {
        if (side_ == 0) {
            GLint most = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
            side_ = std::min(kPreferredSide, static_cast<int>(most));
        }
        return side_;
    }

    // Turns texels into page uv. On a 2048 page, a 100 x 50 image at (1, 1) gets offset 1/2048 in
    // both directions and scale (100/2048, 50/2048), so uv 0 to 1 spans the image without its
    // border.
    Slot slotOf(const Entry& e) const {
        const Page& p = pages_[static_cast<std::size_t>(e.page)];
        const float inv = 1.0f / static_cast<float>(side_);
        return {p.texture, glm::vec2(static_cast<float>(e.x), static_cast<float>(e.y)) * inv,
                glm::vec2(static_cast<float>(e.w), static_cast<float>(e.h)) * inv, true};
    }

    // A skyline only grows upwards, so the place of a single image cannot be handed out again. The
    // space returns when the page's last image goes and the skyline is reset to one flat segment;
    // the texture itself is kept.
    void release(const Entry& e) {
        Page& p = pages_[static_cast<std::size_t>(e.page)];
        if (--p.images == 0)
            p.skyline = {{0, 0, side_}};
    }

    // The lowest, then leftmost, place for a w x h box on the page's skyline.
    static bool fit(const Page& p, int w, int h, int side, std::size_t& at, int& y) {
        // Tries the box with its left edge at the start of each segment. Segments run left to
        // right, so once one start leaves too little width, the later ones do too. `at` and `y`
        // are written only when a place is found.
        bool found = false;
        for (std::size_t i = 0; i < p.skyline.size(); ++i) {
            if (p.skyline[i].x + w > side)
                break;
            // The box rests on the highest segment under it. With segments (x 0, y 52, width 102)
            // and (x 102, y 0, width 1946), a box 200 wide would rest at 52 from the first and at
            // 0 from the second, so it goes to x = 102.
            int top = 0;
            for (std::size_t k = i, covered = 0; covered < static_cast<std::size_t>(w); ++k) {
                top = std::max(top, p.skyline[k].y);
                covered = static_cast<std::size_t>(p.skyline[k].x + p.skyline[k].width - p.skyline[i].x);
            }
            // The strict comparison keeps the earlier, leftmost place when two are equally low.
            if (top + h <= side && (!found || top < y)) {
                found = true;
                at = i;
                y = top;
            }
        }
        return found;
    }

    // Finds room for a box with its border, on an existing page if possible and on a new one
    // otherwise, and writes page and position into `e`. On false, `e` is left as it was.
    bool place(int w, int h, bool linear, Entry& e) {
        const int s = side();
        // The sizes include the border's 2 texels, so on a 2048 page images of up to 1024 texels a
        // side are taken.
        if (w > s / 2 + 2 || h > s / 2 + 2)
            return false;  // large pictures keep a texture of their own
        // Pages are tried in order. Running past the last one makes a new, empty page with the
        // wanted filter, and the same pass then places the box on it; at kMaxPages the search
        // gives up instead.
        for (std::size_t pi = 0;; ++pi) {
            if (pi == pages_.size()) {
                if (pages_.size() >= static_cast<std::size_t>(kMaxPages))
                    return false;
                Page p;
                p.linear = linear;
                p.skyline = {{0, 0, s}};
                glGenTextures(1, &p.texture);
                glBindTexture(GL_TEXTURE_2D, p.texture);
                // Only storage is reserved here, its content is undefined. Each slot's texels,
                // border included, are written by upload() before the slot is handed out.
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s, s, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                pages_.push_back(std::move(p));
            }
            Page& p = pages_[pi];
            // Filtering is a setting of the whole texture, so linear and nearest images cannot
            // share a page.
            if (p.linear != linear)
                continue;
            if (p.images == 0 && p.skyline.size() != 1)
                p.skyline = {{0, 0, s}};
            std::size_t at = 0;
            int y = 0;
            if (!fit(p, w, h, s, at, y))
                continue;
            // The box covers the skyline from segment `at` on: cut away what lies under it.
            const int x = p.skyline[at].x;
            // On an empty 2048 page a 102 x 52 box finds the one segment (0, 0, 2048): nothing
            // lies wholly under it, so that segment is cut to (102, 0, 1946) and (0, 52, 102) goes
            // in before it. Segments wholly under the box are erased. Together the widths still
            // add up to the page's side, which fit() relies on when it walks along them.
            auto first = p.skyline.begin() + static_cast<std::ptrdiff_t>(at);
            auto last = first;
            while (last != p.skyline.end() && last->x + last->width <= x + w)
                ++last;
            if (last != p.skyline.end() && last->x < x + w) {
                last->width -= x + w - last->x;
                last->x = x + w;
            }
            first = p.skyline.erase(first, last);
            p.skyline.insert(first, {x, y + h, w});
            e.page = static_cast<int>(pi);
            // The entry records the image's first texel; the box itself starts one texel to the
            // left and below, where the border lies.
            e.x = x + 1;
            e.y = y + 1;
            return true;
        }
    }

    // Builds the image with its border in memory and writes it to the page in one call. The entry
    // must already have its place, with the size of `img`.
    void upload(const Image& img, const Entry& e) {
        const int w = img.width + 2, h = img.height + 2;
        bordered_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        for (int y = 0; y < h; ++y) {
            // Clamping makes the border repeat the edge: for an image 3 texels high, rows 0 to 4
            // of the box read image rows 0, 0, 1, 2, 2. Columns work the same way, and the corners
            // repeat the corner texels.
            const int sy = std::clamp(y - 1, 0, img.height - 1);
            for (int x = 0; x < w; ++x) {
                const int sx = std::clamp(x - 1, 0, img.width - 1);
                std::copy_n(
                    img.rgba.data() + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(img.width) +
                                       static_cast<std::size_t>(sx)) *
                                          4,
                    4,
                    bordered_.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                        static_cast<std::size_t>(x)) *
                                           4);
            }
        }
        glBindTexture(GL_TEXTURE_2D, pages_[static_cast<std::size_t>(e.page)].texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Back from the image's position to that of the box, border included.
        glTexSubImage2D(GL_TEXTURE_2D, 0, e.x - 1, e.y - 1, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                        bordered_.data());
    }

    // The side of every page in texels; 0 until side() has asked GL.
    int side_ = 0;
    std::vector<Page> pages_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    // Scratch space for upload(), kept so that its memory is reused from one image to the next.
    std::vector<std::uint8_t> bordered_;
};

// Marks the vertices of a plain quad drawn among textured ones: the shader does not sample there.
constexpr glm::vec2 kPlainUv{-2.0f, -2.0f};

// One instance as it lies in the instance buffer: 64 bytes of matrix, then 16 of colour.
// Gpu::mesh() describes this layout to GL through offsetof and sizeof, and the shader reads it at
// locations 4 to 8.
struct InstanceGpu {
    glm::mat4 model;
    glm::vec4 color;
};

// Everything an opaque mesh instance is drawn from: the same state draws the same pixels.
struct InstanceState {
    const Mesh* mesh = nullptr;
    std::uint32_t meshVersion = 0;
    const Material* material = nullptr;
    std::uint64_t materialId = 0;
    Shading shading = Shading::Lit;
    int queue = 0;
    std::uint64_t textureId = 0;
    std::uint32_t textureVersion = 0;
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    bool operator==(const InstanceState&) const = default;
};

// Which instance it is from one frame to the next: its object, mesh and material.
struct InstanceKey {
    const Object* object = nullptr;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    bool operator==(const InstanceKey&) const = default;
};
struct InstanceKeyHash {
    std::size_t operator()(const InstanceKey& k) const {
        const std::hash<const void*> h;
        return h(k.object) ^ (h(k.mesh) * 31u) ^ (h(k.material) * 1009u);
    }
};
using InstanceStates = std::unordered_map<InstanceKey, InstanceState, InstanceKeyHash>;

InstanceKey keyOf(const MeshBatch& b, const DrawInstance& i) {
    return {i.object, b.mesh.get(), b.material.get()};
}

// The opaque instances of a frame by key; false when one cannot be told from another (no object,
// or two alike), so that none can be kept.
bool opaqueStates(const RenderFrame& f, InstanceStates& out) {
    out.clear();
    for (const MeshBatch& b : f.opaque) {
        const Image* tex = b.material ? b.material->texture.get() : nullptr;
        for (const DrawInstance& i : b.instances) {
            if (!i.object || !b.mesh || !b.material)
                return false;
            const InstanceState s{b.mesh.get(),
                                  b.mesh->version,
                                  b.material.get(),
                                  b.material->id(),
                                  b.material->shading,
                                  b.material->renderQueue,
                                  tex ? tex->id : 0,
                                  tex ? tex->version : 0u,
                                  i.model,
                                  i.color};
            if (!out.emplace(keyOf(b, i), s).second)
                return false;
        }
    }
    return true;
}

// What the scene behind every mesh depends on: the same for two frames, their kept opaque layer
// holds the same pixels.
struct SceneState {
    int width = 0, height = 0;
    glm::mat4 view{1.0f}, projection{1.0f};
    glm::vec3 eye{0.0f};
    glm::vec4 clear{0.0f};
    bool gradient = false;
    glm::vec4 top{0.0f}, bottom{0.0f};
    glm::vec3 lightDirection{0.0f}, lightColor{0.0f}, ambient{0.0f};
    float intensity = 0.0f;
    bool operator==(const SceneState&) const = default;
};

SceneState sceneOf(const RenderFrame& f) {
    return {f.width,
            f.height,
            f.view,
            f.projection,
            f.cameraPosition,
            f.clearColor,
            f.hasGradient,
            f.hasGradient ? f.gradientTop : glm::vec4(0.0f),
            f.hasGradient ? f.gradientBottom : glm::vec4(0.0f),
            f.light.direction,
            f.light.color,
            f.light.ambient,
            f.light.intensity};
}

// Sets blending for the draws that follow; it stays until the next call or until drawGradient
// turns it off.
void setBlend(BlendMode mode) {
    switch (mode) {
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            break;
        case BlendMode::Transparent:
            glEnable(GL_BLEND);
            // Alpha has its own factors so that an opaque target stays opaque: drawing alpha 0.5
            // over alpha 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.5 * 0.5
            // + 0.5 = 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            // Adds light to the colour only; the factors 0 and 1 leave the target's alpha as it
            // was.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
    }
}

}  // namespace

struct GlesRenderDevice::Gpu {
    struct MeshProgram {
        GLuint id = 0;
        GLint viewProj = -1, texture = -1, toLight = -1, lightColor = -1, ambient = -1, eye = -1;
        int frameSet = -1;  // the frame whose camera and light it holds
    };
    struct QuadProgram {
        GLuint id = 0;
        GLint viewProj = -1, texture = -1;
    };
    MeshProgram meshPrograms[4];  // [lit * 2 + textured]
    QuadProgram quadPrograms[3];  // by mode
    GLuint gradientProgram = 0;
    GLint gradTop = -1, gradBottom = -1;
    GLuint emptyVao = 0;
    GLuint instanceBuffer = 0;
    GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
    std::size_t quadIndexCapacity = 0;  // quads the index buffer covers
    std::unordered_map<std::uint64_t, MeshUpload> meshes;
    std::unordered_map<std::uint64_t, TextureUpload> textures;
    OverlayAtlas atlas;
    int width = 0, height = 0;
    int frame = 0;
    // Multisampled drawing goes to an offscreen target resolved into the window at the end; so
    // does drawing that spares unchanged pixels, for the target keeps the last frame whole (a
    // window's back buffer need not survive being presented).
    int samples = 0;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    int msaaWidth = 0, msaaHeight = 0, msaaSamples = 0;
    bool msaaResolved = false;
    bool keptFrame = false;  // the offscreen target holds the frame drawn last
    GLenum targetFormat = GL_RGBA8;

    // The opaque scene (meshes and background) kept in a layer of its own while it stays still: a
    // frame then copies it, colour and depth, and draws on it only the instances that moved since
    // and what is not opaque. Kept instances are those unchanged over the last two frames; those
    // that move are drawn on the copy every frame until they have come to rest, and then go into
    // the layer when it is drawn again. A change of camera, light, background or size, or a kept
    // instance that moved or went away, has the layer drawn again (or the frame drawn without it
    // while the camera moves). Depth decides what is seen whatever the order, so the pixels are
    // those of the whole frame drawn at once, but where two surfaces lie at exactly the same depth.
    enum class LayerUse { None, Kept, Redrawn };
    GLuint layerFbo = 0, layerColor = 0, layerDepth = 0;
    int layerWidth = 0, layerHeight = 0;
    GLenum layerFormat = GL_RGBA8;
    bool layerValid = false;
    SceneState layerScene, lastScene;
    bool lastSceneKnown = false;
    InstanceStates held, now, previous;
    int restFrames = 0;

    void releaseLayer() {
        glDeleteFramebuffers(1, &layerFbo);
        glDeleteRenderbuffers(1, &layerColor);
        glDeleteRenderbuffers(1, &layerDepth);
        layerFbo = layerColor = layerDepth = 0;
        layerWidth = layerHeight = 0;
        layerValid = false;
    }

    // How this frame uses the kept layer: not at all, as it is, or drawn again first (its held
    // instances chosen anew).
    LayerUse planLayer(const RenderFrame& f, bool wanted) {
        const bool known = opaqueStates(f, now);
        const SceneState scene = sceneOf(f);
        const bool still = lastSceneKnown && scene == lastScene;
        LayerUse use = LayerUse::None;
        auto decide = [&] {
            // The layer stays as it is, for a later frame to find it as still as it was.
            if (!wanted || !known || !f.hasCamera)
                return;
            if (layerValid && scene == layerScene && held.size() <= now.size()) {
                bool intact = true;
                for (const auto& [key, state] : held) {
                    const auto it = now.find(key);
                    if (it == now.end() || !(it->second == state)) {
                        intact = false;
                        break;
                    }
                }
                if (intact) {
                    bool liveStill = true;
                    for (const auto& [key, state] : now)
                        if (!held.count(key)) {
                            const auto was = previous.find(key);
                            if (was == previous.end() || !(was->second == state)) {
                                liveStill = false;
                                break;
                            }
                        }
                    restFrames = liveStill ? restFrames + 1 : 0;
                    // Moving instances that have come to rest go into the layer.
                    if (held.size() == now.size() || restFrames < 2) {
                        use = LayerUse::Kept;
                        return;
                    }
                }
            }
            layerValid = false;
            if (!still)
                return;
            held.clear();
            for (const auto& [key, state] : now) {
                const auto was = previous.find(key);
                if (was != previous.end() && was->second == state)
                    held.emplace(key, state);
            }
            if (held.empty())
                return;
            layerScene = scene;
            layerValid = true;
            restFrames = 0;
            use = LayerUse::Redrawn;
        };
        decide();
        if (!known)
            now.clear();
        previous.swap(now);
        lastScene = scene;
        lastSceneKnown = known;
        return use;
    }

    // Binds the layer's framebuffer, made for the frame's size in the target's colour format.
    bool bindLayer(int w, int h) {
        if (!layerFbo || layerWidth != w || layerHeight != h || layerFormat != targetFormat) {
            const bool valid = layerValid;  // what it is to hold, which the new one is drawn with
            releaseLayer();
            layerValid = valid;
            glGenFramebuffers(1, &layerFbo);
            glGenRenderbuffers(1, &layerColor);
            glGenRenderbuffers(1, &layerDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, layerColor);
            glRenderbufferStorage(GL_RENDERBUFFER, targetFormat, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, layerDepth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, layerFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, layerColor);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, layerDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                releaseLayer();
                return false;
            }
            layerWidth = w;
            layerHeight = h;
            layerFormat = targetFormat;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, layerFbo);
        return true;
    }

    // The kept layer's pixels, colour and depth, into the bound target's area.
    void copyLayer(const glm::ivec4& a) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, layerFbo);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(a.x, a.y, a.z, a.w, a.x, a.y, a.z, a.w, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
    }

    void releaseMsaa() {
        glDeleteFramebuffers(1, &msaaFbo);
        glDeleteRenderbuffers(1, &msaaColor);
        glDeleteRenderbuffers(1, &msaaDepth);
        msaaFbo = msaaColor = msaaDepth = 0;
        msaaWidth = msaaHeight = msaaSamples = 0;
        msaaResolved = false;
        keptFrame = false;
    }

    // Binds the target of this frame: an offscreen one (multisampled, or kept for drawing only
    // what changed) when it is wanted and can be had, else the window; true for the offscreen one.
    bool bindTarget(int w, int h, bool keep) {
        const int wanted = samples > 1 ? samples : 0;
        if (wanted == 0 && !keep) {
            if (msaaFbo)
                releaseMsaa();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
        if (!msaaFbo || msaaWidth != w || msaaHeight != h || msaaSamples != wanted) {
            releaseMsaa();
            glGenFramebuffers(1, &msaaFbo);
            glGenRenderbuffers(1, &msaaColor);
            glGenRenderbuffers(1, &msaaDepth);
            // Resolving into the window needs the window's own colour format.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            GLint alphaBits = 0;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK,
                                                  GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
            glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
            targetFormat = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, wanted, targetFormat, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, wanted, GL_DEPTH_COMPONENT24, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                log::warning("GlesRenderDevice: no offscreen target; drawing without. samples={}", wanted);
                releaseMsaa();
                samples = 0;
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                return false;
            }
            msaaWidth = w;
            msaaHeight = h;
            msaaSamples = wanted;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        return true;
    }

    // The offscreen frame into the window: whole, or only the given areas.
    void resolveTarget(const std::vector<glm::ivec4>* areas = nullptr) {
        if (!msaaFbo)
            return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The first resolve into a new target is checked (asking for errors may stall a GPU).
        const bool check = !msaaResolved;
        if (check)
            while (glGetError() != GL_NO_ERROR) {
            }
        if (areas)
            for (const glm::ivec4& a : *areas)
                glBlitFramebuffer(a.x, a.y, a.z, a.w, a.x, a.y, a.z, a.w, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        else
            glBlitFramebuffer(0, 0, msaaWidth, msaaHeight, 0, 0, msaaWidth, msaaHeight, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        const GLenum error = check ? glGetError() : GL_NO_ERROR;
        msaaResolved = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (error != GL_NO_ERROR) {
            log::warning(
                "GlesRenderDevice: the offscreen frame cannot be resolved; drawing without. "
                "error={}",
                error);
            releaseMsaa();
            samples = 0;
        }
    }

    ~Gpu() {
        releaseMsaa();
        releaseLayer();
        for (auto& [id, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        for (auto& [id, t] : textures)
            glDeleteTextures(1, &t.texture);
        glDeleteBuffers(1, &instanceBuffer);
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteVertexArrays(1, &quadVao);
        glDeleteBuffers(1, &quadVbo);
        glDeleteBuffers(1, &quadIbo);
        for (const MeshProgram& p : meshPrograms)
            glDeleteProgram(p.id);
        for (const QuadProgram& p : quadPrograms)
            glDeleteProgram(p.id);
        glDeleteProgram(gradientProgram);
    }

    const MeshUpload& mesh(const MeshPtr& m, Stats& stats) {
        MeshUpload& u = meshes[m->id];
        if (u.vao && u.version == m->version)
            return u;
        if (!u.vao) {
            glGenVertexArrays(1, &u.vao);
            glGenBuffers(1, &u.vbo);
            glGenBuffers(1, &u.ibo);
        }
        u.source = m;
        u.version = m->version;
        u.indexCount = static_cast<GLsizei>(m->indices.size());
        u.lo = m->boundsMin();
        u.hi = m->boundsMax();
        glBindVertexArray(u.vao);
        glBindBuffer(GL_ARRAY_BUFFER, u.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices.size() * sizeof(Vertex)),
                     m->vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, u.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(m->indices.size() * sizeof(std::uint32_t)), m->indices.data(),
                     GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(Vertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const auto istride = static_cast<GLsizei>(sizeof(InstanceGpu));
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(4 + c);
            glVertexAttribPointer(
                4 + c, 4, GL_FLOAT, GL_FALSE, istride,
                reinterpret_cast<void*>(offsetof(InstanceGpu, model) + sizeof(glm::vec4) * c));
            glVertexAttribDivisor(4 + c, 1);
        }
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, istride,
                              reinterpret_cast<void*>(offsetof(InstanceGpu, color)));
        glVertexAttribDivisor(8, 1);
        glBindVertexArray(0);
        ++stats.meshUploads;
        return u;
    }

    // Whether the mesh or image is uploaded as it stands now (else drawing it changes its pixels
    // even where the frame itself did not change).
    bool current(const Mesh& m) const {
        const auto it = meshes.find(m.id);
        return it != meshes.end() && it->second.vao && it->second.version == m.version;
    }
    bool current(const Image& img) const {
        const auto it = textures.find(img.id);
        const bool own = it != textures.end() && it->second.texture && it->second.version == img.version;
        const std::optional<bool> paged = atlas.current(img);
        return paged ? *paged && (own || it == textures.end()) : own;
    }

    // What the frame draws from uploads that are out of date changes where it is drawn: a mesh or
    // scene texture anywhere, an overlay image where its quads lie.
    void widenForUploads(const RenderFrame& f, FrameDamage& damage) const {
        const FrameDamage whole{FrameDamage::Kind::Whole, {{0, 0, f.width, f.height}}};
        for (const auto* list : {&f.opaque, &f.transparent})
            for (const MeshBatch& b : *list)
                if ((b.mesh && !current(*b.mesh)) ||
                    (b.material && b.material->texture && !current(*b.material->texture))) {
                    damage = whole;
                    return;
                }
        for (const QuadBatch& q : f.quads)
            if (q.texture && !current(*q.texture)) {
                damage = whole;
                return;
            }
        glm::vec2 lo(static_cast<float>(f.width), static_cast<float>(f.height)), hi(0.0f);
        for (const OverlayLayer& layer : f.overlay)
            for (const OverlayQuad& q : layer.quads)
                if (q.texture && !current(*q.texture))
                    for (const glm::vec2& c : q.corners) {
                        lo = glm::min(lo, c);
                        hi = glm::max(hi, c);
                    }
        const glm::ivec4 r = FrameDamage::areaAround(lo, hi, f.width, f.height);
        if (r.z <= r.x || r.w <= r.y || damage.kind == FrameDamage::Kind::Whole)
            return;
        damage.kind = FrameDamage::Kind::Area;
        damage.areas.push_back(r);
        damage.areas = FrameDamage::merged(std::move(damage.areas));
    }

    // Returns the image's own texture, uploading it when new or changed. An absent or empty image,
    // or one with too few bytes, gives 0, which the callers take as "draw in plain colour".
    GLuint texture(const std::shared_ptr<const Image>& img, Stats& stats) {
        if (!img || img->width <= 0 || img->height <= 0 ||
            img->rgba.size() <
                static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height) * 4)
            return 0;
        TextureUpload& t = textures[img->id];
        if (t.texture && t.version == img->version)
            return t.texture;
        // A changed image keeps its texture name; glTexImage2D below replaces the storage, so the
        // new version may have another size.
        if (!t.texture)
            glGenTextures(1, &t.texture);
        t.source = img;
        t.version = img->version;
        glBindTexture(GL_TEXTURE_2D, t.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img->rgba.data());
        const GLint filter = img->linearFilter ? GL_LINEAR : GL_NEAREST;
        // No mipmaps are uploaded, and GL's default minifying filter expects them: without this
        // line the texture would count as incomplete and not show its image.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        ++stats.textureUploads;
        return t.texture;
    }

    // Drops uploads whose source is gone (checked every few frames; cheap either way).
    void collect() {
        // Only calls 60, 120 and so on go further, so an upload may outlive its source by up to 60
        // frames.
        if (++frame % 60 != 0)
            return;
        atlas.collect();
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.source.expired()) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.source.expired()) {
                glDeleteTextures(1, &it->second.texture);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The index pattern is the same for all quads, so one buffer serves every draw and is rebuilt
    // only when a draw needs more quads than any before it.
    void ensureQuadIndices(std::size_t quads) {
        if (quads <= quadIndexCapacity)
            return;
        // Starts at 256 and doubles, which keeps rebuilds rare: 300 quads give room for 512, that
        // is 3072 indices.
        std::size_t cap = std::max<std::size_t>(256, quadIndexCapacity);
        while (cap < quads)
            cap *= 2;
        std::vector<std::uint32_t> idx;
        idx.reserve(cap * 6);
        // Two triangles per quad that share the diagonal from the first to the third corner; quad
        // 1 gets 4, 5, 6 and 4, 6, 7.
        for (std::uint32_t q = 0; q < cap; ++q) {
            const std::uint32_t b = q * 4;
            idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        // Binding with quadVao active also ties the index buffer to it, which create() leaves to
        // the first call here.
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)),
                     idx.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        quadIndexCapacity = cap;
    }

    // Draws quads of four vertices each in one call, with the blending, depth and scissor state
    // the caller has set.
    void drawQuads(const std::vector<QuadVertex>& vertices, GLuint tex, int mode, const glm::mat4& viewProj,
                   Stats& stats) {
        if (vertices.empty())
            return;
        // A texture decides over `mode`: a particle with an image uses the textured program, and
        // the round dot of mode 2 is for particles without one.
        const QuadProgram& p = quadPrograms[tex ? 1 : mode];
        glUseProgram(p.id);
        // Set on each call, because the same programs serve the camera's matrix and the overlay's
        // within one frame.
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform1i(p.texture, 0);
        const std::size_t quads = vertices.size() / 4;
        ensureQuadIndices(quads);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        // New storage for each draw lets the driver keep the old content for draws it has not
        // finished yet.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(QuadVertex)),
                     vertices.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += static_cast<std::int64_t>(quads) * 2;
    }
};

// Compiles all shader variants and sets up the shared buffers. On failure it returns null with the
// reason in `error`, and the half-built Gpu releases what it made.
std::unique_ptr<GlesRenderDevice> GlesRenderDevice::create(std::string& error) {
    std::unique_ptr<GlesRenderDevice> device(new GlesRenderDevice());
    auto gpu = std::make_unique<Gpu>();
    // glGetString may return null; the empty text then matches no software renderer, so medium
    // precision is chosen.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool onCpu = isSoftwareRenderer(renderer ? renderer : "");
    for (int lit = 0; lit < 2; ++lit)
        for (int textured = 0; textured < 2; ++textured) {
            Gpu::MeshProgram& p = gpu->meshPrograms[lit * 2 + textured];
            p.id = link(kMeshVertex,
                        variantSource(kMeshFragment, onCpu, {{"LIT", lit}, {"TEXTURED", textured}}), error);
            if (!p.id)
                return nullptr;
            // A uniform that a variant does not use has location -1, and GL ignores values set
            // there. That lets useMesh set the same list for every variant, the light for unlit
            // ones included.
            p.viewProj = glGetUniformLocation(p.id, "uViewProjection");
            p.texture = glGetUniformLocation(p.id, "uTexture");
            p.toLight = glGetUniformLocation(p.id, "uToLight");
            p.lightColor = glGetUniformLocation(p.id, "uLightColor");
            p.ambient = glGetUniformLocation(p.id, "uAmbient");
            p.eye = glGetUniformLocation(p.id, "uEye");
        }
    for (int mode = 0; mode < 3; ++mode) {
        Gpu::QuadProgram& p = gpu->quadPrograms[mode];
        p.id = link(kQuadVertex, variantSource(kQuadFragment, onCpu, {{"MODE", mode}}), error);
        if (!p.id)
            return nullptr;
        p.viewProj = glGetUniformLocation(p.id, "uViewProjection");
        p.texture = glGetUniformLocation(p.id, "uTexture");
    }
    gpu->gradientProgram = link(kGradientVertex, variantSource(kGradientFragment, onCpu), error);
    if (!gpu->gradientProgram)
        return nullptr;
    gpu->gradTop = glGetUniformLocation(gpu->gradientProgram, "uTop");
    gpu->gradBottom = glGetUniformLocation(gpu->gradientProgram, "uBottom");

    // The gradient's vertices come from gl_VertexID, so its vertex array stays without attributes.
    glGenVertexArrays(1, &gpu->emptyVao);
    glGenBuffers(1, &gpu->instanceBuffer);
    glGenVertexArrays(1, &gpu->quadVao);
    glGenBuffers(1, &gpu->quadVbo);
    glGenBuffers(1, &gpu->quadIbo);
    // The attributes keep the name of quadVbo, not its content, so drawQuads can refill the buffer
    // without describing the layout again.
    glBindVertexArray(gpu->quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->quadVbo);
    const auto stride = static_cast<GLsizei>(sizeof(QuadVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, color)));
    glBindVertexArray(0);
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while setting up";
        return nullptr;
    }
    device->gpu_ = std::move(gpu);
    return device;
}

// Defaulted here, where Gpu is a complete type and can be destroyed.
GlesRenderDevice::~GlesRenderDevice() = default;

// Takes effect when the next frame binds its target. Requests are cut to what GL offers: 8 with a
// limit of 4 becomes 4, and 1 or less becomes 0, which means drawing straight into the window. A
// changed count drops the old target, as its storage was made for the old one.
void GlesRenderDevice::setSamples(int samples) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    const int chosen = samples > 1 ? std::min(samples, static_cast<int>(most)) : 0;
    if (chosen != gpu_->samples)
        gpu_->releaseMsaa();
    gpu_->samples = chosen > 1 ? chosen : 0;
}

// The count in use, which can be lower than requested, and is 0 after a target could not be built
// or resolved.
int GlesRenderDevice::samples() const {
    return gpu_->samples;
}

// Looks for the names anywhere in the text and minds upper and lower case: "llvmpipe (LLVM, 256
// bits)" matches.
bool GlesRenderDevice::isSoftwareRenderer(std::string_view renderer) {
    // Mesa's CPU rasterisers and the CPU implementations of GLES that stand in for a GPU.
    for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (renderer.find(name) != std::string_view::npos)
            return true;
    return false;
}

void GlesRenderDevice::render(World& world) {
    const Screen& screen = world.services().get<Screen>();
    last_ = FrameBuilder::build(world, screen.width, screen.height);
    if (OverlayQueue* overlay = world.services().find<OverlayQueue>())
        overlay->clear();
    ++framesRendered_;
    Gpu& g = *gpu_;
    const RenderFrame& f = last_;
    // Sparing unchanged pixels: against the frame the kept target holds, what differs is drawn
    // (the whole scene and overlay, clipped to the damaged area), or nothing at all.
    const FrameDamage whole{FrameDamage::Kind::Whole, {{0, 0, f.width, f.height}}};
    FrameDamage damage = whole;
    if (skipUnchanged_ && !redraw_ && g.keptFrame) {
        damage = damageBetween(drawn_, f);
        g.widenForUploads(f, damage);
        if (damage.kind == FrameDamage::Kind::None) {
            drewLast_ = false;
            ++stats_.framesSkipped;
            return;
        }
    }
    redraw_ = false;
    drewLast_ = true;
    ++stats_.framesDrawn;
    stats_.drawCalls = 0;
    stats_.triangles = 0;
    stats_.overlayDrawCalls = 0;
    stats_.overlayQuads = 0;
    g.width = f.width;
    g.height = f.height;
    // Whether the opaque scene comes from the kept layer; it needs the offscreen target.
    const bool layerWanted = keptScene_ && g.samples == 0;
    Gpu::LayerUse kept = g.planLayer(f, layerWanted);
    // An offscreen target once made is kept: frames then look the same whichever way they are drawn.
    const bool offscreen = g.bindTarget(f.width, f.height, skipUnchanged_ || layerWanted || g.msaaFbo);
    if (!offscreen) {
        damage = whole;
        kept = Gpu::LayerUse::None;
        g.layerValid = false;
    }
    const bool partial = damage.kind == FrameDamage::Kind::Area;
    stats_.pixelsDrawn = 0;
    for (const glm::ivec4& a : damage.areas)
        stats_.pixelsDrawn += static_cast<std::int64_t>(a.z - a.x) * static_cast<std::int64_t>(a.w - a.y);
    // The frame is drawn once per damaged area, bounded by it, the clear included; an overlay clip
    // narrows it further.
    glm::ivec4 area = damage.areas.front();
    bool bounded = partial;  // drawing is bounded by `area`
    auto scissorTo = [&](bool clipped, const glm::vec4& clip) {
        if (!clipped && !bounded) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        glm::ivec4 r = area;
        if (clipped)
            r = {std::max(r.x, static_cast<int>(std::floor(clip.x))),
                 std::max(r.y, static_cast<int>(std::floor(clip.y))),
                 std::min(r.z, static_cast<int>(std::ceil(clip.z))),
                 std::min(r.w, static_cast<int>(std::ceil(clip.w)))};
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x, r.y, std::max(0, r.z - r.x), std::max(0, r.w - r.y));
    };

    // The background behind whatever the opaque meshes cover: where they drew, it is not shaded.
    auto drawGradient = [&](bool behindMeshes) {
        if (!f.hasGradient)
            return;
        if (behindMeshes) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDisable(GL_BLEND);
        glUseProgram(g.gradientProgram);
        glUniform4fv(g.gradTop, 1, glm::value_ptr(f.gradientTop));
        glUniform4fv(g.gradBottom, 1, glm::value_ptr(f.gradientBottom));
        glBindVertexArray(g.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        ++stats_.triangles;
    };
    const glm::mat4 viewProj = f.projection * f.view;
    const glm::vec3 lightColor = f.light.color * f.light.intensity;
    const glm::vec3 toLight = -f.light.direction;
    auto useMesh = [&](bool lit, bool textured) {
        Gpu::MeshProgram& p = g.meshPrograms[(lit ? 2 : 0) + (textured ? 1 : 0)];
        glUseProgram(p.id);
        if (p.frameSet == framesRendered_)
            return;
        p.frameSet = framesRendered_;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(p.toLight, 1, glm::value_ptr(toLight));
        glUniform3fv(p.lightColor, 1, glm::value_ptr(lightColor));
        glUniform3fv(p.ambient, 1, glm::value_ptr(f.light.ambient));
        glUniform3fv(p.eye, 1, glm::value_ptr(f.cameraPosition));
        glUniform1i(p.texture, 0);
    };
    std::vector<InstanceGpu> instances;
    // Opaque meshes go front to back (batches by their instances' mean depth, instances by
    // their own): the depth test then spares the shading of what is hidden behind.
    const glm::vec3 forward(f.view[0][2], f.view[1][2], f.view[2][2]);
    auto depthOf = [&](const glm::mat4& model) {
        return glm::dot(glm::vec3(model[3]) - f.cameraPosition, forward);
    };
    std::vector<std::pair<float, const DrawInstance*>> sorted;
    // Drawing one damaged area, what lies wholly outside it is left out: the scissor would keep
    // its pixels anyway, but a software rasteriser would still transform and bin it.
    auto inArea = [&](const MeshUpload& u, const glm::mat4& model) {
        if (!bounded)
            return true;
        const glm::mat4 m = viewProj * model;
        glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (int c = 0; c < 8; ++c) {
            const glm::vec4 p = m * glm::vec4(c & 1 ? u.hi.x : u.lo.x, c & 2 ? u.hi.y : u.lo.y,
                                              c & 4 ? u.hi.z : u.lo.z, 1.0f);
            if (!(p.w > 1e-4f))
                return true;
            const glm::vec2 px((p.x / p.w * 0.5f + 0.5f) * static_cast<float>(f.width),
                               (p.y / p.w * 0.5f + 0.5f) * static_cast<float>(f.height));
            lo = glm::min(lo, px);
            hi = glm::max(hi, px);
        }
        return hi.x + 1.0f >= static_cast<float>(area.x) && lo.x - 1.0f <= static_cast<float>(area.z) &&
               hi.y + 1.0f >= static_cast<float>(area.y) && lo.y - 1.0f <= static_cast<float>(area.w);
    };
    // Which opaque instances a pass draws: all of them, those the layer holds, or the others.
    enum class Held { Any, In, Out };
    auto drawBatch = [&](const MeshBatch& b, bool frontToBack, Held held) {
        const MeshUpload& u = g.mesh(b.mesh, stats_);
        auto wanted = [&](const DrawInstance& i) {
            if (held != Held::Any && (g.held.count(keyOf(b, i)) != 0) != (held == Held::In))
                return false;
            return inArea(u, i.model);
        };
        instances.clear();
        if (frontToBack) {
            sorted.clear();
            for (const DrawInstance& i : b.instances)
                if (wanted(i))
                    sorted.emplace_back(depthOf(i.model), &i);
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const auto& a, const auto& c) { return a.first < c.first; });
            for (const auto& [depth, i] : sorted)
                instances.push_back({i->model, i->color});
        } else {
            for (const DrawInstance& i : b.instances)
                if (wanted(i))
                    instances.push_back({i.model, i.color});
        }
        if (instances.empty())
            return;
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceGpu)),
                     instances.data(), GL_STREAM_DRAW);
        const GLuint tex = g.texture(b.material->texture, stats_);
        useMesh(b.material->shading == Shading::Lit, tex != 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindVertexArray(u.vao);
        glDrawElementsInstanced(GL_TRIANGLES, u.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(instances.size()));
        ++stats_.drawCalls;
        stats_.triangles +=
            static_cast<std::int64_t>(u.indexCount / 3) * static_cast<std::int64_t>(instances.size());
    };
    // A material's queue goes first: a surface that others stand on (a floor) draws after them,
    // so that the pixels they cover are not shaded twice.
    std::vector<std::pair<std::pair<int, float>, const MeshBatch*>> batches;
    for (const MeshBatch& b : f.opaque) {
        float sum = 0.0f;
        for (const DrawInstance& i : b.instances)
            sum += depthOf(i.model);
        const float mean = b.instances.empty() ? 0.0f : sum / static_cast<float>(b.instances.size());
        batches.push_back({{b.material->renderQueue, mean}, &b});
    }
    std::stable_sort(batches.begin(), batches.end(),
                     [](const auto& a, const auto& c) { return a.first < c.first; });
    auto drawOpaque = [&](Held held) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        setBlend(BlendMode::Opaque);
        // Opaque solids show their fronts only too: their back faces lie behind them, so skipping
        // them spares the rasteriser half the triangles and the shading of what the front covers.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(kFrontFace);
        for (const auto& [depth, b] : batches)
            drawBatch(*b, true, held);
        glDisable(GL_CULL_FACE);
    };

    glViewport(0, 0, f.width, f.height);
    if (kept == Gpu::LayerUse::Redrawn) {
        if (g.bindLayer(f.width, f.height)) {
            // The layer whole, whatever part of the frame is drawn.
            bounded = false;
            glDisable(GL_SCISSOR_TEST);
            glDepthMask(GL_TRUE);
            glClearColor(f.clearColor.x, f.clearColor.y, f.clearColor.z, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            drawOpaque(Held::In);
            drawGradient(true);
            glDepthMask(GL_TRUE);
            ++stats_.layerDraws;
        } else {
            kept = Gpu::LayerUse::None;
            g.layerValid = false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, g.msaaFbo);
    }
    if (kept != Gpu::LayerUse::None)
        ++stats_.layerCopies;
    for (const glm::ivec4& pass : damage.areas) {
        area = pass;
        bounded = partial;
        if (kept != Gpu::LayerUse::None) {
            g.copyLayer(area);
        } else {
            scissorTo(false, {});
            glDepthMask(GL_TRUE);
            glClearColor(f.clearColor.x, f.clearColor.y, f.clearColor.z, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        glDisable(GL_CULL_FACE);
        scissorTo(false, {});

        if (!f.hasCamera)
            drawGradient(false);

        if (f.hasCamera) {
            drawOpaque(kept == Gpu::LayerUse::None ? Held::Any : Held::Out);
            if (kept == Gpu::LayerUse::None)
                drawGradient(true);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            // A see-through solid shows its front only: its far side would blend in a second time.
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(kFrontFace);
            for (const MeshBatch& b : f.transparent) {
                setBlend(b.material->blend);
                drawBatch(b, false, Held::Any);
            }
            glDisable(GL_CULL_FACE);
            for (const QuadBatch& q : f.quads) {
                setBlend(q.blend == BlendMode::Opaque ? BlendMode::Transparent : q.blend);
                g.drawQuads(q.vertices, g.texture(q.texture, stats_), q.kind == QuadKind::Particle ? 2 : 0,
                            viewProj, stats_);
            }
            glDepthMask(GL_TRUE);
        }
        // Overlay: pixels with the origin at the bottom left, no depth, consecutive quads that share a
        // texture (plain ones go with any) and a clip rectangle drawn together. Through the atlas most
        // images share a page, so a run ends mostly where the clip changes.
        if (!f.overlay.empty() && overlayDrawing_ != OverlayDrawing::Off) {
            const int drawsBefore = stats_.drawCalls;
            glDisable(GL_DEPTH_TEST);
            setBlend(BlendMode::Transparent);
            const glm::mat4 ortho =
                glm::ortho(0.0f, static_cast<float>(f.width), 0.0f, static_cast<float>(f.height));
            std::vector<QuadVertex> run;
            GLuint runTexture = 0;
            bool runClipped = false;
            glm::vec4 runClip(0.0f);
            auto flush = [&] {
                if (run.empty())
                    return;
                scissorTo(runClipped, runClip);
                g.drawQuads(run, runTexture, 0, ortho, stats_);
                run.clear();
            };
            // Where each image is drawn from, asked once per image and frame (quads repeat images).
            const Image* lastImage = nullptr;
            OverlayAtlas::Slot lastSlot;
            auto slotOf = [&](const OverlayQuad& q) {
                if (q.texture.get() == lastImage)
                    return lastSlot;
                lastImage = q.texture.get();
                std::optional<OverlayAtlas::Slot> placed;
                if (overlayDrawing_ == OverlayDrawing::Atlas)
                    placed = g.atlas.slot(q.texture, stats_.textureUploads);
                lastSlot = placed ? *placed : OverlayAtlas::Slot{g.texture(q.texture, stats_)};
                return lastSlot;
            };
            auto inUnitSquare = [](const OverlayQuad& q) {
                for (const glm::vec2& uv : q.uv)
                    if (uv.x < 0.0f || uv.x > 1.0f || uv.y < 0.0f || uv.y > 1.0f)
                        return false;
                return true;
            };
            // Runs carry on across layers: layers only order the quads, which drawing in sequence keeps.
            for (const OverlayLayer& layer : f.overlay) {
                stats_.overlayQuads += static_cast<std::int64_t>(layer.quads.size());
                for (const OverlayQuad& q : layer.quads) {
                    OverlayAtlas::Slot slot;
                    if (q.texture) {
                        slot = slotOf(q);
                        // A slot reads like the image's own texture inside [0, 1] only: outside it the
                        // neighbours in the page would show instead of the clamped edge.
                        if (slot.inPage && !inUnitSquare(q)) {
                            lastImage = nullptr;
                            slot = OverlayAtlas::Slot{g.texture(q.texture, stats_)};
                        }
                    }
                    const GLuint tex = slot.texture;
                    const bool textureFits = !tex || !runTexture || tex == runTexture;
                    const bool sameRun = !run.empty() && textureFits && q.clipped == runClipped &&
                                         (!q.clipped || q.clipRect == runClip);
                    if (!sameRun) {
                        flush();
                        runTexture = 0;
                        runClipped = q.clipped;
                        runClip = q.clipRect;
                    }
                    if (tex)
                        runTexture = tex;
                    for (int i = 0; i < 4; ++i)
                        run.push_back({glm::vec3(q.corners[i], 0.0f),
                                       tex ? slot.offset + q.uv[i] * slot.scale : kPlainUv,
                                       q.shaded && i >= 2 ? q.topColor : q.color});
                }
            }
            flush();
            glDisable(GL_SCISSOR_TEST);
            stats_.overlayDrawCalls = stats_.drawCalls - drawsBefore;
        }
    }
    stats_.atlasPages = g.atlas.pages();
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    // Where the window can show parts of its back buffer, only the damaged areas go there.
    presentAreas_.clear();
    if (partial && partialPresent_) {
        g.resolveTarget(&damage.areas);
        presentAreas_ = damage.areas;
    } else {
        g.resolveTarget();
    }
    g.keptFrame = offscreen && g.msaaFbo;
    if (skipUnchanged_)
        drawn_ = last_;
    else
        drawn_ = {};
    g.collect();
}

Image GlesRenderDevice::readPixels() const {
    Image img;
    if (!gpu_ || gpu_->width <= 0 || gpu_->height <= 0)
        return img;
    img.width = gpu_->width;
    img.height = gpu_->height;
    const std::size_t row = static_cast<std::size_t>(img.width) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(img.height));
    // A kept single-sampled frame is whole where the window may hold only its damaged areas.
    const bool kept = gpu_->keptFrame && gpu_->msaaSamples == 0 && gpu_->msaaFbo;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kept ? gpu_->msaaFbo : 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    img.rgba.resize(bottomUp.size());
    for (int y = 0; y < img.height; ++y)
        std::copy_n(bottomUp.data() + static_cast<std::size_t>(img.height - 1 - y) * row, row,
                    img.rgba.data() + static_cast<std::size_t>(y) * row);
    return img;
}

}  // namespace engine
