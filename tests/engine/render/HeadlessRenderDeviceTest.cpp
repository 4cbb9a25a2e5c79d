// What the renderer would draw, read from the headless backend's recorded frame.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/Object.h"
#include "engine/render/BackgroundGradient.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/HeadlessRenderDevice.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"
#include "engine/ui/Font.h"
#include "support/SteppedWorld.h"

namespace engine {
namespace {

// Each call makes a separate mesh, even though the shapes are equal. Tests about batching rely on
// this: they share one pointer to get one batch and call twice to get two.
MeshPtr cubeMesh() {
    auto m = std::make_shared<Mesh>();
    MeshBuilder(*m).box({0, 0, 0}, {1, 1, 1});
    return m;
}

// Runs a stepped world with one camera and records what each frame would draw. The device is
// registered as a frame hook, so world.frame() both advances the world and renews what frame()
// returns. Changes to the scene show up only after the next world.frame(), and instances have to
// be looked up again then.
class RenderFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        camera = world->createObject("Camera");
        camera->setPosition({0, 0, -10});  // looking along +z at the origin
        camera->addComponent<Camera>();
        world->addFrameHook(&device);
    }
    // The mesh or the material may be null; such a renderer exists in the world but must not reach
    // the frame. The returned component leads back to its object through object().
    MeshRenderer* addCube(const std::string& name, glm::vec3 at, MeshPtr mesh, MaterialPtr material) {
        Object* o = world->createObject(name);
        o->setPosition(at);
        return o->addComponent<MeshRenderer>(std::move(mesh), std::move(material));
    }
    const RenderFrame& frame() { return device.lastFrame(); }

    testing::SteppedWorld world;
    HeadlessRenderDevice device;
    Object* camera = nullptr;
};

TEST_F(RenderFrameTest, SharedPropertyBlockColoursEachObjectWithoutTouchingTheMaterial) {
    const MeshPtr mesh = cubeMesh();
    const MaterialPtr material = Material::create("Block", Shading::Lit, {0.5f, 0.5f, 0.5f, 1.0f});
    const glm::vec4 colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    MaterialPropertyBlock block;  // one block, refilled for every renderer
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i) {
        MeshRenderer* r = addCube("Block" + std::to_string(i), {static_cast<float>(i), 0, 0}, mesh, material);
        block.setColor("_Color", colors[i]);
        r->setPropertyBlock(block);
        renderers.push_back(r);
    }
    MeshRenderer* plain = addCube("Plain", {0, 2, 0}, mesh, material);
    world.frame();

    // The colour travels with the instance and not with the material, so four cubes in four
    // colours still fit one batch.
    ASSERT_EQ(frame().opaque.size(), 1u) << "one mesh and one material make one batch";
    for (int i = 0; i < 3; ++i) {
        const DrawInstance* inst = frame().instanceOf(&renderers[i]->object());
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->color, colors[i]);
    }
    // This cube has no property block and falls back to the colour of the material, which the
    // blocks of the others must have left alone.
    EXPECT_EQ(frame().instanceOf(&plain->object())->color, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(material->getColor("_Color"), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));

    // Changing the shared block afterwards does not reach renderers that already copied it.
    block.setColor("_Color", {1, 1, 1, 1});
    world.frame();
    EXPECT_EQ(frame().instanceOf(&renderers[0]->object())->color, colors[0]);
}

TEST_F(RenderFrameTest, DrawCallsDoNotGrowWithTheNumberOfObjectsSharingMeshAndMaterial) {
    const MeshPtr mesh = cubeMesh();
    const MaterialPtr material = Material::create("Block");
    MaterialPropertyBlock block;
    // Minus one means not measured yet. The round with a single object fills it in, and the rounds
    // with 20 and 500 are held against that number.
    int drawCallsWithOne = -1;
    int made = 0;
    // 500 cubes in rows of 30 cover x 0 to 29 and y 0 to 16, so the camera stands level with their
    // middle. Any cube outside the view would be culled and upset the instance count.
    camera->setPosition({14.5f, 8.0f, -60.0f});  // far enough back to see them all
    for (int target : {1, 20, 500}) {
        // made carries over between rounds, so each one only adds what is lacking: 1, then 19,
        // then 480 cubes.
        for (; made < target; ++made) {
            MeshRenderer* r = addCube("B", {static_cast<float>(made % 30), static_cast<float>(made / 30), 0},
                                      mesh, material);
            block.setColor("_Color", {static_cast<float>(made % 7) / 7.0f, 0.2f, 0.8f, 1.0f});
            r->setPropertyBlock(block);
        }
        world.frame();
        EXPECT_EQ(frame().meshInstanceCount(), static_cast<std::size_t>(target));
        if (drawCallsWithOne < 0)
            drawCallsWithOne = frame().drawCalls();
        EXPECT_EQ(frame().drawCalls(), drawCallsWithOne) << target << " objects";
    }
}

TEST_F(RenderFrameTest, BatchesSplitByMeshAndMaterialAndSkipWhatIsNotShown) {
    const MeshPtr meshA = cubeMesh(), meshB = cubeMesh();
    const MaterialPtr matA = Material::create("A"), matB = Material::create("B");
    addCube("AA", {0, 0, 0}, meshA, matA);
    addCube("AB", {1, 0, 0}, meshA, matB);
    addCube("BA", {2, 0, 0}, meshB, matA);
    addCube("AA2", {3, 0, 0}, meshA, matA);
    // Hidden is switched off through its object, Disabled through the renderer alone; either is
    // enough to keep a cube out of the frame.
    addCube("Hidden", {4, 0, 0}, meshA, matA)->object().setActive(false);
    addCube("Disabled", {5, 0, 0}, meshA, matA)->setEnabled(false);
    addCube("NoMesh", {6, 0, 0}, nullptr, matA);
    addCube("NoMaterial", {7, 0, 0}, meshA, nullptr);
    world.frame();

    // The pairs in use are meshA with matA, meshA with matB and meshB with matA. The first holds
    // AA and AA2, which makes four instances in three batches.
    ASSERT_EQ(frame().opaque.size(), 3u);
    EXPECT_EQ(frame().opaque[0].instances.size(), 2u);
    EXPECT_EQ(frame().meshInstanceCount(), 4u);
    for (const char* name : {"Hidden", "Disabled", "NoMesh", "NoMaterial"})
        EXPECT_EQ(frame().instanceOf(world->find(name)), nullptr) << name;
    // The instance carries the object's world transform.
    EXPECT_EQ(glm::vec3(frame().instanceOf(world->find("BA"))->model[3]), glm::vec3(2, 0, 0));
}

TEST_F(RenderFrameTest, TransparentSurfacesFollowTheOpaqueSceneFarthestFirst) {
    const MeshPtr mesh = cubeMesh();
    const MaterialPtr glass = Material::create("Ice", Shading::Lit, {0.8f, 0.9f, 1.0f, 0.5f});
    glass->blend = BlendMode::Transparent;
    // From the camera at z = -10 these lie 8, 15 and 11 away. They are made in neither sorted
    // order, so the expected result cannot come from creation order.
    addCube("Near", {0, 0, -2}, mesh, glass);
    addCube("Far", {0, 0, 5}, mesh, glass);
    addCube("Middle", {0, 0, 1}, mesh, glass);
    addCube("Solid", {0, 0, 0}, mesh, Material::create("Solid"));
    world.frame();

    EXPECT_EQ(frame().opaque.size(), 1u);
    // Mesh and material are shared, yet merging the three would tie them to one place in the order
    // and break the sorting by distance.
    ASSERT_EQ(frame().transparent.size(), 3u) << "each transparent object sorts on its own";
    const char* order[3] = {"Far", "Middle", "Near"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame().transparent[i].instances[0].object, world->find(order[i]));
}

TEST_F(RenderFrameTest, BackgroundGradientReadsItsTwoColourProperties) {
    world.frame();
    EXPECT_FALSE(frame().hasGradient);
    // Without a gradient the background is the plain colour of the camera.
    EXPECT_EQ(frame().clearColor, camera->getComponent<Camera>()->backgroundColor);

    auto* gradient = world->createObject("Background")->addComponent<BackgroundGradient>();
    gradient->material->setColor("_TopColor", {0.1f, 0.2f, 0.3f, 1.0f});
    gradient->material->setColor("_BottomColor", {0.9f, 0.8f, 0.7f, 1.0f});
    world.frame();
    EXPECT_TRUE(frame().hasGradient);
    EXPECT_EQ(frame().gradientTop, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(frame().gradientBottom, glm::vec4(0.9f, 0.8f, 0.7f, 1.0f));
}

TEST_F(RenderFrameTest, LightComesFromTheFirstDirectionalLightOrADefault) {
    world.frame();
    // With no light in the world the frame still carries a usable unit direction.
    EXPECT_NEAR(glm::length(frame().light.direction), 1.0f, 1e-5f);
    EXPECT_LT(frame().light.direction.y, 0.0f) << "the default light shines downwards";

    Object* sun = world->createObject("Sun");
    // Turning 90 degrees about x takes forward from (0, 0, 1) to (0, -1, 0), the direction
    // expected below.
    sun->setEulerAngles({90, 0, 0});  // forward turned to point down
    auto* light = sun->addComponent<DirectionalLight>();
    light->ambient = {0.2f, 0.2f, 0.2f};
    world.frame();
    EXPECT_NEAR(frame().light.direction.y, -1.0f, 1e-5f);
    EXPECT_EQ(frame().light.ambient, glm::vec3(0.2f));
}

TEST_F(RenderFrameTest, SpritesLinesAndParticlesBecomeCameraSortedQuads) {
    auto image = std::make_shared<Image>();
    image->width = image->height = 1;
    image->rgba = {255, 255, 255, 255};
    Object* a = world->createObject("SpriteA");
    a->setPosition({0, 0, 4});
    auto* spriteA = a->addComponent<SpriteRenderer>();
    spriteA->sprite = image;
    spriteA->billboard = true;
    spriteA->size = {2, 1};
    Object* b = world->createObject("SpriteB");
    b->setPosition({0, 0, 1});
    b->addComponent<SpriteRenderer>()->sprite = image;
    auto* line = world->createObject("Line")->addComponent<LineRenderer>();
    // Three points make two segments, and each segment becomes one quad.
    line->points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    Object* fx = world->createObject("Effect");
    auto* emitter = fx->addComponent<ParticleEmitter>();
    emitter->settings.burstCount = 12;
    emitter->play();
    world.frame();

    std::size_t sprites = 0, lines = 0, particles = 0;
    // The conditional yields one of the three counters itself, not a copy, so the sum lands in the
    // chosen one. Kinds other than Sprite and Line count as particles.
    for (const QuadBatch& q : frame().quads) {
        (q.kind == QuadKind::Sprite ? sprites
         : q.kind == QuadKind::Line ? lines
                                    : particles) += q.quadCount();
        EXPECT_EQ(q.vertices.size() % 4, 0u);
    }
    EXPECT_EQ(sprites, 2u);
    EXPECT_EQ(lines, 2u);
    // Compared with the particles the emitter holds after the frame and not with the burst count
    // of 12.
    EXPECT_EQ(particles, emitter->particles().size());

    // The two sprites share a texture; the farther one is drawn first.
    const QuadBatch* spriteBatch = nullptr;
    // This keeps the last sprite batch found; the check for two quads then proves that it holds
    // both sprites.
    for (const QuadBatch& q : frame().quads)
        if (q.kind == QuadKind::Sprite)
            spriteBatch = &q;
    ASSERT_NE(spriteBatch, nullptr);
    ASSERT_EQ(spriteBatch->quadCount(), 2u) << "same texture, one batch";
    // SpriteA at z = 4 is 14 from the camera and SpriteB at z = 1 is 11, so the quad of SpriteA
    // comes first. A billboard facing along z has all its corners at the depth of its object.
    EXPECT_FLOAT_EQ(spriteBatch->vertices[0].position.z, 4.0f);
    // The billboard spans its size across the screen.
    EXPECT_FLOAT_EQ(spriteBatch->vertices[1].position.x - spriteBatch->vertices[0].position.x, 2.0f);
}

TEST_F(RenderFrameTest, WorldTextBecomesGlyphQuadsCentredOnItsObject) {
    if (!ui::Font::builtin().loaded())
        GTEST_SKIP() << "no built-in font on this machine";
    Object* o = world->createObject("Countdown");
    o->setPosition({1, 0, 2});
    auto* text = o->addComponent<WorldText>();
    text->size = 0.5f;
    struct Case {
        const char* text;
        std::size_t quads;
    };
    // A space takes up room but draws no quad. The two bytes c3 a9 are one accented letter in
    // UTF-8, so five bytes give three quads. The byte ff is never valid in UTF-8 and still has to
    // draw one quad.
    for (const Case& c :
         {Case{"12", 2}, Case{"1 2", 2}, Case{"", 0}, Case{"\xc3\xa9t\xc3\xa9", 3}, Case{"\xff", 1}}) {
        text->text = c.text;
        world.frame();
        std::size_t quads = 0;
        float minX = 1e9f, maxX = -1e9f;
        // The text is the only thing in this scene that makes quads, so every batch of the frame
        // belongs to it.
        for (const QuadBatch& q : frame().quads) {
            quads += q.quadCount();
            EXPECT_EQ(q.texture, ui::Font::builtin().atlasFor(ui::Font::kBakeSize, true).image);
            for (const QuadVertex& v : q.vertices)
                minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
        }
        EXPECT_EQ(quads, c.quads) << c.text;
        if (quads > 0) {
            // The object sits at x = 1, so the leftmost and rightmost corners must average to
            // about that. The width limit below is four times the text size, 2.0.
            EXPECT_NEAR((minX + maxX) * 0.5f, 1.0f, 0.06f) << c.text << " is centred";
            EXPECT_LT(maxX - minX, 0.5f * 4) << c.text;
        }
    }
}

TEST_F(RenderFrameTest, OverlayLayersAreDrawnInSortingOrderAndTheQueueIsCleared) {
    auto& overlay = world->services().get<OverlayQueue>();
    addCube("Cube", {0, 0, 0}, cubeMesh(), Material::create("M"));
    // The layers are filled in the order 5, -1, 2, so the device has to sort them itself.
    for (int order : {5, -1, 2})
        overlay.layer(order).quads.push_back(OverlayQuad{});
    world.frame();

    ASSERT_EQ(frame().overlay.size(), 3u);
    EXPECT_EQ(frame().overlay[0].sortingOrder, -1);
    EXPECT_EQ(frame().overlay[1].sortingOrder, 2);
    EXPECT_EQ(frame().overlay[2].sortingOrder, 5);
    // The queue must be empty after a frame, or these three layers would be drawn again and the
    // count of one further down would fail.
    EXPECT_TRUE(overlay.layers().empty());

    // Without a camera the scene is skipped but the overlay is still drawn.
    camera->setActive(false);
    overlay.layer(0).quads.push_back(OverlayQuad{});
    world.frame();
    EXPECT_FALSE(frame().hasCamera);
    EXPECT_TRUE(frame().opaque.empty());
    EXPECT_EQ(frame().overlay.size(), 1u);
}

TEST_F(RenderFrameTest, MeshesWhollyOutsideTheViewAreLeftOut) {
    // The camera at z = -10 looks along +z with a 60 degree vertical view.
    const MeshPtr mesh = cubeMesh();
    const MaterialPtr material = Material::create("Block", Shading::Lit);
    // Culling has to go by the scaled extent and not by the centre. JustPokingIn spans x 3.1 to
    // 4.1 and so crosses 3.25. BigEnoughToReachIn is 60 wide around x = 40, so it starts at x =
    // 10; at its back, z = 30, the view reaches to about x = 13.
    struct Case {
        const char* name;
        glm::vec3 at;
        float scale;
        bool drawn;
    } cases[] = {
        {"InFront", {0, 0, 0}, 1.0f, true},
        {"Behind", {0, 0, -20}, 1.0f, false},
        {"FarToTheRight", {40, 0, 0}, 1.0f, false},
        {"JustPokingIn", {3.6f, 0, 0}, 1.0f, true},  // the view ends at x = 3.25 there
        {"BeyondTheFarPlane", {0, 0, 2000}, 1.0f, false},
        {"BigEnoughToReachIn", {40, 0, 0}, 60.0f, true},
        {"Above", {0, 30, 0}, 1.0f, false},
    };
    for (const Case& c : cases)
        addCube(c.name, c.at, mesh, material)->object().setLocalScale(glm::vec3(c.scale));
    world.frame();
    for (const Case& c : cases)
        EXPECT_EQ(frame().instanceOf(world->find(c.name)) != nullptr, c.drawn) << c.name;
}

TEST_F(RenderFrameTest, TheMainCameraFollowsEnablingAndTheHierarchyOrder) {
    // A second camera first in the hierarchy takes over while it is enabled and marked main.
    Object* front = world->createObject("Front");
    front->setPosition({0, 0, 10});
    // Cameras are considered in hierarchy order. The camera of the fixture was created first, so
    // this one has to be moved ahead of it to win.
    front->setSiblingIndex(0);
    auto* frontCam = front->addComponent<Camera>();
    Camera* back = camera->getComponent<Camera>();
    EXPECT_EQ(Camera::main(world.world()), frontCam);
    frontCam->isMain = false;
    EXPECT_EQ(Camera::main(world.world()), back);
    frontCam->isMain = true;
    front->setActive(false);
    EXPECT_EQ(Camera::main(world.world()), back);
    front->setActive(true);
    EXPECT_EQ(Camera::main(world.world()), frontCam);
    frontCam->setEnabled(false);
    EXPECT_EQ(Camera::main(world.world()), back);
    // Only the component is destroyed here, and its object stays. With frontCam disabled no camera
    // is left, and main() must report that at once, without a frame in between.
    back->destroy();
    EXPECT_EQ(Camera::main(world.world()), nullptr);
    frontCam->setEnabled(true);
    EXPECT_EQ(Camera::main(world.world()), frontCam);
    // Destroying the whole object must take its camera out of the choice just as promptly.
    front->destroy();
    EXPECT_EQ(Camera::main(world.world()), nullptr);
}

// The fixture brings its own device, so this test does without it and takes the one the world
// provides by default. That device too draws nothing until it is added as a frame hook.
TEST(RenderDeviceService, DefaultIsHeadlessAndCountsFrames) {
    testing::SteppedWorld world;
    RenderDevice& device = world->services().get<RenderDevice>();
    EXPECT_NE(dynamic_cast<HeadlessRenderDevice*>(&device), nullptr);
    world->addFrameHook(&device);
    world.frames(3);
    EXPECT_EQ(device.framesRendered(), 3);
    EXPECT_EQ(device.lastFrame().width, 540);
    EXPECT_EQ(device.lastFrame().height, 960);
}

}  // namespace
}  // namespace engine
