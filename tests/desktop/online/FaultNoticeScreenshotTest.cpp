// What the player is told about faults, drawn in a real window and kept as screenshots: the notices
// about saved data (over the home view), the late-answer Retry on the start-up's loading card, and the
// game started on a profile folder it cannot use.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <glm/glm.hpp>

#include "desktop/DesktopFixture.h"
#include "engine/core/Object.h"
#include "engine/render/Screen.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/storage/PlayerNotices.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiRect.h"
#include "game/input/InputManager.h"
#include "game/online/PlayerNoticeController.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/views/ViewManager.h"
#include "online/application/loading/LoadingView.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/OnlineToast.h"

namespace engine::testing {
namespace {

using Bounds = glm::vec4;  // x0, y0, x1, y1 in screen pixels

// The y values count up from the bottom of the screen, so every pixel lookup below, which counts
// from the top, has to flip them with 1 - y / height.
Bounds BoundsOf(const Object& o) {
    return ui::UiRect::frameOf(o).screenBounds();
}
bool Inside(const Bounds& inner, const Bounds& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.z <= outer.z + 0.5f &&
           inner.w <= outer.w + 0.5f;
}
// The comparisons are strict, so boxes that only share an edge do not overlap: one ending at x =
// 100 and one starting at 100 are apart.
bool Overlap(const Bounds& a, const Bounds& b) {
    return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
}
// The limit is strict and holds for each channel on its own: with the default of 14, a difference
// of 13 passes and 14 fails.
bool Near(glm::ivec3 a, glm::ivec3 b, int by = 14) {
    return glm::all(glm::lessThan(glm::abs(a - b), glm::ivec3(by)));
}

// Serves the tests that draw inside this process. The profile folder test at the end stands
// outside it because it starts the game as a process of its own.
class FaultNoticeScreenshotTest : public DesktopFixture {
  protected:
    // Clears static state that would otherwise reach the next test. It also runs after a test that
    // returned early for lack of a display or opened no loading view, so each call has to cope
    // with nothing to clear.
    void TearDown() override {
        online::LoadingView::CloseView();
        Quillory::PlayerDataHandler::ResetCaches();
        Quillory::InputManager::Reset();
        DesktopFixture::TearDown();
    }
    Bounds ScreenBounds() {
        const Screen& s = world.services().get<Screen>();
        return {0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height)};
    }
    // The message's panel fits the screen and its text fits the panel.
    void ExpectFits(const Quillory::PlayerNoticeController& notices, const std::string& text) {
        ui::Label* label = notices.MessageText();
        ASSERT_NE(label, nullptr);
        // The text is compared in full, so a notice still showing from an earlier step fails here
        // instead of passing as the new one.
        EXPECT_EQ(label->text, text);
        const Object* panel = label->object().parent();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(Inside(BoundsOf(*panel), ScreenBounds()));
        // The label's box may be too small for its text without the panel showing it, so the
        // height the text needs when wrapped at the box's width is compared with the box's height,
        // with one unit of slack for rounding.
        const float width = ui::UiRect::frameOf(label->object()).size.x;
        EXPECT_LE(label->preferredHeightForWidth(width), ui::UiRect::frameOf(label->object()).size.y + 1.0f)
            << "the whole text is on the panel";
    }
};

TEST_F(FaultNoticeScreenshotTest, SavedDataNoticesFloatOverTheHomeView) {
    if (NoDisplay())
        return;
    Quillory::InputManager::Reset();
    // The order matters: the in-memory preferences are in place before the first save, and a
    // record exists before the game is installed.
    world.services().set<Preferences>(std::make_unique<MemoryPreferences>());
    Quillory::PlayerDataHandler::SetStore(nullptr);
    Quillory::PlayerDataHandler::SaveData(Quillory::PlayerDataHandler::FirstRunData(500));
    Quillory::GameSetup::Install(world);
    frames(90);
    ASSERT_EQ(Quillory::ViewManager::Instance()->ActiveViewType(), Quillory::ViewType::HOME_VIEW);
    // Taken before any notice is posted, as the reference for the unchanged part of the screen.
    const Image home = shoot("quillory-notice-home-before");
    Quillory::PlayerNoticeController& notices = Quillory::PlayerNoticeController::Ensure(world);

    // The notice goes to the service, not to the controller, which shows it during the frames that
    // follow; checking without running frames would find no message.
    world.services().get<PlayerNotices>().post(PlayerNotices::CannotSaveNow);
    frames(10);
    ExpectFits(notices, PlayerNotices::CannotSaveNow);
    const Image cannotSave = shoot("quillory-notice-cannot-save");
    // The toast's dark panel, with white text on it, where the home view was light or different.
    const Bounds panel = BoundsOf(*notices.MessageText()->object().parent());
    // A point 12 pixels in from the panel's left edge at half its height, to meet the panel's face
    // and not the text. For a panel from y = 800 to 860 in a window 1000 high, the second value is
    // 1 - 830 / 1000 = 0.17.
    const glm::vec2 inPanel{(panel.x + 12.0f) / static_cast<float>(cannotSave.width),
                            1.0f - (panel.y + panel.w) * 0.5f / static_cast<float>(cannotSave.height)};
    const glm::ivec3 face = pixel(cannotSave, inPanel.x, inPanel.y);
    EXPECT_TRUE(Near(face, {20, 30, 45}, 24)) << face.x << "," << face.y << "," << face.z;
    // Samples a grid of 400 by 20 points over the panel, from its bottom left corner. The count is
    // of grid points, not of distinct pixels, so a panel under 400 pixels wide has some pixels
    // counted more than once.
    int white = 0;
    for (int i = 0; i < 400; ++i)
        for (int row = 0; row < 20; ++row) {
            const float fx = (panel.x + (panel.z - panel.x) * static_cast<float>(i) / 400.0f) /
                             static_cast<float>(cannotSave.width);
            const float fy = 1.0f - (panel.y + (panel.w - panel.y) * static_cast<float>(row) / 20.0f) /
                                        static_cast<float>(cannotSave.height);
            const glm::ivec3 p = pixel(cannotSave, fx, fy);
            white += p.x > 200 && p.y > 200 && p.z > 200;
        }
    EXPECT_GT(white, 20) << "the message is drawn";
    // The compared point is at the middle of the width and 90 % of the way down, well away from
    // the notice.
    EXPECT_TRUE(Near(pixel(home, 0.5f, 0.9f), pixel(cannotSave, 0.5f, 0.9f)))
        << "the rest of home is as it was";

    // Waits out the notice at 60 frames a second with 10 to spare; a ShowTime of 4 would give 250
    // frames.
    frames(static_cast<int>(Quillory::PlayerNoticeController::ShowTime * 60.0f) + 10);
    EXPECT_EQ(notices.MessageText(), nullptr);

    // Saved data that could not be read, told once the start-up restored the record.
    Quillory::PlayerDataHandler::UpdateCurrentLevel(12);
    Quillory::PlayerDataHandler::UpdateTotalCoin(1340);
    world.services().get<PlayerNotices>().post(PlayerNotices::DamagedProgress);
    frames(10);
    // This notice is not shown as posted: the controller's text carries the level and coins of the
    // player's record, so both are set before the post.
    ExpectFits(notices, Quillory::PlayerNoticeController::DamagedProgressText());
    // Checks the numbers literally, since the comparison above would also pass if the shown and
    // the expected text were wrong in the same way.
    EXPECT_NE(notices.MessageText()->text.find("level 12, 1340 coins"), std::string::npos);
    shoot("quillory-notice-damaged-restored");
}

TEST_F(FaultNoticeScreenshotTest, OverTheLoadingCardANoticeFloatsAboveTheCard) {
    if (NoDisplay())
        return;
    online::LoadingView* view = online::LoadingView::OpenView();
    ASSERT_NE(view, nullptr);
    // The two callbacks stay empty because no button of the error dialog is pressed here.
    view->ShowError(online::ConfigCtrl::GetStringByKey("google_login_legal_failed"), {}, {});
    Quillory::PlayerNoticeController& notices = Quillory::PlayerNoticeController::Ensure(world);
    world.services().get<PlayerNotices>().post(PlayerNotices::NotSaving);
    frames(5);
    ExpectFits(notices, PlayerNotices::NotSaving);
    const Bounds panel = BoundsOf(*notices.MessageText()->object().parent());
    const Object* dialog = view->object().find("ErrorPanel/Dialog");
    const Object* card = view->object().find("Card");
    ASSERT_TRUE(dialog && card);
    EXPECT_FALSE(Overlap(panel, BoundsOf(*dialog)));
    EXPECT_FALSE(Overlap(panel, BoundsOf(*card)));
    shoot("quillory-notice-over-loading-error");
}

TEST_F(FaultNoticeScreenshotTest, AnOverdueAnswerShowsRetryOnTheMovingCard) {
    if (NoDisplay())
        return;
    online::LoadingView* view = online::LoadingView::OpenView();
    ASSERT_NE(view, nullptr);
    view->SetStatusText(online::ConfigCtrl::GetStringByKey("loading_status_fetching_legal"));
    // The value lies between the two points sampled on the bar further down, 0.2 and 0.6, so one
    // falls on the fill and the other on the bare track.
    view->SetProgress(0.34f);
    for (int i = 0; i < 2; ++i)
        app->frame(1.0);
    bool retried = false;
    // The callback holds a reference to a local, so it may only run while this test's body does.
    view->ShowOverdue(online::ConfigCtrl::GetStringByKey("loading_overdue_message"), [&] { retried = true; });
    frames(3);
    const Image img = shoot("quillory-online-loading-overdue");
    ASSERT_GT(img.width, 0);

    const Object* card = view->object().find("Card");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(view->overdueText && view->overdueRetryButton && view->progressBar && view->percentText);
    const Bounds text = BoundsOf(view->overdueText->object());
    const Bounds retry = BoundsOf(view->overdueRetryButton->object());
    EXPECT_TRUE(Inside(text, BoundsOf(*card)));
    EXPECT_TRUE(Inside(retry, BoundsOf(*card)));
    EXPECT_FALSE(Overlap(text, retry));
    // Elements that are hidden at this moment are passed over, as their boxes cover nothing the
    // player sees.
    for (const Object* other : {&view->progressBar->object(), &view->percentText->object(),
                                &view->statusText->object(), &view->tipText->object()})
        if (other->activeInHierarchy()) {
            EXPECT_FALSE(Overlap(text, BoundsOf(*other))) << other->name();
            EXPECT_FALSE(Overlap(retry, BoundsOf(*other))) << other->name();
        }
    EXPECT_FALSE(view->ErrorShowing()) << "no veil over the card";
    const float textWidth = ui::UiRect::frameOf(view->overdueText->object()).size.x;
    EXPECT_LE(view->overdueText->preferredHeightForWidth(textWidth),
              ui::UiRect::frameOf(view->overdueText->object()).size.y + 1.0f);
    // The button's green face, and the bar's violet fill still drawn at its progress on its lilac
    // track.
    auto colourAt = [&](const Object& o, glm::vec2 f) {
        // The fraction f runs from the element's lower left corner: for a button from x = 100 to
        // 300, f.x = 0.06 gives x = 112.
        const Bounds b = BoundsOf(o);
        return pixel(img, (b.x + (b.z - b.x) * f.x) / static_cast<float>(img.width - 1),
                     1.0f - (b.y + (b.w - b.y) * f.y) / static_cast<float>(img.height - 1));
    };
    EXPECT_TRUE(Near(colourAt(view->overdueRetryButton->object(), {0.06f, 0.5f}), {0x4B, 0xC3, 0x6B}));
    EXPECT_TRUE(Near(colourAt(view->progressBar->object(), {0.2f, 0.5f}), {0x7B, 0x6C, 0xF0}));
    EXPECT_TRUE(Near(colourAt(view->progressBar->object(), {0.6f, 0.5f}), {0xE4, 0xDE, 0xFF}));

    // Calls the handler directly, without a mouse event. One press must both run the callback and
    // take the overdue message away.
    view->overdueRetryButton->onClick();
    EXPECT_TRUE(retried);
    EXPECT_FALSE(view->OverdueShowing());
}

// The game on a profile folder it cannot use says so on standard error, shows the player the same in
// its window, plays without saving and ends with exit status 1.
TEST(FaultNoticeAppTest, AnUnusableProfileFolderIsToldInTheWindowToo) {
#ifndef QUILLORY_APP_EXE
    GTEST_SKIP() << "the game is not built";
#else
    // Without the fixture there is no NoDisplay() to ask, and the started game needs a display for
    // its own window.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("quillory-unusable-profile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    // A regular file stands where the profile path needs a folder, so "file/sub" cannot be
    // created, whatever rights the user running the test has.
    std::ofstream(work / "file") << "not a folder";
    const std::filesystem::path shot = work / "shot.png";
    const std::string command = std::string(QUILLORY_APP_EXE) + " --profile " +
                                (work / "file" / "sub").string() + " --screenshot " + shot.string() +
                                " --frames 40 >" + (work / "out").string() + " 2>" + (work / "err").string();
    const int status = std::system(command.c_str());
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // std::system returns a wait status, not the exit code (an exit with 1 usually arrives as
    // 256), so it has to be unpacked with these macros.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // A file that could not be opened reads as an empty string, so missing output fails these
    // searches too.
    EXPECT_NE(read(work / "err").find("cannot be used"), std::string::npos);
    EXPECT_NE(read(work / "out").find(std::string("PlayerNotice: ") + PlayerNotices::NotSaving),
              std::string::npos);
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels gives four bytes a pixel whatever the file holds, which the index
    // below relies on. Rows start at the top, so no flip is needed here.
    unsigned char* rgba = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(rgba, nullptr) << "the window was drawn";
    // Over the start-up's card (its blocking error: no server runs here) the message floats above
    // it: a dark panel with white text across the band at 16 % from the top.
    int dark = 0, white = 0;
    const int y0 = static_cast<int>(0.14f * static_cast<float>(h)),
              y1 = static_cast<int>(0.18f * static_cast<float>(h));
    for (int y = y0; y < y1; ++y)
        for (int x = w / 4; x < 3 * w / 4; ++x) {
            const unsigned char* p =
                rgba +
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
            dark += Near({p[0], p[1], p[2]}, {20, 30, 45}, 24);
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    stbi_image_free(rgba);
    // At least a quarter of the scanned area must be dark: in a 1000 by 1000 picture that is 40
    // rows of 500 pixels, so more than 5000 of 20000.
    EXPECT_GT(dark, (y1 - y0) * (w / 2) / 4) << "the message's panel";
    EXPECT_GT(white, 20) << "the message's text";
    const char* kept = std::getenv("QUILLORY_SCREENSHOT_DIR");
    const std::filesystem::path folder =
        kept ? std::filesystem::path(kept) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(folder);
    // Copied out before the work folder is removed, replacing the picture of an earlier run.
    std::filesystem::copy_file(shot, folder / "quillory-unusable-profile.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(work);
#endif
}

}  // namespace
}  // namespace engine::testing
