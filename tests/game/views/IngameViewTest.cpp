#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/render/Camera.h"
#include "engine/ui/RectFrame.h"
#include "engine/ui/UiRect.h"
#include "game/board/DoorController.h"
#include "game/board/PieceController.h"
#include "game/views/IconPicture.h"
#include "game/views/PlayViewFixture.h"
#include "game/views/TutorialPanelController.h"
#include "game/views/Utilities.h"

namespace Quillory::testing {
namespace {

class IngameViewTest : public PlayViewFixture {
  protected:
    // The record's tool updates add to the stored count.
    static void SetSaws(int n) { PlayerDataHandler::UpdateSawCount(n - PlayerDataHandler::GetSawCount()); }
    static void SetHammers(int n) {
        PlayerDataHandler::UpdateHammerCount(n - PlayerDataHandler::GetHammerCount());
    }
    BoostButtonController* Saw() { return Hud()->Button(PowerUpType::Saw); }
};

TEST_F(IngameViewTest, ShowsTheLevelTheBalanceAndTheClockWithTheStarsStillReachable) {
    StartViewLevel(5);
    world.seconds(0.2);
    IngameViewController* hud = Hud();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(play->IngameView(), hud);
    EXPECT_EQ(hud->LevelText()->text, "Level: 5");
    EXPECT_EQ(hud->CoinText()->text, std::to_string(coins->TotalCoins()));
    EXPECT_EQ(hud->StarPanel()->TimeText()->text, Utilities::FloatToTime(play->TimeLeft()));
    struct Case {
        double at;
        int shown;
    };
    // 10 s: three stars down to 9 s left, two down to 6 s, then one.
    for (const Case& c : {Case{0.5, 6}, Case{2.5, 4}, Case{5.5, 2}}) {
        world.seconds(c.at - world->time().time);
        int visible = 0;
        for (const auto& slot : hud->StarPanel()->Slots())
            visible += slot && slot->activeSelf() ? 1 : 0;
        EXPECT_EQ(visible, c.shown) << c.at;
    }
}

// The top bar's level and coin pills stay apart and hold their texts, up to a three-digit level and
// a five-digit balance.
TEST_F(IngameViewTest, TopBarPillsHoldTheLongestLevelAndBalanceWithoutOverlapping) {
    PlayerDataHandler::UpdateTotalCoin(99999);
    StartViewLevel(5);
    world.seconds(0.2);
    IngameViewController* hud = Hud();
    hud->LevelText()->text = "Level: 100";
    ASSERT_EQ(hud->CoinText()->text, "99999");
    const engine::Object& top = *hud->object().find("TopPanel");
    auto bounds = [&](const char* path) {
        const engine::Object* o = top.find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? engine::ui::UiRect::frameOf(*o).screenBounds() : glm::vec4(0.0f);
    };
    const glm::vec4 home = bounds("HomeButton"), level = bounds("LevelBadge"), coins = bounds("CoinPanel");
    const glm::vec4 coinIcon = bounds("CoinPanel/CoinIcon");
    // Left to right, apart: home, level, coins.
    EXPECT_LT(home.z, level.x);
    EXPECT_LT(level.z, coins.x);
    // Each text's width within its own pill (the coin text beside the coin).
    auto textWidth = [](const engine::ui::Label* label) {
        const engine::ui::RectFrame f = engine::ui::UiRect::frameOf(label->object());
        return f.screenPoint({f.min.x + label->preferredWidth(), f.min.y}).x - f.screenPoint(f.min).x;
    };
    EXPECT_LT(textWidth(hud->LevelText()), level.z - level.x);
    EXPECT_LT(textWidth(hud->CoinText()), coins.z - coinIcon.z);
}

TEST_F(IngameViewTest, ToolButtonsShowStockPriceAndLock) {
    SetSaws(0);
    SetHammers(2);
    StartViewLevel(3);
    world.seconds(0.2);
    EXPECT_TRUE(Saw()->PlusBadgeShown());
    EXPECT_FALSE(Saw()->AmountBadgeShown());
    EXPECT_FALSE(Saw()->BlockedShown());  // unlocked at level 1
    EXPECT_EQ(Saw()->PurchasePrice(), 15);
    // Locked until level 15: the padlock and its level, and neither the count of two nor the buy badge.
    BoostButtonController* hammer = Hud()->Button(PowerUpType::Hammer);
    EXPECT_TRUE(hammer->BlockedShown());
    EXPECT_EQ(hammer->LevelText()->text, "Lv.15");
    EXPECT_FALSE(hammer->AmountBadgeShown());
    EXPECT_FALSE(hammer->PlusBadgeShown());
    EXPECT_EQ(hammer->CurrentAmount(), 2);
    EXPECT_EQ(hammer->PurchasePrice(), 25);

    Saw()->OnClick();  // none owned: the purchase panel, with the saw's picture
    EXPECT_TRUE(Hud()->BoostPanel()->object().activeSelf());
    EXPECT_EQ(Hud()->BoostPanel()->ToolPicture()->Icon(), "Icons/Saw");
    EXPECT_FALSE(Hud()->IsMessagePanelShown());
    Hud()->BoostPanel()->OnClickCloseButton();
    hammer->OnClick();  // locked: neither armed nor offered
    EXPECT_FALSE(Hud()->IsMessagePanelShown());
    EXPECT_FALSE(Hud()->BoostPanel()->object().activeSelf());
    SetSaws(2);
    Saw()->UpdateCurrentAmount();
    Saw()->OnClick();  // two owned: the prompt arms the saw
    EXPECT_TRUE(Hud()->IsMessagePanelShown());
    EXPECT_EQ(Hud()->MessagePanelPowerUpType(), PowerUpType::Saw);
    EXPECT_TRUE(Hud()->MessagePanel()->ExplanationPanel(PowerUpType::Saw)->activeSelf());
    EXPECT_FALSE(Hud()->MessagePanel()->ExplanationPanel(PowerUpType::Hammer)->activeSelf());
}

TEST_F(IngameViewTest, PurchasePanelFollowsTheBalanceStepByStep) {
    PlayerDataHandler::UpdateTotalCoin(60);
    StartViewLevel(3);
    world.seconds(0.2);
    BoostButtonController* hammer = Hud()->Button(PowerUpType::Hammer);  // 25 a piece
    Hud()->ShowBoostPanel(hammer);
    BoostPanelController* panel = Hud()->BoostPanel();
    struct Step {
        void (BoostPanelController::*press)();
        int amount, price;
        bool canBuy, canLower;
    };
    const Step steps[] = {{nullptr, 1, 25, true, false},
                          {&BoostPanelController::OnClickPlusButton, 2, 50, true, true},
                          {&BoostPanelController::OnClickPlusButton, 3, 75, false, true},
                          {&BoostPanelController::OnClickMinusButton, 2, 50, true, true},
                          {&BoostPanelController::OnClickMinusButton, 1, 25, true, false}};
    for (const Step& s : steps) {
        if (s.press)
            (panel->*s.press)();
        SCOPED_TRACE(s.amount);
        EXPECT_EQ(panel->BoostAmount(), s.amount);
        EXPECT_EQ(panel->AmountText()->text, "x" + std::to_string(s.amount));
        EXPECT_EQ(panel->PriceText()->text, std::to_string(s.price));
        EXPECT_EQ(panel->PurchaseButton()->interactable, s.canBuy);
        EXPECT_EQ(panel->MinusButton()->interactable, s.canLower);
        EXPECT_TRUE(panel->PlusButton()->interactable);
    }
}

TEST_F(IngameViewTest, BuyingThreeSpendsTheirPriceAndShowsTheSpendText) {
    PlayerDataHandler::UpdateTotalCoin(200);
    SetSaws(0);
    StartViewLevel(3);
    world.seconds(0.2);
    Hud()->ShowBoostPanel(Saw());
    BoostPanelController* panel = Hud()->BoostPanel();
    for (int i = 0; i < 3; ++i)
        panel->OnClickPlusButton();
    panel->OnClickMinusButton();
    ASSERT_EQ(panel->CurrentPrice(), 45);
    panel->OnClickPurchaseButton();
    EXPECT_FALSE(panel->object().activeSelf());
    EXPECT_EQ(PlayerDataHandler::GetSawCount(), 3);
    EXPECT_TRUE(Saw()->AmountBadgeShown());
    EXPECT_EQ(Saw()->AmountText()->text, "3");
    EXPECT_EQ(Played(SoundManager::Instance()->Rewarded()), 1);
    EXPECT_EQ(coins->TotalCoins(), 200);  // spent 0.2 s later
    world.seconds(0.5);
    EXPECT_EQ(coins->TotalCoins(), 155);
    EXPECT_EQ(Hud()->CoinText()->text, "155");
    ASSERT_FALSE(Hud()->CoinEffects().empty());
    CoinEffectController* spend = Hud()->CoinEffects().back().get();
    EXPECT_EQ(spend->CoinText()->text, "-45");
}

TEST_F(IngameViewTest, AToolUseSpendsOneOnlyWhenItWasUsed) {
    SetSaws(2);
    StartViewLevel(3);
    world.seconds(0.2);
    Saw()->OnClick();
    ASSERT_TRUE(Hud()->IsMessagePanelShown());
    Hud()->CloseMessagePanel(false);
    EXPECT_FALSE(Hud()->IsMessagePanelShown());
    EXPECT_EQ(PlayerDataHandler::GetSawCount(), 2);
    Saw()->OnClick();
    Hud()->CloseMessagePanel(true);
    EXPECT_EQ(PlayerDataHandler::GetSawCount(), 1);
    EXPECT_EQ(Saw()->AmountText()->text, "1");
}

TEST_F(IngameViewTest, ShowingTheViewTwiceKeepsOneBalanceHandler) {
    StartViewLevel(3);
    world.seconds(0.2);
    const std::size_t handlers = coins->TotalCoinChanged.size();
    views->OnShowView(ViewType::INGAME_VIEW);  // as after a paid revive
    Hud()->OnShow();
    EXPECT_EQ(coins->TotalCoinChanged.size(), handlers);
    views->OnShowView(ViewType::REVIVE_VIEW);
    EXPECT_FALSE(Hud()->BalanceHandlerAttached());
    EXPECT_EQ(coins->TotalCoinChanged.size(), handlers - 1);
}

TEST_F(IngameViewTest, CoinBurstsCarryExactlyTheReward) {
    StartViewLevel(3);
    world.seconds(0.2);
    struct Case {
        int amount, widgets;
    };
    // Every landing raises the balance or leaves it: no widget carries a negative share.
    std::vector<std::int32_t> balances;
    const engine::EventToken token =
        coins->TotalCoinChanged.add([&](std::int32_t total) { balances.push_back(total); });
    for (const Case& c : {Case{7, 7}, Case{60, 30}, Case{35, 30}, Case{59, 30}, Case{0, 0}}) {
        SCOPED_TRACE(c.amount);
        const std::int32_t before = coins->TotalCoins();
        const int collects = Played(SoundManager::Instance()->CollectCoin());
        balances.clear();
        Hud()->CreateCoinEffectAtScreen({270.0f, 480.0f}, c.amount);
        int flying = 0;
        for (const auto& e : Hud()->CoinEffects())
            flying += e && e->object().activeSelf() ? 1 : 0;
        EXPECT_EQ(flying, c.widgets);
        world.seconds(0.2 + 0.3 + 0.3 + 0.3);  // the last widget waits 0.29 s between its moves
        EXPECT_EQ(coins->TotalCoins(), before + c.amount);
        // Each landing adds its share, an empty one too, and says so once.
        EXPECT_EQ(balances.size(), static_cast<std::size_t>(c.widgets));
        for (std::size_t i = 0; i < balances.size(); ++i)
            EXPECT_GE(balances[i], i ? balances[i - 1] : before) << "landing " << i;
        EXPECT_EQ(Played(SoundManager::Instance()->CollectCoin()) - collects, c.widgets);
        for (const auto& e : Hud()->CoinEffects())
            EXPECT_FALSE(e->object().activeSelf());
    }
    EXPECT_EQ(Hud()->CoinEffects().size(), 30u);  // pooled for the life of the view
    coins->TotalCoinChanged.remove(token);
}

// A burst still flying when the view closes (a loss, a revive offer, the way home) is credited in
// full, exactly once, and its widgets are back in the pool when the view opens again.
TEST_F(IngameViewTest, CoinsStillFlyingWhenTheViewClosesAreCreditedOnce) {
    StartViewLevel(3);
    world.seconds(0.2);
    const std::pair<const char*, std::function<void()>> closers[] = {
        {"the end-game view", [&] { views->OnShowView(ViewType::ENDGAME_VIEW); }},
        {"the revive view", [&] { views->OnShowView(ViewType::REVIVE_VIEW); }},
        {"the loading view", [&] { views->OnShowView(ViewType::LOADING_VIEW); }},
    };
    for (const auto& [name, close] : closers) {
        SCOPED_TRACE(name);
        const std::int32_t before = coins->TotalCoins();
        Hud()->CreateCoinEffectAtScreen({270.0f, 480.0f}, 52);
        world.seconds(0.25);  // a few coins have landed, most are still on their way
        ASSERT_LT(coins->TotalCoins(), before + 52);
        close();
        EXPECT_EQ(coins->TotalCoins(), before + 52);
        world.seconds(1.5);
        EXPECT_EQ(coins->TotalCoins(), before + 52);

        views->OnShowView(ViewType::INGAME_VIEW);
        for (const auto& e : Hud()->CoinEffects())
            EXPECT_FALSE(e->object().activeSelf());
        world.seconds(1.5);
        EXPECT_EQ(coins->TotalCoins(), before + 52);
    }
}

// The tool prompt and the purchase panel animate themselves: closing one ends its animation, so a
// hidden panel keeps the state it was closed in.
TEST_F(IngameViewTest, ClosingAPanelEndsItsAnimation) {
    StartViewLevel(3);
    world.seconds(0.2);
    struct Case {
        const char* name;
        std::function<void()> open, close;
        engine::Object* panel;
        engine::Object* scaled;
    };
    IngameViewController* hud = Hud();
    BoostButtonController* hammer = hud->Button(PowerUpType::Hammer);
    const Case cases[] = {
        {"tool prompt", [&] { hud->ShowMessagePanel(hammer); },
         [&] { hud->MessagePanel()->OnClickCloseButton(); }, &hud->MessagePanel()->object(),
         hud->MessagePanel()->object().find("Panel")},
        {"purchase panel", [&] { hud->ShowBoostPanel(hammer); },
         [&] { hud->BoostPanel()->OnClickCloseButton(); }, &hud->BoostPanel()->object(),
         hud->BoostPanel()->object().find("MainPanel")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.scaled, nullptr);
        c.open();
        world.seconds(0.1);
        c.close();
        ASSERT_FALSE(c.panel->activeSelf());
        const glm::vec3 scale = c.scaled->localScale();
        const engine::ui::OpacityGroup* group = c.panel->getComponent<engine::ui::OpacityGroup>();
        const float alpha = group ? group->alpha : 1.0f;
        world.seconds(0.6);
        EXPECT_EQ(c.scaled->localScale(), scale);
        if (group) {
            EXPECT_FLOAT_EQ(group->alpha, alpha);
        }
    }
}

// A prompt closed halfway and opened again at once fades in once, from 0, on its own.
TEST_F(IngameViewTest, AReopenedPromptHasOneFade) {
    StartViewLevel(3);
    world.seconds(0.2);
    IngameViewController* hud = Hud();
    BoostButtonController* hammer = hud->Button(PowerUpType::Hammer);
    hud->ShowMessagePanel(hammer);
    world.seconds(0.1);
    hud->MessagePanel()->OnClickCloseButton();
    hud->ShowMessagePanel(hammer);
    const engine::ui::OpacityGroup* group =
        hud->MessagePanel()->object().getComponent<engine::ui::OpacityGroup>();
    ASSERT_NE(group, nullptr);
    const float frame = static_cast<float>(world.frameTime());
    float t = frame;  // the fade's first step is taken when it starts
    EXPECT_FLOAT_EQ(group->alpha, BaseViewController::EasedFraction(t, 0.5f));
    for (int i = 0; i < 40; ++i) {
        world.frame();
        t += frame;
        EXPECT_NEAR(group->alpha, BaseViewController::EasedFraction(std::min(t, 0.5f), 0.5f), 1e-5f)
            << "frame " << i + 1;
    }
}

TEST_F(IngameViewTest, ALeavingPieceCreditsItsRewardThroughTheBurst) {
    StartViewLevel(3);
    world.seconds(0.2);
    const std::int32_t before = coins->TotalCoins();
    Drag({{2, 1}, {3, 1}});
    world.seconds(3.0);
    const std::int32_t earned = coins->TotalCoins() - before;
    EXPECT_GE(earned, 5);
    EXPECT_LE(earned, 15);
}

// Each step's hand stands over the piece its text names (the shipped Config/Tutorial: red, then
// blue), wherever the play camera shows the board; the clock shows the level's whole time before,
// during and as the tutorial ends.
TEST_F(IngameViewTest, TheTutorialPointsAtThePiecesItNamesThenStartsTheClockFromTheWholeTime) {
    StartViewLevel(3, false);
    const std::string whole = Utilities::FloatToTime(180.0f);
    EXPECT_EQ(Hud()->StarPanel()->TimeText()->text, whole);
    world.seconds(0.3);
    TutorialPanelController* tutorial = Hud()->TutorialPanel();
    ASSERT_TRUE(tutorial->object().activeSelf());
    EXPECT_TRUE(play->StopControl());
    auto pointedPiece = [&]() -> PieceController* {
        const engine::ui::RectFrame hand = tutorial->HandTrans()->frame();
        const glm::vec2 at = hand.screenPoint(hand.min + hand.size * 0.5f);
        const BlockController* block = Grid()->GetTappedBlock(at);
        for (PieceController* piece : Grid()->activePieces)
            for (const BlockController* b : piece->BlockViews())
                if (block && b == block)
                    return piece;
        return nullptr;
    };
    const struct Step {
        const char* text;
        PuzzleColor piece;
    } steps[] = {{"Drag the red piece out through the red door. Tap to continue.", PuzzleColor::Red},
                 {"Then the blue piece through the blue door. Tap to continue.", PuzzleColor::Blue}};
    float largest = 0.0f;  // the pulse grows the circle from 1 to 5 every 0.5 s
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(tutorial->InstructionText()->text, step.text);
        PieceController* piece = pointedPiece();
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->BlockData().color, step.piece);
        for (int i = 0; i < 40; ++i) {
            world.frame();
            largest = std::max(largest, tutorial->CircleTrans()->object().localScale().x);
        }
        EXPECT_EQ(Hud()->StarPanel()->TimeText()->text, whole);
        EXPECT_TRUE(play->StopControl());
        tutorial->OnClick();
    }
    EXPECT_GT(largest, 4.5f);
    EXPECT_FALSE(tutorial->object().activeSelf());
    EXPECT_FALSE(play->StopControl());
    EXPECT_TRUE(PlayerDataHandler::IsWatchedTutorial());
    EXPECT_EQ(Hud()->StarPanel()->TimeText()->text, whole);
    world.seconds(1.5);
    EXPECT_NE(Hud()->StarPanel()->TimeText()->text, whole);  // and now it runs
}

// The hand shows the move on the stepped clock, each time round: it rests on the piece the step
// names, presses, glides to a door of the piece's colour (only ever nearer it, halfway at half the
// glide), lets go on the door and starts again from the piece.
TEST_F(IngameViewTest, TheTutorialHandGlidesFromThePieceToItsDoorOverAndOver) {
    StartViewLevel(3, false);
    world.seconds(0.3);
    TutorialPanelController* tutorial = Hud()->TutorialPanel();
    ASSERT_TRUE(tutorial->object().activeSelf());
    tutorial->OnClick();  // the second step, blue: its demonstration starts now
    const engine::Camera* camera = engine::Camera::main(world.world());
    const engine::Object* pointer = tutorial->HandTrans()->object().find("Pointer");
    ASSERT_NE(pointer, nullptr);
    auto screenOf = [&](const engine::Object& o) {
        const glm::vec3 s = camera->worldToScreenPoint(o.position());
        return glm::vec2(s.x, s.y);
    };
    auto hand = [&] {
        const engine::ui::RectFrame f = tutorial->HandTrans()->frame();
        return f.screenPoint(f.min + f.size * 0.5f);
    };
    const PieceController* piece = nullptr;
    for (const PieceController* p : Grid()->activePieces)
        if (p->BlockData().color == PuzzleColor::Blue)
            piece = p;
    ASSERT_NE(piece, nullptr);
    const glm::vec2 from = screenOf(piece->object());
    EXPECT_LT(glm::distance(hand(), from), 1.0f) << "it starts on the piece";

    using T = TutorialPanelController;
    constexpr float press = T::RestSeconds, glide = press + T::PressSeconds,
                    release = glide + T::GlideSeconds, cycle = release + T::ReleaseSeconds;
    const double start = world->time().time;
    std::optional<glm::vec2> to;
    float lastDistance = 0.0f;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(fmt::format("round {}", round + 1));
        bool pressed = false, halfway = false;
        const double roundStart = start + round * static_cast<double>(cycle);
        for (float t = 0.0f; t < cycle - 0.05f; t = static_cast<float>(world->time().time - roundStart)) {
            world.frame();
            t = static_cast<float>(world->time().time - roundStart);
            const glm::vec2 at = hand();
            const float scale = pointer->localScale().x;
            if (t > 0.05f && t < press - 0.05f) {
                EXPECT_LT(glm::distance(at, from), 1.0f) << "resting on the piece at " << t;
                EXPECT_FLOAT_EQ(scale, 1.0f);
            } else if (t > press + 0.05f && t < glide - 0.02f) {
                EXPECT_LT(glm::distance(at, from), 1.0f) << "pressing on the piece at " << t;
                pressed = pressed || scale < 0.97f;
            } else if (t > glide + 0.02f && t < release - 0.02f) {
                if (!to) {
                    // The first frame of the glide: it is headed for a door of the piece's colour.
                    for (const DoorController* door : Grid()->activeDoors)
                        if (door->DoorColor() == PuzzleColor::Blue) {
                            const glm::vec2 d = screenOf(door->object());
                            if (!to || glm::distance(at, d) < glm::distance(at, *to))
                                to = d;
                        }
                    ASSERT_TRUE(to.has_value());
                    lastDistance = glm::distance(from, *to);
                }
                const float distance = glm::distance(at, *to);
                EXPECT_LT(distance, lastDistance) << "only ever nearer the door, at " << t;
                lastDistance = distance;
                EXPECT_LT(scale, 1.0f) << "held down while gliding";
                if (std::abs(t - (glide + release) / 2.0f) < 0.01f) {
                    halfway = true;
                    // Within a frame at its fastest (the ease's middle), 3 / 54 of the way.
                    EXPECT_LT(glm::distance(at, (from + *to) / 2.0f), glm::distance(from, *to) * 0.08f);
                }
            } else if (t > release + 0.02f && t < cycle - 0.05f) {
                ASSERT_TRUE(to.has_value());
                EXPECT_LT(glm::distance(at, *to), 1.0f) << "let go on the door at " << t;
                EXPECT_FLOAT_EQ(scale, 1.0f);
            }
        }
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(halfway);
        ASSERT_TRUE(to.has_value());
        EXPECT_GT(glm::distance(from, *to), 50.0f) << "the door is well away from the piece";
        world.seconds(0.1);  // into the next round's rest, back on the piece
        EXPECT_LT(glm::distance(hand(), from), 1.0f);
        lastDistance = glm::distance(from, *to);
    }
}

}  // namespace
}  // namespace Quillory::testing
