/*
 * Loads TrueType files and rasterises them with stb_truetype into square coverage atlases, then
 * answers lookups for glyphs and atlases. fromFiles starts one bake per face; each bake reads its
 * file, starts one packAtlas task per size and gathers the results in size order. The two face
 * bakes write to the same Font at once without a lock, which holds because each fills its own
 * atlas list and only the regular one sets the line metrics. After that the lookups only read, and
 * they return references into the font or to static empty values.
 */
#include "engine/ui/Font.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <fstream>
#include <future>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine::ui {

namespace {
// Must stay ascending and end at kBakeSize: atlasFor takes the first size that is large enough,
// and glyph() reads its layout metrics from the last.
constexpr float kBakeSizes[] = {18.0f, 36.0f, Font::kBakeSize};
constexpr int kMaxAtlasSide = 4096;
// Shipped with the game (with their licences), since a phone or a browser has no system fonts.
constexpr const char* kBodyFile = "Fonts/DejaVuSans.ttf";
constexpr const char* kDisplayFile = "Fonts/Quicksand-Bold.ttf";

struct Range {
    char32_t first;
    char32_t last;
};
// Both ends are inclusive, so {0x20, 0x7E} stands for 95 characters.
constexpr Range kRanges[] = {{0x20, 0x7E},     {0xA0, 0xFF},     {0x2010, 0x2027}, {0x2030, 0x203A},
                             {0x20AC, 0x20AC}, {0x2190, 0x2193}, {0x2605, 0x2606}, {0x2713, 0x2717},
                             {0x25B2, 0x25BC}, {0x2122, 0x2122}};

// After stbtt_InitFont, info points into the buffer of bytes, so bytes must neither change nor go
// away while info is in use, and a copied FaceData would still refer to the original's buffer.
struct FaceData {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

bool loadFace(const std::string& path, FaceData& face) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    face.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The empty check comes first because stb_truetype reads the header without knowing the
    // buffer's length.
    return !face.bytes.empty() &&
           stbtt_InitFont(&face.info, face.bytes.data(), stbtt_GetFontOffsetForIndex(face.bytes.data(), 0));
}

// The characters of the ranges the face lacks and the fallback has.
std::vector<int> borrowedCodepoints(const stbtt_fontinfo& info, const FaceData* fallback) {
    std::vector<int> borrowed;
    if (!fallback)
        return borrowed;
    // Glyph index 0 means the face has no glyph for the character. A character missing from both
    // faces is not borrowed and later shows as '?'.
    for (const Range& r : kRanges)
        for (char32_t cp = r.first; cp <= r.last; ++cp)
            if (!stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) &&
                stbtt_FindGlyphIndex(&fallback->info, static_cast<int>(cp)))
                borrowed.push_back(static_cast<int>(cp));
    return borrowed;
}

// Packs every range at one size into the smallest square atlas that holds it; characters the face
// lacks come from the fallback face (scaled to the same em) when it has them.
bool packAtlas(const stbtt_fontinfo& info, const std::vector<unsigned char>& data, float size,
               const FaceData* fallback, Font::Atlas& out) {
    const std::vector<int> borrowed = borrowedCodepoints(info, fallback);
    // Tries 256, 512, 1024, 2048 and 4096 in turn. Each try starts again with a blank bitmap and a
    // new packer, since a failed one may be partly filled.
    for (int side = 256; side <= kMaxAtlasSide; side *= 2) {
        std::vector<unsigned char> coverage(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
        stbtt_pack_context pack;
        // The padding of 2 keeps texels between neighbouring glyphs, so filtered sampling does not
        // pick up the edge of another glyph.
        if (!stbtt_PackBegin(&pack, coverage.data(), side, side, 0, 2, nullptr))
            return false;
        std::vector<std::vector<stbtt_packedchar>> chars;
        std::vector<stbtt_pack_range> ranges;
        for (const Range& r : kRanges)
            chars.emplace_back(r.last - r.first + 1);
        for (std::size_t i = 0; i < std::size(kRanges); ++i) {
            stbtt_pack_range pr{};
            // STBTT_POINT_SIZE makes the size mean pixels per em instead of ascent-to-descent
            // height. That gives both faces the same em and agrees with the per-em line metrics
            // set in bake.
            pr.font_size = STBTT_POINT_SIZE(size);
            pr.first_unicode_codepoint_in_range = static_cast<int>(kRanges[i].first);
            pr.num_chars = static_cast<int>(chars[i].size());
            pr.chardata_for_range = chars[i].data();
            ranges.push_back(pr);
        }
        int ok = stbtt_PackFontRanges(&pack, data.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
        std::vector<stbtt_packedchar> borrowedChars(borrowed.size());
        // Packs into the same open context, so borrowed glyphs take the space the face's own
        // glyphs left and share their texture. If they do not fit, the whole atlas is retried at
        // the next side.
        if (ok && !borrowed.empty()) {
            stbtt_pack_range pr{};
            pr.font_size = STBTT_POINT_SIZE(size);
            pr.array_of_unicode_codepoints = const_cast<int*>(borrowed.data());
            pr.num_chars = static_cast<int>(borrowed.size());
            pr.chardata_for_range = borrowedChars.data();
            ok = stbtt_PackFontRanges(&pack, fallback->bytes.data(), 0, &pr, 1);
        }
        stbtt_PackEnd(&pack);
        if (!ok)
            continue;  // did not fit: a larger atlas

        out.bakeSize = size;
        const float inv = 1.0f / static_cast<float>(side);
        auto keep = [&out, inv](char32_t cp, const stbtt_packedchar& c) {
            Font::Glyph g;
            g.advance = c.xadvance;
            g.offsetMin = {c.xoff, c.yoff};
            g.offsetMax = {c.xoff2, c.yoff2};
            g.uvMin = {static_cast<float>(c.x0) * inv, static_cast<float>(c.y0) * inv};
            g.uvMax = {static_cast<float>(c.x1) * inv, static_cast<float>(c.y1) * inv};
            // A space has an empty box: it is kept for its advance but marked as having nothing to
            // draw.
            g.visible = c.x1 > c.x0 && c.y1 > c.y0;
            out.glyphs[cp] = g;
        };
        for (std::size_t i = 0; i < std::size(kRanges); ++i) {
            for (std::size_t k = 0; k < chars[i].size(); ++k) {
                const char32_t cp = kRanges[i].first + static_cast<char32_t>(k);
                // Characters the face lacks were in the packed ranges too, but are left out here;
                // otherwise the face's missing-glyph box would be stored and Atlas::glyph would
                // never reach its '?' fallback.
                if (stbtt_FindGlyphIndex(&info, static_cast<int>(cp)))
                    keep(cp, chars[i][k]);
            }
        }
        for (std::size_t k = 0; k < borrowed.size(); ++k)
            keep(static_cast<char32_t>(borrowed[k]), borrowedChars[k]);
        auto image = std::make_shared<Image>();
        image->width = image->height = side;
        image->rgba.resize(coverage.size() * 4);
        // White texels with the coverage as alpha let the text colour tint the glyph by plain
        // multiplication.
        for (std::size_t i = 0; i < coverage.size(); ++i) {
            image->rgba[i * 4 + 0] = 255;
            image->rgba[i * 4 + 1] = 255;
            image->rgba[i * 4 + 2] = 255;
            image->rgba[i * 4 + 3] = coverage[i];
        }
        out.image = image;
        return true;
    }
    return false;
}
}  // namespace

// Bakes run side by side where there are threads; the browser build has one thread, and a bake
// there runs when its result is asked for.
#ifdef __EMSCRIPTEN__
constexpr std::launch kBakeLaunch = std::launch::deferred;
#else
constexpr std::launch kBakeLaunch = std::launch::async;
#endif

const Font& Font::builtin() {
    // The static is initialised once, even when threads race to the first call, and the packaged
    // root is read only then.
    static const std::unique_ptr<Font> font = fromFiles((Resources::packagedRoot() / kBodyFile).string(),
                                                        (Resources::packagedRoot() / kDisplayFile).string());
    return *font;
}

std::unique_ptr<Font> Font::fromFiles(const std::string& regularPath, const std::string& boldPath) {
    auto font = std::make_unique<Font>();
    // The two faces bake side by side (each its sizes side by side): a cold start waits for them.
    auto boldBake = std::async(kBakeLaunch, [&] { return font->bake(boldPath, true, regularPath); });
    const bool regular = font->bake(regularPath, false, {});
    // Waits for the bold bake before bold_ is read below; with a deferred launch, this call is
    // what runs it.
    const bool bold = boldBake.get();
    // The copied atlases share their images through shared_ptr, so only the glyph tables are
    // duplicated.
    if (!bold && regular)
        font->bold_ = font->regular_;
    font->loaded_ = regular;
    if (!regular)
        log::error("Font: cannot load the default font. path={}", regularPath);
    return font;
}

bool Font::bake(const std::string& path, bool bold, const std::string& fallbackPath) {
    FaceData face;
    if (!loadFace(path, face))
        return false;
    FaceData fallbackFace;
    // A fallback that cannot be loaded does not fail the bake; the face then simply borrows
    // nothing.
    const FaceData* fallback =
        !fallbackPath.empty() && loadFace(fallbackPath, fallbackFace) ? &fallbackFace : nullptr;
    const stbtt_fontinfo& info = face.info;
    const std::vector<unsigned char>& data = face.bytes;
    auto& atlases = bold ? bold_ : regular_;
    std::vector<std::future<Atlas>> bakes;
    // size is captured by value because the loop variable changes while tasks run. The references
    // stay valid because every future is waited for before face and fallbackFace go out of scope.
    for (float size : kBakeSizes)
        bakes.push_back(std::async(kBakeLaunch, [&info, &data, &path, fallback, size] {
            Atlas atlas;
            if (!packAtlas(info, data, size, fallback, atlas)) {
                log::error("Font: the glyphs do not fit an atlas. path={} size={}", path, size);
                atlas = Atlas{};
            }
            return atlas;
        }));
    bool ok = true;
    // Collecting in launch order keeps the list ascending whichever task finishes first.
    for (auto& bake : bakes) {
        Atlas atlas = bake.get();
        ok = ok && atlas.image != nullptr;
        atlases.push_back(std::move(atlas));
    }
    if (!ok) {
        // A weight is kept with all its sizes or not at all, so a non-empty list always ends with
        // the kBakeSize atlas.
        atlases.clear();
        return false;
    }
    if (!bold) {
        int a = 0, d = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &a, &d, &gap);
        // The scale for a 1-pixel em turns font units into fractions of an em: with 2048 units per
        // em, an ascent of 1536 becomes 0.75. stb_truetype gives descent as negative below the
        // baseline, hence the sign change.
        const float em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
        ascent_ = static_cast<float>(a) * em;
        descent_ = -static_cast<float>(d) * em;
        lineGap_ = static_cast<float>(gap) * em;
    }
    return true;
}

const Font::Glyph& Font::Atlas::glyph(char32_t cp) const {
    static const Glyph none;
    if (auto it = glyphs.find(cp); it != glyphs.end())
        return it->second;
    if (auto it = glyphs.find(U'?'); it != glyphs.end())
        return it->second;
    return none;
}

const Font::Atlas& Font::atlasFor(float pixelSize, bool bold) const {
    static const Atlas empty;
    const auto& atlases = bold ? bold_ : regular_;
    // With bakes at 18, 36 and 64, text of 18 pixels uses the 18 bake, 20 uses the 36 one, and 90
    // finds none and enlarges the 64 one.
    for (const Atlas& a : atlases)
        if (a.bakeSize >= pixelSize)
            return a;
    return atlases.empty() ? empty : atlases.back();
}

const Font::Glyph& Font::glyph(char32_t cp, bool bold) const {
    static const Glyph none;
    const auto& atlases = bold ? bold_ : regular_;
    return atlases.empty() ? none : atlases.back().glyph(cp);
}

}  // namespace engine::ui
