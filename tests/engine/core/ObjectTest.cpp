/*
 * Exercises objects, their hierarchy and their components inside a world that is stepped by hand.
 * Recorder components append their callbacks to a journal, so the tests can compare exact
 * sequences and see what happens at the call itself and what waits for a frame. The rest covers
 * activation, lookups by path and type, handles, transforms, reparenting, single-instance policies
 * and the order of the root list. The fixture points the journal at its own log before a test body
 * runs, and this has to happen before a Recorder is added.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <string>
#include <vector>

#include "engine/core/Singleton.h"
#include "support/SteppedWorld.h"

using namespace engine;
using engine::testing::SteppedWorld;

namespace {

// Components write through this pointer because they have no access to the fixture; SetUp aims it
// at the current test's log.
std::vector<std::string>* journal = nullptr;

// The tag tells several recorders apart in one log. Each callback adds exactly one entry, so
// comparing the whole log also catches a callback that ran twice.
struct Recorder : Component {
    std::string tag;
    explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
    void awake() override { journal->push_back(tag + ":awake"); }
    void onEnable() override { journal->push_back(tag + ":enable"); }
    void start() override { journal->push_back(tag + ":start"); }
    void update(float) override { journal->push_back(tag + ":update"); }
    void onDisable() override { journal->push_back(tag + ":disable"); }
    void onDestroy() override { journal->push_back(tag + ":destroy"); }
};

bool near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}

class ObjectTest : public ::testing::Test {
  protected:
    void SetUp() override { journal = &log; }
    // Declared before the world, so it is destroyed after it: a callback running while the world
    // is torn down still finds a live log.
    std::vector<std::string> log;
    SteppedWorld sw;
};

}  // namespace

TEST_F(ObjectTest, ComponentLifecycleRunsInOrder) {
    Object* o = sw->createObject("a");
    o->addComponent<Recorder>();
    // Waking and enabling happen inside addComponent, with no frame needed. Starting is put off to
    // the first frame, where it comes just before the first update.
    EXPECT_EQ(log, (std::vector<std::string>{"r:awake", "r:enable"}));
    sw.frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"r:awake", "r:enable", "r:start", "r:update", "r:update"}));
    log.clear();
    o->setActive(false);
    sw.frame();
    o->setActive(true);
    o->destroy();
    // The frame spent inactive adds nothing, and switching back on does not repeat awake or start.
    // Destroying an active object disables its component first, and both entries are there without
    // another frame.
    EXPECT_EQ(log, (std::vector<std::string>{"r:disable", "r:enable", "r:disable", "r:destroy"}));
}

TEST_F(ObjectTest, AwakeWaitsUntilTheObjectIsFirstActive) {
    Object* parent = sw->createObject("p");
    parent->setActive(false);
    Object* child = sw->createObject("c", parent);
    child->addComponent<Recorder>();
    sw.frame();
    // The child's own flag is on; the inactive parent alone holds back awake, even across a frame.
    EXPECT_TRUE(log.empty());
    parent->setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"r:awake", "r:enable"}));
}

TEST_F(ObjectTest, DisabledComponentsSkipUpdateButStillWake) {
    Object* o = sw->createObject("a");
    auto* r = o->addComponent<Recorder>();
    r->setEnabled(false);
    sw.frame();
    // Awake and enable had already run when the component was added. The frame then brings neither
    // start nor update.
    EXPECT_EQ(log, (std::vector<std::string>{"r:awake", "r:enable", "r:disable"}));
}

TEST_F(ObjectTest, ActiveInHierarchyFollowsEveryAncestor) {
    Object* a = sw->createObject("a");
    Object* b = sw->createObject("b", a);
    Object* c = sw->createObject("c", b);
    b->setActive(false);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_FALSE(c->activeInHierarchy());
    // activeSelf reads the object's own flag, which switching off the parent leaves alone. Moving
    // the object out from under that parent is therefore enough to make it active again.
    EXPECT_TRUE(c->activeSelf());
    c->setParent(a);
    EXPECT_TRUE(c->activeInHierarchy());
}

TEST_F(ObjectTest, FindsChildrenByPathIncludingInactiveOnes) {
    Object* card = sw->createObject("Card");
    Object* row = sw->createObject("AgreementRow", card);
    Object* link = sw->createObject("TermsLink", row);
    row->setActive(false);
    EXPECT_EQ(card->find("AgreementRow/TermsLink"), link);
    EXPECT_EQ(sw->find("Card/AgreementRow/TermsLink"), link);
    EXPECT_EQ(card->find("AgreementRow/Missing"), nullptr);
    EXPECT_EQ(card->find("Missing/TermsLink"), nullptr);
    EXPECT_EQ(sw->find("Card"), card);
}

TEST_F(ObjectTest, HandlesToDestroyedObjectsAndComponentsReadAsAbsent) {
    Object* a = sw->createObject("a");
    Object* b = sw->createObject("b", a);
    auto* r = b->addComponent<Recorder>();
    Ref<Object> ra = a, rb = b;
    Ref<Recorder> rr = r;
    EXPECT_TRUE(rb);
    // Destruction takes the whole subtree and its components at once: all three handles read as
    // absent before a frame has passed, though the memory is still held.
    a->destroy();
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rr);
    EXPECT_EQ(sw->find("a"), nullptr);
    sw.frame();  // memory released at the end of the frame; handles stay absent
    EXPECT_EQ(rb.get(), nullptr);
    EXPECT_EQ(sw->objectCount(), 0u);
}

TEST_F(ObjectTest, WorldAndLocalTransformsCompose) {
    Object* p = sw->createObject("p");
    p->setPosition({1, 0, 2});
    p->setEulerAngles({0, 90, 0});
    p->setLocalScale({2, 2, 2});
    Object* c = sw->createObject("c", p);
    c->setLocalPosition({0, 0, 1});
    // Positive turns about the vertical axis carry +z towards +x.
    EXPECT_TRUE(near(c->position(), {3, 0, 2}));
    EXPECT_TRUE(near(p->forward(), {1, 0, 0}));
    c->setPosition({1, 4, 2});
    // The world offset from the parent is (0,4,0). A turn about the vertical axis leaves it alone,
    // and dividing by the scale of 2 gives (0,2,0).
    EXPECT_TRUE(near(c->localPosition(), {0, 2, 0}));
    EXPECT_TRUE(near(c->inverseTransformPoint(c->position()), {0, 0, 0}));

    // Reparenting keeps the world pose by default.
    const glm::vec3 before = c->position();
    c->setParent(nullptr);
    EXPECT_TRUE(near(c->position(), before));
}

TEST_F(ObjectTest, EulerHelpersRoundTrip) {
    for (glm::vec3 e :
         {glm::vec3(0, 90, 0), glm::vec3(30, 45, 10), glm::vec3(0, 270, 0), glm::vec3(10, 0, 350)}) {
        const glm::vec3 back = quatToEuler(eulerToQuat(e));
        // A quaternion and its negative are the same rotation, so either sign passes. Angles are
        // not compared directly for x and z, where 350 may just as well come back as -10.
        EXPECT_TRUE(glm::all(glm::epsilonEqual(eulerToQuat(back), eulerToQuat(e), 1e-4f)) ||
                    glm::all(glm::epsilonEqual(-eulerToQuat(back), eulerToQuat(e), 1e-4f)))
            << e.x << "," << e.y << "," << e.z;
        // The heading has to survive as the same number: 270 must not return as -90.
        EXPECT_NEAR(back.y, e.y, 1e-3f);
    }
}

TEST_F(ObjectTest, ZeroScaleDoesNotPoisonInverseTransforms) {
    Object* p = sw->createObject("p");
    p->setLocalScale({1, 1, 0});
    const glm::vec3 local = p->inverseTransformPoint({2, 3, 4});
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));
    // Undoing a z scale of 0 would divide 4 by 0 and spread infinities or NaN into later results;
    // the flattened axis is expected to read 0 instead.
    EXPECT_TRUE(near(local, {2, 3, 0}));
}

TEST_F(ObjectTest, ReparentingUnderOwnChildIsRefused) {
    Object* a = sw->createObject("a");
    Object* b = sw->createObject("b", a);
    // Accepting this would make a loop of parents, on which any walk up or down the tree would not
    // end. The call has no effect, and both links stay as they were.
    a->setParent(b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), a);
}

TEST_F(ObjectTest, ComponentLookupsWalkTheHierarchy) {
    Object* a = sw->createObject("a");
    Object* b = sw->createObject("b", a);
    Object* c = sw->createObject("c", b);
    auto* rc = c->addComponent<Recorder>("c");
    auto* rb = b->addComponent<Recorder>("b");
    // The downward search meets b before the deeper c. The upward search begins at the object
    // itself, so c finds its own recorder and not b's.
    EXPECT_EQ(a->getComponentInChildren<Recorder>(), rb);
    EXPECT_EQ(c->getComponentInParent<Recorder>(), rc);
    EXPECT_EQ(a->getComponentsInChildren<Recorder>().size(), 2u);
    b->setActive(false);
    // Switching off b hides c as well, so nothing is found unless inactive objects are asked for.
    EXPECT_EQ(a->getComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(a->getComponentInChildren<Recorder>(true), rb);
}

TEST_F(ObjectTest, ComponentsAddedDuringUpdateStartNextFrame) {
    struct Spawner : Component {
        void update(float) override {
            // The flag keeps it to one recorder; without it a new one would be added on every
            // update.
            if (!done)
                object().addComponent<Recorder>("late"), done = true;
        }
        bool done = false;
    };
    sw->createObject("s")->addComponent<Spawner>();
    sw.frame();
    // The newcomer wakes and is enabled inside the update that adds it, but is neither started nor
    // updated in that same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"late:awake", "late:enable"}));
    sw.frame();
    EXPECT_EQ(log.back(), "late:update");
}

namespace {
struct LongLived : Singleton<LongLived, SingletonPolicy::KeepFirst> {};
struct SceneLevel : Singleton<SceneLevel, SingletonPolicy::Replace> {};
}  // namespace

// With KeepFirst the latecomer loses and its whole object is destroyed, not just the component.
// With Replace the newest instance takes over while the older object lives on, so the older one's
// later destruction must not clear the instance that replaced it.
TEST_F(ObjectTest, SingleInstancePolicies) {
    Object* first = sw->createObject("first");
    auto* a = first->addComponent<LongLived>();
    Object* second = sw->createObject("second");
    second->addComponent<LongLived>();
    EXPECT_EQ(LongLived::Instance(), a);
    EXPECT_TRUE(second->destroyed());

    auto* s1 = sw->createObject("s1")->addComponent<SceneLevel>();
    auto* s2 = sw->createObject("s2")->addComponent<SceneLevel>();
    EXPECT_EQ(SceneLevel::Instance(), s2);
    s1->object().destroy();
    EXPECT_EQ(SceneLevel::Instance(), s2);
    s2->object().destroy();
    EXPECT_EQ(SceneLevel::Instance(), nullptr);
}

// Roots leave their list in constant time and the list closes up later: whatever the traffic, the
// roots read in the order they became roots, and finding, sibling places and moves agree with it.
TEST_F(ObjectTest, RootsKeepTheirOrderWhileManyComeAndGo) {
    Object* holder = sw->createObject("holder");
    std::vector<Object*> expected{holder};
    for (int i = 0; i < 300; ++i)
        expected.push_back(sw->createObject("r" + std::to_string(i)));
    // Compares the full order, then samples every 37th root for its sibling index, and finds the
    // last one by name. A failed ASSERT leaves this lambda but not the test, so the step name
    // shows where the order first broke.
    auto check = [&](const char* step) {
        ASSERT_EQ(sw->roots(), expected) << step;
        for (std::size_t i = 0; i < expected.size(); i += 37)
            EXPECT_EQ(expected[i]->siblingIndex(), static_cast<int>(i)) << step;
        EXPECT_EQ(sw->find(expected.back()->name()), expected.back()) << step;
    };
    check("made");
    // Two in three go under the holder, from the back and from the front alike.
    for (std::size_t i = expected.size() - 1; i >= 1; --i)
        if (i % 3 != 0) {
            // Going from the back keeps the lower indices valid while entries are erased. Of 301
            // roots, the 200 whose index is not a multiple of 3 move. Index 1, which is r0, goes
            // last and so becomes the holder's last child.
            expected[i]->setParent(holder);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
        }
    check("moved under the holder");
    EXPECT_EQ(sw->find("r1"), nullptr);
    EXPECT_EQ(sw->find("holder/r0"), holder->child(holder->childCount() - 1)) << "the last one moved";
    // Some come back (to the end of the roots), some of the others are destroyed.
    const std::vector<Object*> held = holder->children();
    // The loop walks a copy of the child list, because setParent takes children out of the
    // holder's own list. Every other one of the 200 returns, leaving 100 under the holder and 201
    // roots.
    for (std::size_t i = 0; i < held.size(); i += 2) {
        held[i]->setParent(nullptr);
        expected.push_back(held[i]);
    }
    // Starts at the last but one and stops above index 1, so the holder at index 0 and the newest
    // root survive. Indices 199, 194, down to 4 are destroyed: 40 objects, leaving 161 roots.
    for (auto i = static_cast<std::ptrdiff_t>(expected.size()) - 2; i > 1; i -= 5) {
        expected[static_cast<std::size_t>(i)]->destroy();
        expected.erase(expected.begin() + i);
    }
    check("back and destroyed");
    // Index 1 puts the last root directly behind the holder; the expected list makes the same move
    // by inserting a copy and dropping the old entry.
    expected.back()->setSiblingIndex(1);
    expected.insert(expected.begin() + 1, expected.back());
    expected.pop_back();
    check("moved to the front");
    // The frame releases the memory of the destroyed objects, which must not disturb the order of
    // those that remain.
    sw.frame();
    check("after a frame");

    // The holder now has dozens of children; switching it off and on reaches every one of them.
    ASSERT_GT(holder->childCount(), 40u);
    holder->setActive(false);
    for (Object* c : holder->children())
        EXPECT_FALSE(c->activeInHierarchy());
    holder->setActive(true);
    for (Object* c : holder->children())
        EXPECT_TRUE(c->activeInHierarchy());
}
