/*
 * Reads the HUD layout from a view's JSON and searches for the closest camera position from which
 * a whole board stays in the space the HUD leaves free. ReadHud turns the view into a Hud, and
 * AspectRange gives the span of screens one row has to serve. Frame takes the board's outline from
 * Extent and tests trial positions with Fits, which projects each point and compares it with
 * Hud::ClearBand. Nothing is kept between calls.
 */
#include "game/authoring/CameraFraming.h"

#include <algorithm>
#include <cmath>

namespace Quillory {

namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;

// An absent key counts as success and leaves out untouched, so the caller's default stands. False
// means the key is there but is not an array of exactly two numbers.
bool ReadVec2(const nlohmann::ordered_json& rect, const char* key, glm::vec2& out) {
    auto it = rect.find(key);
    if (it == rect.end())
        return true;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return false;
    out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    return true;
}

// The result points into node, so it holds only while that JSON lives unchanged. With several
// components of the type the first one wins.
const nlohmann::ordered_json* ComponentOf(const nlohmann::ordered_json& node, const char* type) {
    auto components = node.find("components");
    if (components == node.end() || !components->is_array())
        return nullptr;
    for (const auto& c : *components)
        if (c.is_object() && c.value("type", std::string()) == type)
            return &c;
    return nullptr;
}

}  // namespace

glm::vec2 CameraFraming::Hud::ClearBand(float aspect) const {
    // The canvas of a screen 960 high; the shares do not depend on the screen's size.
    const glm::vec2 screen{960.0f * aspect, 960.0f};
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending the logarithms gives widthRatio^(1 - m) * heightRatio^m. With a 540 x 960
    // reference, m = 0.5 and aspect 9/20 the ratios are 0.8 and 1, so the scale is about 0.894 and
    // the canvas about 483 x 1073 units.
    const float w = std::log2(screen.x / referenceResolution.x);
    const float h = std::log2(screen.y / referenceResolution.y);
    const float scale = expand ? std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y)
                               : std::exp2(w + (h - w) * m);
    const glm::vec2 canvas = screen / scale;
    float low = 0.0f, high = canvas.y;
    for (const Panel& p : panels) {
        // Heights count up from the canvas's foot. On a canvas 960 high, a panel with anchor and
        // pivot 1, position -20 and height 100 has its bottom at 840; high drops to 834, which is
        // returned as about 0.74.
        const float bottom = p.anchor.y * canvas.y + p.position.y - p.pivot.y * p.size.y;
        if (p.anchor.y >= 0.5f)
            high = std::min(high, bottom - kHudGap);
        else
            low = std::max(low, bottom + p.size.y + kHudGap);
    }
    return {2.0f * low / canvas.y - 1.0f, 2.0f * high / canvas.y - 1.0f};
}

std::optional<CameraFraming::Hud> CameraFraming::ReadHud(const nlohmann::ordered_json& view,
                                                         std::string& error) {
    Hud hud;
    const nlohmann::ordered_json* canvas = view.is_object() ? ComponentOf(view, "Canvas") : nullptr;
    if (!canvas) {
        error = "the view has no canvas";
        return std::nullopt;
    }
    if (!ReadVec2(*canvas, "referenceResolution", hud.referenceResolution) ||
        hud.referenceResolution.x <= 0.0f || hud.referenceResolution.y <= 0.0f) {
        error = "the canvas's referenceResolution is not two positive numbers";
        return std::nullopt;
    }
    if (auto mode = canvas->find("scaleMode"); mode != canvas->end()) {
        if (!mode->is_string() || (*mode != "ScaleWithScreenSize" && *mode != "Expand")) {
            error = "the canvas does not scale with the screen";
            return std::nullopt;
        }
        hud.expand = *mode == "Expand";
    }
    if (auto m = canvas->find("matchWidthOrHeight"); m != canvas->end()) {
        if (!m->is_number()) {
            error = "the canvas's matchWidthOrHeight is not a number";
            return std::nullopt;
        }
        hud.matchWidthOrHeight = m->get<float>();
    }
    auto children = view.find("children");
    for (const char* name : kHudPanels) {
        // Only direct children are looked at, and the loop does not stop at a match, so the last
        // child of that name decides.
        const nlohmann::ordered_json* rect = nullptr;
        if (children != view.end() && children->is_array())
            for (const auto& child : *children)
                if (child.is_object() && child.value("name", std::string()) == name)
                    rect = ComponentOf(child, "Rect");
        Panel p;
        p.name = name;
        // ClearBand works from a single anchor point, so a stretched rectangle is refused. Vectors
        // the rectangle leaves out keep Panel's defaults: anchor and pivot in the middle, position
        // and size zero.
        if (!rect || rect->contains("anchorMin") || rect->contains("stretch") ||
            !ReadVec2(*rect, "anchor", p.anchor) || !ReadVec2(*rect, "pivot", p.pivot) ||
            !ReadVec2(*rect, "anchoredPosition", p.position) || !ReadVec2(*rect, "size", p.size)) {
            error = std::string("the panel ") + name + " is missing or not a rectangle of one anchor";
            return std::nullopt;
        }
        hud.panels.push_back(p);
    }
    return hud;
}

// Halfway in ratio is the geometric mean: i = 1 gives about 0.456 to 0.510. i must be below
// kAspects.size().
std::pair<float, float> CameraFraming::AspectRange(std::size_t i) {
    const float lo = i == 0 ? kAspects[i] : std::sqrt(kAspects[i - 1] * kAspects[i]);
    const float hi = i + 1 == kAspects.size() ? kAspects[i] : std::sqrt(kAspects[i] * kAspects[i + 1]);
    return {lo, hi};
}

// Three points at each of the four corners are enough: if they lie in front of the camera and
// within straight screen limits, so does everything between them. For width 4 the outer cell
// centres are at 1.5 and the edge points at 2.13.
std::vector<glm::vec3> CameraFraming::Extent(std::int32_t width, std::int32_t height) {
    const float halfW = static_cast<float>(width - 1) / 2.0f;
    const float halfH = static_cast<float>(height - 1) / 2.0f;
    std::vector<glm::vec3> points;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            for (float y : {kFloor, kEdgeTop})
                points.push_back({sx * (halfW + kEdgeReach), y, sz * (halfH + kEdgeReach)});
            points.push_back({sx * (halfW + kPictureReach), kPictureTop, sz * (halfH + kPictureReach)});
        }
    return points;
}

bool CameraFraming::Fits(const Placement& camera, const std::vector<glm::vec3>& points, const Hud& hud,
                         float aspect) {
    const glm::vec2 band = hud.ClearBand(aspect);
    // Device coordinates span 2 across the screen, so a margin of 0.02 of the width takes 0.04 off
    // each side and leaves 0.96.
    const float side = 1.0f - 2.0f * kSideMargin;
    for (const glm::vec3& p : points) {
        const glm::vec3 n = PlayCamera::ToNdc(camera.camYPos, camera.camZPos, aspect, p);
        if (n.z <= 0.1f || std::abs(n.x) > side || n.y < band.x || n.y > band.y)
            return false;
    }
    return true;
}

CameraFraming::Placement CameraFraming::Frame(std::int32_t width, std::int32_t height, const Hud& hud,
                                              float lo, float hi) {
    const std::vector<glm::vec3> points = Extent(width, height);
    const float p = kPitchDegrees * kRadians;
    const glm::vec3 forward{0.0f, -std::sin(p), std::cos(p)};
    auto at = [&](float aim, float distance) {
        // This puts the camera at height distance * sin(p) and depth aim - distance * cos(p), so a
        // larger distance moves it both up and back.
        const glm::vec3 cam = glm::vec3{0.0f, 0.0f, aim} - distance * forward;
        return Placement{cam.y, cam.z};
    };
    // The narrowest screen bounds the sides, the widest the HUD's share; both are checked at both.
    auto fits = [&](const Placement& c) { return Fits(c, points, hud, lo) && Fits(c, points, hud, hi); };
    // The camera looks at a point on the board's axis; the clear band is not centred on the screen,
    // so the aim point slides along z to find the nearest camera that still frames everything.
    float bestAim = 0.0f, bestDistance = 1e9f;
    for (float aim = -4.0f; aim <= 4.0f; aim += 0.02f) {
        // far holds a distance that fits throughout: 300 is tested first, and only a fitting
        // midpoint replaces it. That is why far, not near, is the result. The halving relies on a
        // board that fits at one distance also fitting at greater ones.
        float near = 0.5f, far = 300.0f;
        if (!fits(at(aim, far)))
            continue;
        for (int i = 0; i < 50; ++i) {
            const float mid = (near + far) / 2.0f;
            (fits(at(aim, mid)) ? far : near) = mid;
        }
        if (far < bestDistance)
            bestDistance = far, bestAim = aim;
    }
    // Stored in hundredths: step back until the rounded place still frames everything.
    auto rounded = [](Placement c) {
        return Placement{std::round(c.camYPos * 100.0f) / 100.0f, std::round(c.camZPos * 100.0f) / 100.0f};
    };
    Placement best = rounded(at(bestAim, bestDistance));
    // Rounding moves each coordinate by up to 0.005, which can push a point over a limit. Each
    // step of 0.01 is therefore rounded and tested again, over about 5 units at most.
    for (float d = bestDistance; !fits(best) && d < bestDistance + 5.0f;) {
        d += 0.01f;
        best = rounded(at(bestAim, d));
    }
    return best;
}

}  // namespace Quillory
