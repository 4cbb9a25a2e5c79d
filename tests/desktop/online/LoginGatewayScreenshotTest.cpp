// The sign-in screen drawn for real: the card with the agreement box unticked and ticked, and the
// terms pop-up with headings, lists and bold text, at the usual window and at other phone shapes;
// checked by its pixels and kept as screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "desktop/DesktopFixture.h"
#include "desktop/ScreenFacts.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiRect.h"
#include "online/application/login/LoginGateway.h"
#include "online/ui/OnlineViewLayer.h"

namespace engine::testing {
namespace {

using online::LoginGateway;

// The strings are taken by value and moved in, and a run made without a link carries an empty link
// string.
online::LoginLegalInlineRunData Run(std::string text, bool bold = false, std::string link = "") {
    online::LoginLegalInlineRunData r;
    r.text = std::move(text);
    r.bold = bold;
    r.link = std::move(link);
    return r;
}

// Leaves runs and items unset; WithRuns and List have to emplace() them before they can append
// through them.
online::LoginLegalBlockData Block(std::string type, std::string text = "", int level = 1) {
    online::LoginLegalBlockData b;
    b.type = std::move(type);
    b.text = std::move(text);
    b.level = level;
    return b;
}

// Works on its own copy of the block and hands it back, so it can wrap a Block(...) call in place.
// emplace() starts a fresh run list, so runs the block already had are dropped.
online::LoginLegalBlockData WithRuns(online::LoginLegalBlockData b,
                                     std::vector<online::LoginLegalInlineRunData> runs) {
    b.runs.emplace();
    for (auto& r : runs)
        b.runs->emplace_back(std::move(r));
    return b;
}

// Each inner vector holds the runs of one item, which lets a single item mix plain and bold text.
online::LoginLegalBlockData List(bool ordered,
                                 std::vector<std::vector<online::LoginLegalInlineRunData>> items) {
    online::LoginLegalBlockData b = Block("list");
    b.ordered = ordered;
    b.items.emplace();
    for (auto& runs : items) {
        online::LoginLegalListItemData item;
        item.runs.emplace();
        for (auto& r : runs)
            item.runs->emplace_back(std::move(r));
        b.items->emplace_back(std::move(item));
    }
    return b;
}

// The terms hold headings of two levels, a paragraph with bold and linked runs, both kinds of
// list, a divider, a quote and a plain paragraph. ExpectPopupShows repeats the title, version and
// date from here, so change them in both places.
online::LoginLegalBundleResponseData SampleBundle() {
    online::LoginLegalDocumentData terms;
    terms.document_type = "terms_of_service";
    terms.title = "Terms of Service";
    terms.version = "2.1";
    terms.effective_at = "2026-01-01";
    terms.blocks.emplace();
    auto& blocks = *terms.blocks;
    // Keep a heading as the first block: ExpectPopupShows looks for dark ink in the first child of
    // the pop-up's content, and wants more than three children there.
    blocks.emplace_back(Block("heading", "Welcome to Quillory", 1));
    blocks.emplace_back(WithRuns(
        Block("paragraph"),
        {Run("These terms apply whenever you play. "), Run("Please read them carefully", true),
         Run(" and keep a copy. Questions go to "), Run("our support page", false, "https://x"), Run(".")}));
    blocks.emplace_back(Block("heading", "1. Your account", 2));
    blocks.emplace_back(List(false, {{Run("You must be "), Run("13 or older", true), Run(" to sign in.")},
                                     {Run("Keep your sign-in details to yourself.")},
                                     {Run("One account per player.")}}));
    blocks.emplace_back(Block("divider"));
    blocks.emplace_back(Block("heading", "2. Purchases", 2));
    blocks.emplace_back(
        List(true, {{Run("Prices are shown before you pay.")},
                    {Run("Coins are delivered "), Run("after the store confirms", true), Run(".")}}));
    blocks.emplace_back(Block("quote", "Progress is saved to your account, not to the phone."));
    blocks.emplace_back(Block("paragraph", "We may update these terms; you will be asked to agree again."));

    online::LoginLegalDocumentData privacy;
    privacy.document_type = "privacy_policy";
    privacy.title = "Privacy Policy";
    // This document has raw text and no blocks, unlike the terms above.
    privacy.raw_text = "We keep what the game needs.\n\nNothing else.";

    online::LoginLegalBundleResponseData bundle;
    bundle.policy_set_id = "screens-1";
    bundle.documents.emplace();
    // The blocks reference points into terms, so nothing may be added through it after this move.
    bundle.documents->emplace_back(std::move(terms));
    bundle.documents->emplace_back(std::move(privacy));
    return bundle;
}

// SetUp opens the sign-in screen in the fixture's window, and Reopen swaps that window for one of
// another size. The Expect helpers then compare a screenshot with the live gateway's layout, so
// the shot must be taken after the last change to the screen.
class LoginGatewayScreenshotTest : public DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // Leaves gateway null when there is no display, which is why each test repeats this check
        // before touching it.
        if (NoDisplay())
            return;
        world.services().set<Preferences>(std::make_unique<MemoryPreferences>());
        Open();
    }
    void TearDown() override {
        // TearDown also runs when SetUp returned early and no view was opened, hence the check.
        // The view is closed before the base class tears down its part.
        if (LoginGateway::viewObject())
            online::OnlineViewLayer::CloseView(LoginGateway::viewObject());
        DesktopFixture::TearDown();
    }
    // A failed ASSERT leaves only this function, not its caller, so Reopen looks at gateway again
    // afterwards. The bundle is handed over before Show, and two frames run before anything is
    // measured or shot.
    void Open() {
        gateway = LoginGateway::EnsureInstance();
        ASSERT_NE(gateway, nullptr);
        gateway->SetLegalBundle(&bundle);
        gateway->Show([] {}, "Please sign in to continue.");
        frames(2);
    }
    // Opens the window again at another size, with the screen on it.
    bool Reopen(int width, int height) {
        if (LoginGateway::viewObject())
            online::OnlineViewLayer::CloseView(LoginGateway::viewObject());
        // Destroys the old window first. Assigning straight from make_unique would build the new
        // app while the old one still existed.
        app.reset();
        app = std::make_unique<DesktopApp>(world);
        DesktopOptions options;
        options.vsync = false;
        options.width = width;
        options.height = height;
        std::string error;
        if (!app->open(options, error)) {
            // ASSERT macros can't be used in a function that returns a value, so the failure is
            // recorded here and the false result lets the caller's ASSERT_TRUE stop the test.
            ADD_FAILURE() << error;
            return false;
        }
        Open();
        return gateway != nullptr;
    }
    // The colour of the screen pixel at a fraction of an element's rectangle (from its bottom-left).
    static glm::ivec3 colourAt(const Image& img, const Object& o, glm::vec2 fraction) {
        const auto c = ui::UiRect::frameOf(o).screenCorners();
        // Corners 0 and 2 are diagonally opposite, so a fraction of {0, 0} is the bottom-left, {1,
        // 1} the top-right and {0.5, 0.5} the centre.
        const glm::vec2 p = c[0] + (c[2] - c[0]) * fraction;
        // Turns screen units, with y going up, into image fractions with y going down. In an image
        // 960 high, y 0 becomes 1.0 and y 959 becomes 0.0.
        return pixel(img, p.x / static_cast<float>(img.width - 1),
                     1.0f - p.y / static_cast<float>(img.height - 1));
    }
    // Whether an element lies wholly on the screen.
    static bool onScreen(const Image& img, const Object& o) {
        const glm::vec4 b = ui::UiRect::frameOf(o).screenBounds();
        // The bounds are left, bottom, right, top. Touching the edge still counts as inside: on a
        // 432-wide image a right edge of 432 passes and 432.5 fails.
        return b.x >= 0.0f && b.y >= 0.0f && b.z <= static_cast<float>(img.width) &&
               b.w <= static_cast<float>(img.height);
    }
    void ExpectCardShows(const Image& img, bool ticked) {
        ASSERT_GT(img.width, 0);
        const Object& box = gateway->agreementToggle->object();
        const glm::ivec3 boxColour = colourAt(img, box, {0.15f, 0.15f});
        // With the tolerance of 14 below, red may be 12 to 40 when ticked and 216 to 244 when
        // unticked, so one state can't pass for the other.
        const glm::ivec3 expected = ticked ? glm::ivec3{26, 115, 232} : glm::ivec3{230, 236, 244};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(boxColour[i], expected[i], 14) << (ticked ? "ticked box" : "unticked box");
        const Object* surface = gateway->card->find("Surface");
        ASSERT_NE(surface, nullptr);
        const glm::ivec3 card = colourAt(img, *surface, {0.03f, 0.5f});
        // The three channels must sum to more than 720, an average above 240, so the card's slight
        // tint is accepted.
        EXPECT_GT(card.x + card.y + card.z, 3 * 240) << "white card";
        // The page is the game's sky-to-violet shade (its middle row here), the card white on it.
        const glm::ivec3 page = pixel(img, 0.02f, 0.5f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(page[i], glm::ivec3(0x7F, 0x99, 0xF7)[i], 14) << "page";
        EXPECT_TRUE(onScreen(img, *surface)) << "the whole card is on the screen";
        EXPECT_TRUE(onScreen(img, *gateway->agreementRow)) << "the whole row is on the screen";
        // The title, the description, the row and Sign in lie inside the card, apart from each
        // other; the card's controls are on the screen and none over another; its texts are drawn
        // inside the card.
        const Object* parts[] = {&gateway->titleText->object(), &gateway->descriptionText->object(),
                                 gateway->agreementRow.get(), &gateway->signInButton->object()};
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            EXPECT_TRUE(Inside(*parts[i], *surface));
            // Comparing only with earlier parts tests each pair once: four parts give six pairs.
            for (std::size_t k = 0; k < i; ++k)
                EXPECT_TRUE(Apart(*parts[i], *parts[k]));
        }
        EXPECT_TRUE(ControlsOnScreenApart(*gateway->card, img));
        for (const ui::Label* text :
             {gateway->titleText.get(), gateway->descriptionText.get(), gateway->signInButtonText.get(),
              gateway->termsLinkText.get(), gateway->privacyLinkText.get()})
            EXPECT_TRUE(TextFits(*text, surface));
        // Each link's underline is drawn, however small the screen (a blue pixel just around it).
        for (const ui::Button* link : {gateway->termsLink.get(), gateway->privacyLink.get()}) {
            const Object* underline = link->object().find("Underline");
            ASSERT_NE(underline, nullptr);
            const auto c = ui::UiRect::frameOf(*underline).screenCorners();
            const glm::vec2 middle = (c[0] + c[2]) * 0.5f;
            bool blue = false;
            const int x = static_cast<int>(middle.x);
            // Looks two rows either way of the underline's middle, since a thin line may land on a
            // neighbouring row once rounded to pixels.
            for (int dy = -2; dy <= 2; ++dy) {
                // Rows count from the top while screen y counts from the bottom: with a height of
                // 960 and a middle of 200.4, dy 0 gives row 759.
                const int row = img.height - 1 - (static_cast<int>(std::floor(middle.y)) + dy);
                if (row < 0 || row >= img.height)
                    continue;
                // Index of the pixel's red byte, at four bytes a pixel; blue is two further on. At
                // width 432, row 2 and x 5 give (864 + 5) * 4 = 3476.
                const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(img.width) +
                                       static_cast<std::size_t>(x)) *
                                      4;
                // The low red limit is what rules out the surroundings: white has red 255 and the
                // page shade 127, though both have plenty of blue.
                blue = blue || (img.rgba[i + 2] > 170 && img.rgba[i] < 120);
            }
            EXPECT_TRUE(blue) << link->object().name() << " underline";
        }
    }
    // Expects the terms pop-up to be open already, with at least a frame drawn since the click
    // that opened it.
    void ExpectPopupShows(const Image& img) {
        ASSERT_GT(img.width, 0);
        ASSERT_TRUE(gateway->IsPopupOpen());
        EXPECT_EQ(gateway->popupTitleText->text, "Terms of Service");
        EXPECT_EQ(gateway->popupMetaText->text, "v2.1 | 2026-01-01");
        const glm::ivec3 card = colourAt(img, *gateway->popupCard, {0.015f, 0.3f});
        EXPECT_GT(card.x + card.y + card.z, 3 * 240) << "white pop-up";
        EXPECT_TRUE(onScreen(img, *gateway->popupCard));
        // Its title and its scrolled content lie inside it; its title fits; its close button is on
        // the screen.
        EXPECT_TRUE(Inside(gateway->popupTitleText->object(), *gateway->popupCard));
        EXPECT_TRUE(Inside(gateway->popupScrollView->object(), *gateway->popupCard));
        EXPECT_TRUE(Apart(*gateway->popupHeader, gateway->popupScrollView->object()));
        EXPECT_TRUE(TextFits(*gateway->popupTitleText, gateway->popupCard.get()));
        EXPECT_TRUE(OnScreen(gateway->legalPopupCloseButton->object(), img));
        // The veil darkens the page and the card behind it.
        const glm::ivec3 page = pixel(img, 0.01f, 0.5f);
        // The undimmed page sums to 527, so the veiled one must come out below 263, half of that
        // in whole numbers.
        EXPECT_LT(page.x + page.y + page.z, (0x7F + 0x99 + 0xF7) / 2);
        // The first heading is drawn in ink near the top of the content.
        ASSERT_GT(gateway->popupContent->childCount(), 3u);
        const Object& heading = *gateway->popupContent->child(0);
        int dark = 0;
        // Samples about 60 columns at three heights. Many points fall between the letters, so a
        // handful of dark hits is enough to prove the text is drawn.
        for (float fx = 0.0f; fx < 0.6f; fx += 0.01f)
            for (float fy : {0.35f, 0.5f, 0.65f}) {
                const glm::ivec3 c = colourAt(img, heading, {fx, fy});
                // Dark means a channel sum under 330, an average below 110.
                dark += c.x + c.y + c.z < 3 * 110 ? 1 : 0;
            }
        EXPECT_GT(dark, 5) << "heading text";
    }

    // Passed to the gateway by address in Open, so it is a member that outlives the view closed in
    // TearDown, and each Reopen uses the same one.
    online::LoginLegalBundleResponseData bundle = SampleBundle();
    LoginGateway* gateway = nullptr;
};

TEST_F(LoginGatewayScreenshotTest, TheCardUntickedThenTicked) {
    if (NoDisplay())
        return;
    // The unticked state is checked first, so the tick seen after the click must come from the
    // click.
    ExpectCardShows(shoot("quillory-login-unticked"), false);
    gateway->agreementToggle->click();
    frames(2);
    ExpectCardShows(shoot("quillory-login-ticked"), true);
    EXPECT_EQ(gateway->agreementCheckmark->text, "\u2713");
}

TEST_F(LoginGatewayScreenshotTest, TheTermsPopupWithHeadingsListsAndBoldText) {
    if (NoDisplay())
        return;
    gateway->termsLink->click();
    frames(2);
    ExpectPopupShows(shoot("quillory-login-terms"));
}

TEST_F(LoginGatewayScreenshotTest, OtherPhoneShapes) {
    if (NoDisplay())
        return;
    // The tall and large shapes have nearly the same proportions, about 0.45 and 0.46, but
    // different pixel sizes; wide is 0.75.
    const struct Shape {
        int width, height;
        const char* name;
    } shapes[] = {{432, 960, "tall"}, {720, 960, "wide"}, {600, 1300, "large"}};
    for (const Shape& s : shapes) {
        // The same helper lines run for each shape, so this puts the shape's name on their
        // failures.
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(Reopen(s.width, s.height));
        const Image card = shoot(std::string("quillory-login-") + s.name);
        // Makes sure the window really took the requested width; otherwise the checks would pass
        // or fail for another shape.
        ASSERT_EQ(card.width, s.width);
        ExpectCardShows(card, false);
        // The card has to be shot and checked before this click, because the pop-up's veil darkens
        // it.
        gateway->termsLink->click();
        frames(2);
        ExpectPopupShows(shoot(std::string("quillory-login-terms-") + s.name));
    }
}

}  // namespace
}  // namespace engine::testing
