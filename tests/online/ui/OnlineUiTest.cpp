/*
 * Drives the online UI in a stepped world: views loaded from resource paths onto one lasting
 * canvas, short floating messages on a canvas of their own, and the label component that fills in
 * texts by key. The static entry points take no world, yet their objects turn up in the fixture's
 * world, where the tests look them up by name and read their rectangles. Time passes only when a
 * test steps it, so layout, scene changes and message lifetimes are checked at exact moments. The
 * placement tests build a page of plain texts and buttons first, then show a message and compare
 * screen rectangles.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "online/ui/OnlineToast.h"
#include "online/ui/OnlineViewLayer.h"
#include "online/ui/ScaleRate.h"
#include "online/ui/TextSet.h"
#include "online/ui/TopLayerView.h"
#include "online/ui/UIBlock.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

// Each test gets a fresh fixture, so canvases and messages of one test do not reach the next.
class OnlineUiTest : public ::testing::Test {
  protected:
    // Registers two view assets as inline JSON, so the tests need no asset files. "UI/Nope" is
    // deliberately left unregistered for the missing-view test.
    void SetUp() override {
        sw->resources().addOverride("UI/LoginGatewayView", R"({"name": "LoginGatewayView"})");
        sw->resources().addOverride("UI/Common/GiftCode",
                                    R"({"name": "GiftCode", "components": [{"type": "Rect"}],
            "children": [{"name": "Title", "components": [{"type": "Label"},
                {"type": "TextSet", "StrKey": "giftCodePrompt", "UseKey": true}]},
                {"name": "Block", "components": [{"type": "Rect", "stretch": true}, {"type": "UIBlock"},
                {"type": "ScaleRate", "UseMinner": true}]}]})");
    }
    // Messages now on screen, oldest first. The canvas does not exist until a first message is
    // shown, and that counts as none, so tests may ask at any time.
    std::vector<engine::Object*> Toasts() {
        engine::Object* canvas = sw->find(OnlineToast::CanvasName);
        return canvas ? canvas->children() : std::vector<engine::Object*>{};
    }

    // The arrow reaches the world itself (objects, resources, services), while the dot drives time
    // through frame() and seconds().
    engine::testing::SteppedWorld sw;
    // Declared after the world, so it is destroyed first.
    engine::log::LogCapture log;
};

// The canvas is made by the first load and shared by later ones. Its sorting order is the highest
// asked for so far: 5000, then 3000 leaves it at 5000, then 6000 raises it. Order among the views
// comes from child order instead, which is why the gift view sits on top despite its lower number.
TEST_F(OnlineUiTest, ViewsLoadOntoOneCanvasWhoseOrderOnlyRises) {
    EXPECT_EQ(OnlineViewLayer::onlineCanvas(), nullptr);
    engine::Object* login = OnlineViewLayer::LoadViewObj("UI/LoginGatewayView", 5000);
    ASSERT_TRUE(login);
    engine::ui::Canvas* canvas = OnlineViewLayer::onlineCanvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->object().name(), "OnlineUIRoot");
    EXPECT_TRUE(canvas->object().persistent());
    EXPECT_EQ(canvas->scaleMode, engine::ui::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(canvas->referenceResolution, glm::vec2(1080.0f, 1920.0f));
    EXPECT_FLOAT_EQ(canvas->matchWidthOrHeight, 0.5f);
    EXPECT_TRUE(canvas->receivesTouches);
    EXPECT_EQ(canvas->sortingOrder, 5000);

    engine::Object* gift = OnlineViewLayer::LoadViewObj("UI/Common/GiftCode", 3000);
    ASSERT_TRUE(gift);
    EXPECT_EQ(canvas->sortingOrder, 5000);
    EXPECT_EQ(canvas->object().children().back(), gift) << "the newest view is on top";
    EXPECT_EQ(OnlineViewLayer::EnsureCanvas(6000).sortingOrder, 6000);

    // The views survive a scene change with their canvas.
    sw->scenes().registerScene("Other", [](engine::World&) {});
    // The scene change needs a frame to take effect. If the canvas did not persist, the saved
    // pointer would dangle, so the check after it is an ASSERT that ends the test before the
    // pointer is used again.
    sw->scenes().loadScene("Other");
    sw.frame();
    ASSERT_EQ(OnlineViewLayer::onlineCanvas(), canvas);

    // Closing takes effect at once, as the count is read with no frame between, and closing null
    // is harmless. The one child left is the gift view.
    OnlineViewLayer::CloseView(login);
    OnlineViewLayer::CloseView(nullptr);
    EXPECT_EQ(canvas->object().childCount(), 1u);
    // Clearing removes the remaining views but not the canvas, so later loads can go on using it.
    // Here the count is read after a frame.
    OnlineViewLayer::ClearInfo();
    sw.frame();
    EXPECT_EQ(canvas->object().childCount(), 0u);
    EXPECT_EQ(OnlineViewLayer::onlineCanvas(), canvas) << "the canvas stays";
}

// The asset must be looked up before the canvas is made; the other way round, a wrong path would
// leave an empty canvas behind.
TEST_F(OnlineUiTest, AMissingViewIsLoggedAndGivesNone) {
    EXPECT_EQ(OnlineViewLayer::LoadViewObj("UI/Nope", 3000), nullptr);
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "Online ViewManager: missing Resources/UI/Nope"));
    EXPECT_EQ(OnlineViewLayer::onlineCanvas(), nullptr) << "nothing is made for a view that is not there";
}

TEST_F(OnlineUiTest, ViewAssetsUseTheOnlineComponents) {
    engine::Object* gift = OnlineViewLayer::LoadViewObj("UI/Common/GiftCode", 3000);
    ASSERT_TRUE(gift);
    // Read before any frame has run, so the key must already be resolved while the view loads.
    EXPECT_EQ(gift->find("Title")->getComponent<engine::ui::Label>()->text, "Enter Redeem code");
    engine::Object* block = gift->find("Block");
    ASSERT_TRUE(block->getComponent<UIBlock>());
    EXPECT_TRUE(block->getComponent<ScaleRate>()->UseMinner);
    sw.frame();
    const auto size = engine::ui::UiRect::frameOf(*block).size;
    // A quarter of the size lies inside the block whether the point is measured from its corner or
    // its centre. The block has no Picture or Label, so it is UIBlock that must make it answer the
    // ray, and the first hit must be the block, ahead of the title.
    auto hits = engine::ui::UiSystem::ensure(sw.world())
                    .raycastAll(engine::ui::UiRect::frameOf(*block).screenPoint(size * 0.25f));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), block) << "the invisible block takes the press";
}

// Width is held between 280 and 780, and height follows the text. The long case opens with a
// 200-letter word, so a text that offers no space to break at must still stay within 780.
TEST_F(OnlineUiTest, ToastsAreSizedByTheirText) {
    struct Case {
        std::string message;
        float width;
        bool wraps;
    } cases[] = {
        {"Hi", 280.0f, false},
        {std::string(200, 'W') + " and a lot more words to wrap across several lines of the toast", 780.0f,
         true},
    };
    for (const auto& c : cases) {
        engine::Object* panel = OnlineToast::Show(c.message);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->name(), "OnlineToastPanel");
        auto& rect = *panel->getComponent<engine::ui::UiRect>();
        EXPECT_FLOAT_EQ(rect.sizeDelta.x, c.width) << c.message;
        auto* label = panel->find("Message")->getComponent<engine::ui::Label>();
        // One line of the built-in font at 46 is a little over 52 high, so the panel is just above
        // its 104 minimum; a wrapped message grows by whole lines.
        const float line = label->preferredHeightForWidth(10000.0f);
        // 684 is the widest panel, 780, less 96 of side padding; 52 is the padding above and below
        // together. The short message fits on one line at either width, so the same formula serves
        // both cases.
        EXPECT_FLOAT_EQ(rect.sizeDelta.y, std::max(104.0f, label->preferredHeightForWidth(684.0f) + 52.0f));
        // With a line of about 52, two lines need roughly 2 * 52 + 52 = 156, and the 1 taken off
        // is tolerance. One line comes to about 104 and must stay under 110.
        if (c.wraps)
            EXPECT_GT(rect.sizeDelta.y, 2 * line + 52.0f - 1.0f);
        else
            EXPECT_LT(rect.sizeDelta.y, 110.0f);
        // Equal anchors pin the panel to a single point, so sizeDelta above is its real size. The
        // usual 0.65 holds here only because nothing else is on screen to keep clear of.
        EXPECT_EQ(rect.anchorMin, glm::vec2(0.5f, 0.65f));
        EXPECT_EQ(rect.anchorMax, glm::vec2(0.5f, 0.65f));
        EXPECT_EQ(label->text, c.message);
        EXPECT_FLOAT_EQ(label->fontSize, 46.0f);
        // The text must not catch presses meant for what lies beneath it.
        EXPECT_FALSE(label->raycastTarget);
        EXPECT_EQ(label->alignment, engine::ui::TextAlignment::MiddleCenter);
        panel->destroy();  // the next one on an empty screen again
        sw.frame();
    }
    // Far above the 3000 to 6000 used for views in these tests, so a message is drawn over any of
    // them.
    auto* canvas = sw->find("OnlineToastCanvas")->getComponent<engine::ui::Canvas>();
    EXPECT_GE(canvas->sortingOrder, 20000);
    EXPECT_TRUE(canvas->object().persistent());
}

// A message floats where it covers nothing a player reads or presses: at 65 % of the height when
// that is clear, else at the nearest clear height; a second one keeps clear of the first; with no
// clear height left a veil dims the screen behind it.
TEST_F(OnlineUiTest, ToastsFloatWhereTheyCoverNoContent) {
    // The screen has the same size as the page's reference resolution, so one canvas unit is one
    // pixel and the numbers below can be read as screen positions.
    auto& screen = sw->services().get<engine::Screen>();
    screen.width = 1080;
    screen.height = 1920;
    auto* page = engine::ui::Canvas::createOverlay(sw.world(), "Page", 10, {1080.0f, 1920.0f});
    // Anchored to the middle of the bottom edge, so centreY is the height of the text's centre
    // above the bottom of the screen.
    auto text = [&](const char* name, float centreY, float height) {
        engine::Object* o = sw->createObject(name, &page->object());
        auto& r = engine::ui::rectOf(*o);
        r.setAnchors({0.5f, 0.0f});
        r.anchoredPosition = {0.0f, centreY};
        r.sizeDelta = {900.0f, height};
        o->addComponent<engine::ui::Label>()->text = name;
        return o;
    };
    auto bounds = [](engine::Object* o) { return engine::ui::UiRect::frameOf(*o).screenBounds(); };
    // Compares heights only, as all these boxes cross the middle of the screen; y is the bottom
    // and w the top. Boxes that just touch count as apart.
    auto apart = [](glm::vec4 a, glm::vec4 b) { return a.w <= b.y || b.w <= a.y; };

    // The centre is at 1248 and the text spans 1188 to 1308. A message of the minimum height 104
    // centred there would span 1196 to 1300, wholly on the title, so it has to move.
    engine::Object* title = text("Title", 0.65f * 1920.0f, 120.0f);  // where a message would float
    engine::Object* first = OnlineToast::Show("First");
    ASSERT_TRUE(first);
    const float y1 = first->getComponent<engine::ui::UiRect>()->anchorMin.y;
    EXPECT_NE(y1, OnlineToast::UsualHeight);
    // 0.12 of the height is about 230 pixels, which leaves room to step past the title but not to
    // jump to a far end of the screen.
    EXPECT_NEAR(y1, OnlineToast::UsualHeight, 0.12f) << "the nearest clear height";
    EXPECT_TRUE(apart(bounds(first), bounds(title)));
    // The first message is still up and counts as content too, so this one has two boxes to avoid.
    // A clear height still exists, hence no veil.
    engine::Object* second = OnlineToast::Show("Second");
    EXPECT_TRUE(apart(bounds(second), bounds(title)));
    EXPECT_TRUE(apart(bounds(second), bounds(first)));
    EXPECT_FALSE(second->find("Veil")->activeSelf());

    // A screen full of text: the message keeps its usual height over a veil.
    sw.seconds(OnlineToast::LifeSeconds + 0.1);
    ASSERT_TRUE(Toasts().empty());
    title->destroy();
    // Spans 10 to 1910, leaving strips of 10 pixels at the top and bottom, too thin for any
    // message.
    text("Wall", 960.0f, 1900.0f);
    sw.frame();
    engine::Object* veiled = OnlineToast::Show("Third");
    EXPECT_FLOAT_EQ(veiled->getComponent<engine::ui::UiRect>()->anchorMin.y, OnlineToast::UsualHeight);
    EXPECT_TRUE(veiled->find("Veil")->activeSelf());
    // The veil may reach past the screen but must not fall short of an edge, or an undimmed strip
    // would show.
    const glm::vec4 veil = bounds(veiled->find("Veil"));
    EXPECT_LE(veil.x, 0.0f);
    EXPECT_LE(veil.y, 0.0f);
    EXPECT_GE(veil.z, 1080.0f);
    EXPECT_GE(veil.w, 1920.0f);
}

// A screen with no clear place, like a store of rows each with its buy button: the message covers
// texts over a veil but never a button a player might press through it, and goes beside the middle
// when that is what keeps it off the buttons. A screen that is buttons everywhere leaves it at its
// usual place over the veil.
TEST_F(OnlineUiTest, AMessageWithNoClearPlaceStillKeepsOffTheButtons) {
    auto& screen = sw->services().get<engine::Screen>();
    screen.width = 1080;
    screen.height = 1920;
    auto* page = engine::ui::Canvas::createOverlay(sw.world(), "Page", 10, {1080.0f, 1920.0f});
    std::vector<engine::Object*> buttons;
    // The box is left, bottom, right, top in pixels from the bottom left corner. Buttons are also
    // collected, so that each can be checked against the message.
    auto add = [&](const char* name, glm::vec4 box, bool button) {
        engine::Object* o = sw->createObject(name, &page->object());
        auto& r = engine::ui::rectOf(*o);
        r.setAnchors({0.0f, 0.0f});
        r.pivot = {0.0f, 0.0f};
        r.anchoredPosition = {box.x, box.y};
        r.sizeDelta = {box.z - box.x, box.w - box.y};
        if (button) {
            o->addComponent<engine::ui::Picture>();
            o->addComponent<engine::ui::Button>();
            buttons.push_back(o);
        } else {
            o->addComponent<engine::ui::Label>()->text = name;
        }
        return o;
    };
    // A header with a close button at its right; below it rows from top to bottom, each a name
    // at the left and a buy button at the right, 20 apart.
    add("Title", {300.0f, 1740.0f, 780.0f, 1880.0f}, false);
    add("Close", {900.0f, 1750.0f, 1040.0f, 1880.0f}, true);
    // Tops run from 1700 down to 100, which makes eleven rows, the last one partly below the
    // screen. The 20-pixel gaps cannot hold a message at least 104 high, so every place covers
    // something.
    for (float top = 1700.0f; top > 0.0f; top -= 160.0f) {
        add("Name", {40.0f, top - 140.0f, 640.0f, top}, false);
        add("Buy", {700.0f, top - 140.0f, 1040.0f, top}, true);
    }
    sw.frame();
    auto bounds = [](const engine::Object* o) { return engine::ui::UiRect::frameOf(*o).screenBounds(); };
    // Needs a true overlap on both axes, since here a message may also clear a button by moving
    // sideways. Shared edges do not count.
    auto overlaps = [](glm::vec4 a, glm::vec4 b) {
        return std::min(a.z, b.z) > std::max(a.x, b.x) && std::min(a.w, b.w) > std::max(a.y, b.y);
    };

    struct Case {
        const char* message;
        bool aside;  // too wide for the middle of the header without reaching the close button
    };
    // A 280-wide message centred at 540 spans 400 to 680 and misses the buy buttons, which start
    // at 700. One of the full 780 would span 150 to 930 and reach the close button at 900, so it
    // has to shift left. It cannot sit beside the buy buttons either, with only 700 pixels to
    // their left.
    for (const Case c :
         {Case{"Saved.", false}, Case{"Purchase could not be started. Please try again.", true}}) {
        SCOPED_TRACE(c.message);
        engine::Object* toast = OnlineToast::Show(c.message);
        ASSERT_TRUE(toast);
        sw.frame();
        EXPECT_TRUE(toast->find("Veil")->activeSelf()) << "it covers texts, so the screen is dimmed";
        // Measures the card and not the whole message, because the veil is also a child and spans
        // the screen, buttons included.
        const glm::vec4 box = bounds(toast->find("Card"));
        for (const engine::Object* b : buttons)
            EXPECT_FALSE(overlaps(box, bounds(b))) << "over a button at " << bounds(b).y;
        EXPECT_GE(box.x, OnlineToast::EdgeMargin);
        EXPECT_LE(box.z, 1080.0f - OnlineToast::EdgeMargin);
        const float x = toast->getComponent<engine::ui::UiRect>()->anchorMin.x;
        if (c.aside)
            EXPECT_LT(x, 0.5f);
        else
            EXPECT_FLOAT_EQ(x, 0.5f);
        // Takes the message away before the next case, which would otherwise have to be placed
        // around it.
        toast->destroy();
        sw.frame();
    }

    // Buttons everywhere: the usual place, over the veil.
    for (engine::Object* o : page->object().children())
        o->destroy();
    // Leaves only 20 pixels free on each side, so no position avoids the button and the search has
    // to fall back.
    add("Wall", {20.0f, 20.0f, 1060.0f, 1900.0f}, true);
    sw.frame();
    engine::Object* toast = OnlineToast::Show("Saved.");
    ASSERT_TRUE(toast);
    const auto* rect = toast->getComponent<engine::ui::UiRect>();
    EXPECT_EQ(rect->anchorMin, glm::vec2(0.5f, OnlineToast::UsualHeight));
    EXPECT_TRUE(toast->find("Veil")->activeSelf());
}

TEST_F(OnlineUiTest, FloatingMessagesStackAndEachLeavesAfterTwoSeconds) {
    // An empty message is dropped entirely: no panel and no log line.
    TopLayerView::FloatingTextRaw("");
    EXPECT_TRUE(Toasts().empty());
    EXPECT_TRUE(log.lines().empty());

    // This form takes a key and logs the text found for it, while the raw form shows its argument
    // as given.
    TopLayerView::FloatingText("payment_canceled");
    EXPECT_TRUE(log.contains(engine::log::Level::Info, "OnlineToast: Payment canceled."));
    sw.seconds(1.0);
    TopLayerView::FloatingTextRaw("Second message");
    ASSERT_EQ(Toasts().size(), 2u);
    EXPECT_EQ(Toasts().back()->find("Message")->getComponent<engine::ui::Label>()->text, "Second message");

    // The clock is now at 2.05 s. The first message, shown at 0, is past its 2 seconds; the
    // second, shown at 1.0, is only 1.05 old. One more second brings it to 2.05 and it goes as
    // well.
    sw.seconds(1.05);
    ASSERT_EQ(Toasts().size(), 1u) << "the first left after its own 2 seconds";
    EXPECT_EQ(Toasts().front()->find("Message")->getComponent<engine::ui::Label>()->text, "Second message");
    sw.seconds(1.0);
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(OnlineUiTest, TextSetFillsItsLabelInEachForm) {
    engine::Object* o = sw->createObject("Text");
    auto* label = o->addComponent<engine::ui::Label>();
    auto* set = o->addComponent<TextSet>();

    set->SetText("loading_title", true);
    EXPECT_EQ(label->text, "Loading");
    set->SetText("loading_title", false);
    EXPECT_EQ(label->text, "loading_title");
    // The literal must be taken as text to append. A string literal converts to bool more readily
    // than to std::string, so with only those two overloads it would pick the key form and lose
    // "50 coins".
    set->SetText("gift_code_success_prefix", "50 coins");
    EXPECT_EQ(label->text, "Redeemed successfully: 50 coins");
    EXPECT_TRUE(set->UseKey);
    EXPECT_FALSE(set->isFormat);

    // An index may be used more than once. {2} has no argument and {x} is not a number, so both
    // stay as written. This form also drops the suffix kept from the call before.
    set->SetText("Level {0} of {1}, {0}! {2} {x}", std::vector<std::string>{"5", "9"});
    EXPECT_EQ(label->text, "Level 5 of 9, 5! {2} {x}");
    EXPECT_TRUE(set->isFormat);
    EXPECT_EQ(set->addStr, "");
    EXPECT_EQ(TextSet::Format("{0}", {"5"}), "5");

    // Becoming active again redoes the last form, then the width.
    set->setPreferredWidth = true;
    o->setActive(false);
    o->setActive(true);
    EXPECT_EQ(label->text, "Level 5 of 9, 5! {2} {x}");
    EXPECT_FALSE(set->setPreferredWidth);
    EXPECT_FLOAT_EQ(o->getComponent<engine::ui::UiRect>()->size().x, label->preferredWidth());

    // Without a label the width is remembered for later.
    auto* bare = sw->createObject("Bare")->addComponent<TextSet>();
    // With no label there is nothing to measure, so the request stays in the flag and is not lost.
    bare->SetPreferredWidth();
    EXPECT_TRUE(bare->setPreferredWidth);
}

}  // namespace
}  // namespace online
