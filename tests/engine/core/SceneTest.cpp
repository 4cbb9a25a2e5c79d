/*
 * Checks how scenes are replaced, in code or from JSON assets. Builders are registered by name, a
 * load is requested, and the change takes place at the next frame unless loadNow is used. Objects
 * marked persistent are carried over with their children, while others are destroyed and their
 * handles read as absent. An unknown name must be refused without touching the current scene.
 */
#include <gtest/gtest.h>

#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "support/SteppedWorld.h"

using namespace engine;
using engine::testing::SteppedWorld;

namespace {

class SceneTest : public ::testing::Test {
  protected:
    // Each builder makes one root with a name of its own, so finding that root tells which scene
    // is in place.
    void SetUp() override {
        sw->scenes().registerScene("Home", [](World& w) { w.createObject("HomeRoot"); });
        sw->scenes().registerScene("Level", [](World& w) { w.createObject("LevelRoot"); });
    }
    SteppedWorld sw;
};

// The operation is handed out before the first wait, so the caller can read it as soon as
// startRoutine returns. The predicate holds its own share, which keeps the operation alive while
// it is polled.
Routine loadAndWait(World* w, std::shared_ptr<AsyncOperation>* out, bool* done) {
    *out = w->scenes().loadSceneAsync("Level");
    auto op = *out;
    auto loaded = WaitUntil::owning([op] { return op->isDone; });
    co_await loaded;
    *done = true;
}

struct Tick : Component {
    int updates = 0;
    void update(float) override { ++updates; }
};

}  // namespace

TEST_F(SceneTest, LoadReplacesTheSceneButKeepsPersistentObjects) {
    ASSERT_TRUE(sw->scenes().loadNow("Home"));
    Object* services = sw->createObject("Services");
    services->setPersistent(true);
    Object* servicesChild = sw->createObject("Sound", services);
    Object* stray = sw->createObject("Stray");
    Ref<Object> strayRef = stray;

    // True means the request was accepted; the old scene is still there until the frame below.
    ASSERT_TRUE(sw->scenes().loadScene("Level"));
    EXPECT_NE(sw->find("HomeRoot"), nullptr);  // takes place at the start of the next frame
    sw.frame();
    EXPECT_EQ(sw->find("HomeRoot"), nullptr);
    EXPECT_NE(sw->find("LevelRoot"), nullptr);
    EXPECT_EQ(sw->find("Services/Sound"), servicesChild);
    EXPECT_FALSE(strayRef);
    EXPECT_EQ(sw->scenes().activeScene(), "Level");
}

TEST_F(SceneTest, AsyncLoadReportsDoneAfterAFrame) {
    Object* holder = sw->createObject("Loader");
    // The routine's host has to outlive the scene change, or the load would end the very routine
    // that is waiting for it.
    holder->setPersistent(true);
    auto* c = holder->addComponent<Tick>();
    std::shared_ptr<AsyncOperation> op;
    bool done = false;
    c->startRoutine(loadAndWait(&sw.world(), &op, &done));
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->isDone);
    sw.frame();
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed);
    EXPECT_TRUE(done);  // the waiting routine resumed in the frame of the load
    EXPECT_NE(sw->find("LevelRoot"), nullptr);
}

TEST_F(SceneTest, UnknownScenesAreRefusedAndNothingChanges) {
    sw->scenes().loadNow("Home");
    auto op = sw->scenes().loadSceneAsync("Nowhere");
    // A refused load is already done and also failed, so code waiting on isDone does not hang; it
    // has to look at failed to tell the two outcomes apart.
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(op->failed);
    EXPECT_FALSE(sw->scenes().loadScene("Nowhere"));
    sw.frame();
    EXPECT_NE(sw->find("HomeRoot"), nullptr);
}

TEST_F(SceneTest, ScenesCanComeFromAssets) {
    ComponentRegistry::add<Tick>("Tick");
    sw->resources().addOverride("Scenes/Menu", R"({"objects": [
        {"name": "Camera", "position": [0, 5, -5], "children": [{"name": "Rig", "components": [{"type": "Tick"}]}]},
        {"name": "Hidden", "active": false}
    ]})");
    // "Menu" has no registered builder, so it is found as the asset "Scenes/Menu". Its component
    // type must be registered by then.
    ASSERT_TRUE(sw->scenes().loadNow("Menu"));
    Object* rig = sw->find("Camera/Rig");
    ASSERT_NE(rig, nullptr);
    // The rig gives no position of its own, so it sits where its parent is.
    EXPECT_EQ(rig->position(), glm::vec3(0, 5, -5));
    sw.frame();
    EXPECT_EQ(rig->getComponent<Tick>()->updates, 1);
    EXPECT_FALSE(sw->find("Hidden")->activeSelf());
}
