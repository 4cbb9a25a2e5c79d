/*
 * Checks how ViewManager creates views from its templates and switches between them. The fixture
 * registers a recording view component, puts a JSON resource in place for each template slot and
 * builds managers on demand. The views append to one shared list of calls, and tests compare that
 * whole list, so a missing, extra or misplaced call fails. Creating a manager already closes its
 * views, which is why tests clear the list before the switch they measure.
 */
#include "game/views/ViewManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/ui/EventDispatcher.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

// The engine builds the views from a component name, so the fixture cannot hand them its list and
// they reach it through this pointer. It is set only from SetUp to TearDown, so views may be shown
// or closed only in that span.
std::vector<std::string>* journal = nullptr;

// A view that writes its lifecycle calls into the journal, named after its object.
class JournalView : public BaseViewController {
  public:
    void OnShow() override { journal->push_back("show " + object().name()); }
    // Closing deactivates the object here, while OnShow leaves the active flag alone. An active
    // object after a show was therefore activated from outside this class.
    void OnClose() override {
        journal->push_back("close " + object().name());
        object().setActive(false);
    }
};

class ViewManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        journal = &calls;
        engine::ComponentRegistry::add<JournalView>("JournalView");
        const char* names[] = {"Store", "Home", "Loading", "Ingame", "Revive", "EndGame", "Level"};
        // The order of names is the slot order, and it needs an entry for each slot. For i = 1 the
        // path is "UI/TestHome" and the object in the JSON is called "TestHome", the name seen in
        // the journal.
        for (int i = 0; i < ViewManager::TemplateCount; ++i) {
            const std::string path = std::string("UI/Test") + names[i];
            sw->resources().addOverride(
                path, std::string(R"({"name": "Test)") + names[i] +
                          R"(", "components": [{"type": "Rect"}, {"type": "JournalView"}]})");
            templates[static_cast<std::size_t>(i)] = path;
        }
    }
    void TearDown() override { journal = nullptr; }

    ViewManager* makeManager(const std::string& name = "ViewManager") {
        // Templates are set before the manager wakes, as a view asset's properties would be.
        engine::Object* o = sw->createObject(name);
        // While the object is inactive, adding the component does not wake the manager;
        // setActive(true) below does, with the templates already in place.
        o->setActive(false);
        auto* manager = o->addComponent<ViewManager>();
        manager->viewTemplates = templates;
        o->setActive(true);
        return manager;
    }

    engine::testing::SteppedWorld sw;
    std::vector<std::string> calls;
    std::array<std::string, ViewManager::TemplateCount> templates;
};

TEST_F(ViewManagerTest, CreatesEveryViewOnceClosedAndNamedAfterItsTemplate) {
    ViewManager* manager = makeManager();
    EXPECT_EQ(calls, (std::vector<std::string>{"close TestStore", "close TestHome", "close TestLoading",
                                               "close TestIngame", "close TestRevive", "close TestEndGame",
                                               "close TestLevel"}));
    EXPECT_TRUE(manager->object().persistent());
    ASSERT_NE(manager->View(ViewType::REVIVE_VIEW), nullptr);
    EXPECT_EQ(manager->View(ViewType::REVIVE_VIEW)->object().name(), "TestRevive");
    EXPECT_FALSE(manager->View(ViewType::HOME_VIEW)->object().activeSelf());
    EXPECT_NE(manager->object().getComponentInChildren<engine::ui::EventDispatcher>(true), nullptr);
    EXPECT_EQ(manager->CurrentViewController(), nullptr);
}

TEST_F(ViewManagerTest, ShowingAViewClosesTheCurrentOneFirst) {
    ViewManager* manager = makeManager();
    calls.clear();
    manager->OnShowView(ViewType::INGAME_VIEW);
    manager->OnShowView(ViewType::REVIVE_VIEW);
    EXPECT_EQ(calls, (std::vector<std::string>{"show TestIngame", "close TestIngame", "show TestRevive"}));
    EXPECT_EQ(manager->ActiveViewType(), ViewType::REVIVE_VIEW);
    EXPECT_TRUE(manager->View(ViewType::REVIVE_VIEW)->object().activeSelf());
    EXPECT_FALSE(manager->View(ViewType::INGAME_VIEW)->object().activeSelf());

    // The current view again: closed and opened once more.
    calls.clear();
    manager->OnShowView(ViewType::REVIVE_VIEW);
    EXPECT_EQ(calls, (std::vector<std::string>{"close TestRevive", "show TestRevive"}));
    EXPECT_TRUE(manager->View(ViewType::REVIVE_VIEW)->object().activeSelf());
}

TEST_F(ViewManagerTest, AnUnknownTypeClosesTheCurrentViewAndShowsNothing) {
    for (int unknown : {2, 3, -1, 9, 100}) {
        // The first pass makes the manager and later passes reuse it. From the second pass on the
        // Level view is still current, so showing Home closes it first, and the clear below drops
        // those entries.
        ViewManager* manager = ViewManager::Instance() ? ViewManager::Instance() : makeManager();
        manager->OnShowView(ViewType::HOME_VIEW);
        calls.clear();
        manager->OnShowView(static_cast<ViewType>(unknown));
        EXPECT_EQ(calls, (std::vector<std::string>{"close TestHome"})) << unknown;
        EXPECT_EQ(manager->ActiveViewType(), ViewType::HOME_VIEW) << unknown;
        EXPECT_EQ(manager->CurrentViewController(), manager->View(ViewType::HOME_VIEW)) << unknown;
        // Still recorded as current: the next switch closes it again.
        calls.clear();
        manager->OnShowView(ViewType::LEVEL_VIEW);
        EXPECT_EQ(calls, (std::vector<std::string>{"close TestHome", "show TestLevel"})) << unknown;
    }
}

TEST_F(ViewManagerTest, ASecondManagerDestroysItselfAndMakesNoViews) {
    ViewManager* first = makeManager();
    calls.clear();
    // The manager removes itself while waking, so the result is held in a Ref, which must read as
    // empty once its target is destroyed.
    engine::Ref<ViewManager> second = makeManager("ViewManager (2)");
    EXPECT_FALSE(second);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ViewManager::Instance(), first);
    EXPECT_EQ(sw->find("ViewManager (2)"), nullptr);
}

TEST_F(ViewManagerTest, AnEmptySlotShowsNothingButTheSwitchStillHappens) {
    // This must happen before makeManager, which copies the array into the manager. Slot 0 is the
    // one behind IAP_VIEW.
    templates[0] = "";
    ViewManager* manager = makeManager();
    EXPECT_EQ(manager->IAPViewController(), nullptr);
    manager->OnShowView(ViewType::HOME_VIEW);
    calls.clear();
    manager->OnShowView(ViewType::IAP_VIEW);
    EXPECT_EQ(calls, (std::vector<std::string>{"close TestHome"}));
    // Unlike an unknown type, a known type with an empty slot does become the active type, so the
    // current controller is null rather than still Home.
    EXPECT_EQ(manager->ActiveViewType(), ViewType::IAP_VIEW);
    EXPECT_EQ(manager->CurrentViewController(), nullptr);
}

}  // namespace
}  // namespace Quillory
