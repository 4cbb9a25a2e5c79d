// The gift-code dialog from its packaged asset, on a stepped clock with a headless keyboard and a
// stand-in for the online flow that answers a redeem after a few frames.
#include <gtest/gtest.h>

#include <deque>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "online/giftcode/GiftCodeRedeemService.h"
#include "online/giftcode/GiftCodeTestAdapter.h"
#include "online/giftcode/GiftCodeView.h"
#include "online/support/ImportsSetUp.h"
#include "online/support/OnlineTestHost.h"
#include "online/ui/OnlineViewLayer.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

using testing::GiftCodeTestAdapter;

// Opens the dialog for each test and records what crosses its edges: codes asked for, save
// reasons, sounds and, in the adapter, grants. A test must queue an answer before each claim it
// expects to go out, since the request callback takes the front of the queue without looking
// whether there is one.
class GiftCodeViewTest : public ::testing::Test {
  protected:
    // Long enough to look at the locked dialog, or close it, while a redeem is pending. Tests step
    // one frame more than this so that the outcome has been handled when they check it.
    static constexpr int AnswerFrames = 5;

    void SetUp() override {
        auto t = std::make_unique<engine::ui::HeadlessTextInput>();
        // Ownership moves to the world's services on the next line; this plain pointer stays
        // behind for typing and for looking at the last request.
        keyboard = t.get();
        sw->services().set<engine::ui::TextInput>(std::move(t));
        adapter = std::make_shared<GiftCodeTestAdapter>();
        testing::Imports(sw.world()).giftCodeRewardAdapter = [this] { return adapter; };
        testing::Imports(sw.world()).buttonSound = [this] { ++sounds; };
        auto& backend = GiftCodeRedeemService::CurrentBackend();
        backend.redeemDetailed = [this](const std::string& code, GiftCodeRedeemService::RedeemCallback cb) {
            codes.push_back(code);
            flowHost()->startRoutine(Answer(answers.front(), std::move(cb)));
            answers.pop_front();
            return true;
        };
        backend.saveCloudSaveNow = [this](std::string_view reason) { saves.emplace_back(reason); };
        // Opened only after the keyboard, imports and backend are in place, because the dialog's
        // input asks for the keyboard as soon as it takes focus.
        view = GiftCodeView::OpenView();
        ASSERT_NE(view, nullptr);
        // The dialog starts during this frame, and that is when its input gets the focus.
        sw.frame();
    }
    void TearDown() override {
        // The dialog is reached through a static instance and the backend callbacks capture this
        // fixture, so neither may be left for the next test.
        GiftCodeView::CloseView();
        GiftCodeRedeemService::CurrentBackend() = {};
    }

    // The online flow lives on a persistent object of its own.
    engine::Component* flowHost() {
        if (!flow) {
            engine::Object* o = sw->createObject("Flow");
            // Persistence carries the object, and the answer waiting on it, through the scene load
            // in the last test.
            o->setPersistent(true);
            flow = o->addComponent<testing::RoutineHost>();
        }
        return flow;
    }
    static engine::Routine Answer(ServiceResult<RedeemResponseData> answer,
                                  GiftCodeRedeemService::RedeemCallback cb) {
        for (int i = 0; i < AnswerFrames; ++i)
            co_await engine::NextFrame{};
        cb(answer);
    }
    static ServiceResult<RedeemResponseData> Accepted(const char* reward) {
        RedeemResponseData data;
        data.reward = Json::parse(reward);
        return ServiceResult<RedeemResponseData>::Ok(data, 200, "");
    }
    // The typed text is picked up by the input during the frame, so a test can read or claim it
    // right after this call.
    void Type(const std::string& text) {
        keyboard->type(text);
        sw.frame();
    }

    engine::testing::SteppedWorld sw;
    engine::ui::HeadlessTextInput* keyboard = nullptr;
    std::shared_ptr<GiftCodeTestAdapter> adapter;
    engine::Component* flow = nullptr;
    std::deque<ServiceResult<RedeemResponseData>> answers;
    std::vector<std::string> codes;
    std::vector<std::string> saves;
    int sounds = 0;
    GiftCodeView* view = nullptr;
};

TEST_F(GiftCodeViewTest, OpensWithAFocusedSingleLineInputOfSixtyFourCharacters) {
    EXPECT_EQ(GiftCodeView::Instance(), view);
    EXPECT_EQ(view->object().parent(), &OnlineViewLayer::onlineCanvas()->object());
    ASSERT_TRUE(view->Input() && view->ClaimButton() && view->CloseButton());
    engine::ui::InputField& input = *view->Input();
    EXPECT_EQ(input.characterLimit, 64);
    EXPECT_EQ(input.caretColor, glm::vec4(1.0f));
    EXPECT_EQ(input.selectionColor, glm::vec4(1.0f, 1.0f, 1.0f, 0.3f));
    EXPECT_FALSE(input.hideMobileInput);
    EXPECT_EQ(input.text(), "");
    EXPECT_EQ(input.textComponent(),
              view->object().find(GiftCodeView::InputPath)->getComponent<engine::ui::Label>());
    EXPECT_EQ(input.placeholder()->getComponent<engine::ui::Label>()->text, "Enter Redeem code");
    EXPECT_TRUE(input.placeholder()->activeSelf());
    EXPECT_TRUE(input.isFocused()) << "focused when the dialog starts";
    EXPECT_TRUE(keyboard->active());
    EXPECT_FALSE(keyboard->lastRequest().multiLine);
    EXPECT_FALSE(keyboard->lastRequest().hideInputLine);

    // Of the seventy letters the last six are cut by the limit of 64, and the newline adds nothing
    // to the text.
    Type(std::string(70, 'A') + "\n");
    EXPECT_EQ(input.text(), std::string(64, 'A'));
    EXPECT_FALSE(input.placeholder()->activeSelf());

    // Opening again keeps the one dialog, in front, focused.
    input.deactivateInputField();
    // The focus was given up just before, so it can only have come back through this call.
    EXPECT_EQ(GiftCodeView::OpenView(), view);
    EXPECT_TRUE(input.isFocused());
    EXPECT_EQ(OnlineViewLayer::onlineCanvas()->object().children().back(), &view->object());
}

TEST_F(GiftCodeViewTest, AnEmptyCodeShowsItsMessageAndAsksNothing) {
    engine::log::LogCapture log;
    // Text made of blanks and a tab counts as empty, just like no text at all.
    for (const char* typed : {"", "   \t "}) {
        view->Input()->setText(typed);
        view->ClaimButton()->click();
    }
    // Toasts are observed through the log, where each appears behind this prefix.
    EXPECT_TRUE(log.contains("OnlineToast: Please enter a gift code."));
    EXPECT_TRUE(codes.empty());
    // The empty check comes before the button sound, so a refused claim is silent.
    EXPECT_EQ(sounds, 0);
    EXPECT_FALSE(view->IsRedeeming());
    EXPECT_TRUE(view->Input()->isFocused());
}

// Two claims run through the same dialog, first a success and then a failure, to show that the
// lock is released after the first and that only a success clears the input.
TEST_F(GiftCodeViewTest, AClaimLocksTheDialogUntilItsOutcomeShows) {
    answers = {Accepted(R"({"rewards":{"coins":100,"saw":2}})")};
    engine::log::LogCapture log;
    Type("  spring-2026 ");
    view->ClaimButton()->click();
    EXPECT_EQ(codes, std::vector<std::string>{"spring-2026"}) << "sent without the blanks around it";
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(view->IsRedeeming());
    EXPECT_FALSE(view->ClaimButton()->interactable);
    EXPECT_FALSE(view->Input()->interactable);
    // Called directly because the button no longer reacts; this tests the method's own guard
    // against a second claim, not the disabled button.
    view->OnClickClaim();
    EXPECT_EQ(codes.size(), 1u) << "a second claim while one runs is ignored";

    sw.frames(AnswerFrames + 1);
    EXPECT_FALSE(view->IsRedeeming());
    EXPECT_TRUE(view->ClaimButton()->interactable);
    EXPECT_TRUE(view->Input()->interactable);
    EXPECT_TRUE(log.contains("OnlineToast: Redeemed successfully: Coinsx100, Sawx2"));
    EXPECT_EQ(view->Input()->text(), "") << "cleared after a success";
    EXPECT_TRUE(view->Input()->isFocused());
    EXPECT_EQ(adapter->granted, (std::map<std::int32_t, std::int64_t>{{1, 100}, {2, 2}}));
    EXPECT_EQ(saves, std::vector<std::string>{"gift_code_reward"});

    answers = {ServiceResult<RedeemResponseData>::Fail("Gift code already used", 200, "")};
    Type("spring-2026");
    view->OnClickClaim();
    sw.frames(AnswerFrames + 1);
    EXPECT_TRUE(log.contains("OnlineToast: Gift code already used"));
    EXPECT_EQ(view->Input()->text(), "spring-2026") << "kept after a failure";
    // Still the 100 from the first claim: a refused code adds nothing.
    EXPECT_EQ(adapter->granted[1], 100);
}

// Once a code has been sent, the server may count it as used, so the grant must not depend on the
// dialog still being there. The grant, the refresh, the save and even the toast are expected after
// it has closed.
TEST_F(GiftCodeViewTest, ACodeTheServerAcceptsIsGrantedWhenTheDialogClosesMidRedeem) {
    answers = {Accepted(R"({"item_id":1,"count":250})")};
    engine::log::LogCapture log;
    Type("WINTER");
    view->ClaimButton()->click();
    view->CloseButton()->click();
    // One sound for the claim and one for closing.
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(GiftCodeView::Instance(), nullptr);
    sw.frames(AnswerFrames + 1);
    EXPECT_EQ(adapter->granted, (std::map<std::int32_t, std::int64_t>{{1, 250}}));
    EXPECT_EQ(adapter->refreshed.size(), 1u);
    EXPECT_EQ(saves, std::vector<std::string>{"gift_code_reward"});
    EXPECT_TRUE(log.contains("OnlineToast: Redeemed successfully: Coinsx250"));

    // A scene change while a redeem runs does not stop it either.
    view = GiftCodeView::OpenView();
    ASSERT_NE(view, nullptr);
    answers = {Accepted(R"({"coins":5})")};
    Type("AGAIN");
    view->OnClickClaim();
    // The scene is empty, so nothing in it could bring the dialog or the redeem back; the grant
    // has to come from what survived the change.
    sw->scenes().registerScene("Other", [](engine::World&) {});
    sw->scenes().loadNow("Other");
    sw.frames(AnswerFrames + 1);
    // The adapter is the same throughout the test, so this is 250 from the first code plus 5 from
    // the second.
    EXPECT_EQ(adapter->granted[1], 255);
}

}  // namespace
}  // namespace online
