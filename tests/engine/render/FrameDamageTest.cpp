// Where one frame differs from the next on screen (damageBetween), from frames the headless backend
// records: what the GLES backend redraws when it spares unchanged pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/render/BackgroundGradient.h"
#include "engine/render/Camera.h"
#include "engine/render/HeadlessRenderDevice.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "support/SteppedWorld.h"

namespace engine {
namespace {

using Kind = FrameDamage::Kind;

// Rectangles here hold their low corner in x and y and their high corner in z and w, so
// containment compares the low sides one way and the high sides the other.
bool contains(const glm::ivec4& outer, const glm::ivec4& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.z >= inner.z && outer.w >= inner.w;
}

// A single area has to contain the whole rectangle. One that is covered by two areas only together
// counts as not covered.
bool covered(const FrameDamage& d, const glm::ivec4& r) {
    for (const glm::ivec4& a : d.areas)
        if (contains(a, r))
            return true;
    return false;
}

// Overlapping areas are counted twice, so the sum is never less than the pixels really covered.
// The product is taken in 64 bits.
long long areaOf(const FrameDamage& d) {
    long long sum = 0;
    for (const glm::ivec4& a : d.areas)
        sum += static_cast<long long>(a.z - a.x) * (a.w - a.y);
    return sum;
}

// Three boxes in a row before a gradient and two sprites above them, drawn once.
struct Scene {
    Scene() {
        Object* cam = world->createObject("Camera");
        cam->setPosition({0, 0, -10});  // looking along +z at the origin
        cam->addComponent<Camera>();
        world->createObject("Backdrop")->addComponent<BackgroundGradient>();
        auto mesh = std::make_shared<Mesh>();
        MeshBuilder(*mesh).box({0, 0, 0}, {1, 1, 1});
        const MaterialPtr material = Material::create("Box", Shading::Lit);
        for (int i = 0; i < 3; ++i) {
            boxes[i] = world->createObject("Box" + std::to_string(i));
            // The unit boxes stand at x = -2.5, 0 and 2.5, which leaves a gap of 1.5 between
            // neighbours, so that damage to one can be told from damage to the next.
            boxes[i]->setPosition({static_cast<float>(i - 1) * 2.5f, 0, 0});
            boxes[i]->addComponent<MeshRenderer>(mesh, material);
        }
        auto dot = std::make_shared<Image>();
        dot->width = dot->height = 2;
        // Two by two pixels of four bytes each, all 255: an opaque white sprite.
        dot->rgba.assign(16, 255);
        for (int i = 0; i < 2; ++i) {
            Object* o = world->createObject("Sprite" + std::to_string(i));
            o->setPosition({static_cast<float>(i) * 3.0f - 1.5f, 3.0f, 0});
            sprites[i] = o->addComponent<SpriteRenderer>();
            sprites[i]->sprite = dot;
        }
        // The device has to be hooked in before the first frame, since afterChange starts from the
        // last frame it recorded.
        world->addFrameHook(&device);
        world.frame();
    }
    // The device is declared after the world and so is destroyed before it. Unhooking it here
    // keeps the world from holding a pointer to a device that is gone.
    ~Scene() { world->removeFrameHook(&device); }
    // The damage between the frame drawn now and the next, after `change`.
    FrameDamage afterChange(const std::function<void()>& change) {
        // This has to be a copy, because the frame drawn below replaces the device's last one and
        // the comparison needs both.
        const RenderFrame before = device.lastFrame();
        change();
        world.frame();
        return damageBetween(before, device.lastFrame());
    }
    // Where a unit box at `at` lies on screen, as the frame's camera projects its corners.
    glm::ivec4 screenBoundsOfBox(glm::vec3 at) const {
        const RenderFrame& f = device.lastFrame();
        // The bounds start inside out, so the first projected corner sets both of them.
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (int c = 0; c < 8; ++c) {
            // The three bits of c pick the side on x, y and z: c = 5 is binary 101 and gives
            // (+0.5, -0.5, +0.5).
            const glm::vec3 p =
                at + glm::vec3(c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f, c & 4 ? 0.5f : -0.5f);
            const glm::vec4 clip = f.projection * f.view * glm::vec4(p, 1.0f);
            // Dividing by w gives -1 to 1 across the screen, which is then mapped to 0 to the
            // width or height: 0 lands in the middle. This holds only for corners in front of the
            // camera, where w is positive.
            const glm::vec2 px((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(f.width),
                               (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(f.height));
            lo = glm::min(lo, px);
            hi = glm::max(hi, px);
        }
        // The casts cut off the fraction, so on screen the high sides may fall up to a pixel short
        // of the true edge.
        return {static_cast<int>(lo.x), static_cast<int>(lo.y), static_cast<int>(hi.x),
                static_cast<int>(hi.y)};
    }
    // Queues a 40 x 20 pixel overlay quad for the next frame.
    void overlayQuad(glm::vec2 at, glm::vec4 color) {
        OverlayQuad q;
        q.corners[0] = at;
        q.corners[1] = at + glm::vec2(40, 0);
        q.corners[2] = at + glm::vec2(40, 20);
        q.corners[3] = at + glm::vec2(0, 20);
        q.color = color;
        world->services().get<OverlayQueue>().layer(0).quads.push_back(q);
    }
    glm::ivec4 wholeScreen() const { return {0, 0, device.lastFrame().width, device.lastFrame().height}; }

    testing::SteppedWorld world;
    HeadlessRenderDevice device;
    Object* boxes[3] = {};
    SpriteRenderer* sprites[2] = {};
};

class FrameDamageTest : public ::testing::Test {
  protected:
    Scene scene;
};

TEST_F(FrameDamageTest, AStillFrameDiffersNowhere) {
    // The frame is still drawn again, so this compares two separately recorded frames of the same
    // scene.
    const FrameDamage d = scene.afterChange([] {});
    EXPECT_EQ(d.kind, Kind::None);
    EXPECT_TRUE(d.areas.empty());
}

TEST_F(FrameDamageTest, AMovedBoxDamagesWhereItWasAndWhereItIsOnly) {
    Object* box = scene.boxes[0];
    // Taken before the move, while position() still gives the old place. The later call reads the
    // new one.
    const glm::ivec4 was = scene.screenBoundsOfBox(box->position());
    const FrameDamage d =
        scene.afterChange([&] { box->setPosition(box->position() + glm::vec3(0, 0.6f, 0)); });
    ASSERT_EQ(d.kind, Kind::Area);
    EXPECT_TRUE(covered(d, was));
    EXPECT_TRUE(covered(d, scene.screenBoundsOfBox(box->position())));
    // The other boxes are not in it.
    for (int i = 1; i < 3; ++i) {
        const glm::ivec4 other = scene.screenBoundsOfBox(scene.boxes[i]->position());
        // The boxes stand in one row and the move is straight up, so being apart on x is enough to
        // show that an area misses its neighbours.
        for (const glm::ivec4& a : d.areas)
            EXPECT_TRUE(a.z <= other.x || a.x >= other.z) << "box " << i;
    }
}

TEST_F(FrameDamageTest, ChangesOfTheWholePictureDamageAllOfIt) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
    };
    const Case cases[] = {
        {"camera moved",
         [](Scene& s) {
             s.world->find("Camera")->setPosition({0, 0.1f, -10});
         }},
        {"a box gone", [](Scene& s) { s.boxes[2]->setActive(false); }},
        {"background colour",
         [](Scene& s) {
             s.world->find("Backdrop")
                 ->getComponent<BackgroundGradient>()
                 ->material->setColor("_TopColor", {1, 0, 0, 1});
         }},
        {"a box reaching behind the eye",
         [](Scene& s) {
             // This is where the camera stands, so the box surrounds the eye. Corners behind the
             // eye have no usable place on screen, and no rectangle can be drawn round the box.
             s.boxes[1]->setPosition({0, 0, -10});
         }},
    };
    for (const Case& c : cases) {
        // Each case gets its own scene, so that an earlier change, such as the moved camera, is
        // not part of the next case's starting frame.
        Scene fresh;
        const FrameDamage d = fresh.afterChange([&] { c.change(fresh); });
        EXPECT_EQ(d.kind, Kind::Whole) << c.what;
        ASSERT_EQ(d.areas.size(), 1u) << c.what;
        EXPECT_EQ(d.areas[0], fresh.wholeScreen()) << c.what;
    }
}

TEST_F(FrameDamageTest, AnOverlayQuadDamagesItsOwnRectangleWithAPixelOfMargin) {
    scene.overlayQuad({100, 200}, {1, 1, 1, 1});
    // The white quad has to be in the frame that afterChange starts from. The two frames then
    // differ in the quad's colour and not in whether it is there.
    scene.world.frame();
    const FrameDamage d = scene.afterChange([&] { scene.overlayQuad({100, 200}, {1, 0, 0, 1}); });
    ASSERT_EQ(d.kind, Kind::Area);
    ASSERT_EQ(d.areas.size(), 1u);
    // The quad spans 100 to 140 on x and 200 to 220 on y. The low sides move out by one, to 99 and
    // 199, and the high sides by two, to 142 and 222.
    EXPECT_EQ(d.areas[0], glm::ivec4(99, 199, 142, 222));
}

TEST_F(FrameDamageTest, WorldQuadsCountByWhatTheyDrawNotByTheirPlaceInTheBatches) {
    // A sprite fading out drops from its batch: only it is damage, the other sprite is not.
    const FrameDamage faded = scene.afterChange([&] { scene.sprites[0]->color.w = 0.0f; });
    ASSERT_EQ(faded.kind, Kind::Area);
    ASSERT_EQ(faded.areas.size(), 1u);
    // The first sprite stands at x = -1.5, in the left half of the picture, and the one that stays
    // at x = 1.5. An area ending before the middle leaves the second one out, although its place
    // in the batch has changed.
    EXPECT_LT(faded.areas[0].z, scene.wholeScreen().z / 2);
    const FrameDamage back = scene.afterChange([&] { scene.sprites[0]->color.w = 1.0f; });
    ASSERT_EQ(back.kind, Kind::Area);
    // Appearing and vanishing damage the same pixels, so both directions give equal areas.
    EXPECT_EQ(back.areas, faded.areas);
}

TEST_F(FrameDamageTest, ManySmallChangesKeepAFewAreasThatCoverThemAll) {
    std::vector<glm::ivec4> quads;
    for (int i = 0; i < 20; ++i) {
        // Five columns 100 apart and four rows 200 apart: i = 7 is column 2, row 1, at (210, 210).
        // With quads of 40 x 20 this leaves gaps of 60 and 180 pixels between them.
        const glm::vec2 at(10.0f + static_cast<float>(i % 5) * 100.0f,
                           10.0f + static_cast<float>(i / 5) * 200.0f);
        scene.overlayQuad(at, {1, 1, 1, 1});
        quads.push_back({static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(at.x) + 40,
                         static_cast<int>(at.y) + 20});
    }
    scene.world.frame();
    // The same twenty places are queued in green, so every quad changes and none moves.
    const FrameDamage d = scene.afterChange([&] {
        for (int i = 0; i < 20; ++i)
            scene.overlayQuad(
                {10.0f + static_cast<float>(i % 5) * 100.0f, 10.0f + static_cast<float>(i / 5) * 200.0f},
                {0, 1, 0, 1});
    });
    ASSERT_EQ(d.kind, Kind::Area);
    EXPECT_LE(d.areas.size(), FrameDamage::kMostAreas);
    for (const glm::ivec4& q : quads)
        EXPECT_TRUE(covered(d, q));
    const glm::ivec4 whole = scene.wholeScreen();
    // Merging areas to stay within the limit may take in unchanged pixels, but the result must
    // still be cheaper than drawing the whole screen again.
    EXPECT_LT(areaOf(d), static_cast<long long>(whole.z) * whole.w);
}

}  // namespace
}  // namespace engine
