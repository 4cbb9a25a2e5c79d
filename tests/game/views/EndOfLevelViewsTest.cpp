/*
 * Plays levels to their end in a stepped world and checks what the player then sees: the revive
 * offer with its countdown, or the card of a win or a loss. A test starts a level, moves the
 * world's clock on by seconds or by frames, then reads texts, scales and active flags next to the
 * play state. The waits are world time and pick the moment of an animation that is looked at, so
 * changing one can move a check to another phase. Where a test needs certain stored coins or a
 * stored level, it sets them before the level starts.
 */
#include <gtest/gtest.h>

#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "game/views/PlayViewFixture.h"
#include "game/views/SceneNames.h"

namespace Quillory::testing {
namespace {

class EndOfLevelViewsTest : public PlayViewFixture {
  protected:
    // Level 5 (a 10 s clock) run out once: the revive view is up.
    void RunOutTheClock() {
        StartViewLevel(5);
        // The extra 0.15 s makes sure the 10 s clock has run out before the state is checked.
        world.seconds(0.15 + 10.0);
        ASSERT_EQ(play->IngameState(), IngameState::Ingame_Revive);
        // The countdown test starts measuring after this second, so its expected 0.75 s shifts if
        // this wait or the one above changes.
        world.seconds(1.0);
        ASSERT_EQ(views->ActiveViewType(), ViewType::REVIVE_VIEW);
    }
    // Counts lit slots, not stars: a star takes two, itself and its cover, so two stars give 4.
    // Empty slots are skipped, and activeSelf reads the slot's own flag whatever its parents'
    // state.
    int StarsShown() {
        int n = 0;
        for (const auto& slot : EndGame()->ResultPanel()->Slots())
            n += slot && slot->object().activeSelf() ? 1 : 0;
        return n;
    }
};

// Samples the view once a frame until it hides itself, noting when the text changes, when the bar
// starts to fall and when the level ends. The times are then compared with a tolerance of 0.05 s.
TEST_F(EndOfLevelViewsTest, TheReviveCountdownAndBarRunTheirCourseThenTheLevelEnds) {
    RunOutTheClock();
    ReviveViewController* revive = Revive();
    EXPECT_EQ(revive->CostText()->text, "106");
    const double shownAt = world->time().time;
    // The text already up is entered at time 0, so entry 0 is no change and its time is not
    // checked.
    std::vector<std::pair<std::string, double>> texts{{revive->CountDownText()->text, 0.0}};
    float lastFill = revive->ReviveSlider()->fillAmount;
    float leastFill = lastFill;
    double drainStarted = -1.0;
    double endedAt = -1.0;
    // The view should close by itself at about 5.75 s; the 8 s limit only keeps a view that never
    // closes from hanging the test.
    while (revive->object().activeSelf() && world->time().time - shownAt < 8.0) {
        world.frame();
        const double t = world->time().time - shownAt;
        if (revive->CountDownText()->text != texts.back().first)
            texts.emplace_back(revive->CountDownText()->text, t);
        // Compared with the frame before, so this has to come before lastFill is updated.
        if (drainStarted < 0.0 && revive->ReviveSlider()->fillAmount < lastFill)
            drainStarted = t;
        // The last pass reads the bar after the view has closed. That is why lastFill ends at the
        // restored 1 while leastFill keeps the 0 seen on the way.
        lastFill = revive->ReviveSlider()->fillAmount;
        leastFill = std::min(leastFill, lastFill);
        if (endedAt < 0.0 && play->IngameState() == IngameState::Ingame_GameOver)
            endedAt = t;
    }
    // Fatal on purpose: the loop below indexes the six expected texts by the same i, and a seventh
    // change would read past them.
    ASSERT_EQ(texts.size(), 6u);
    const char* expected[] = {"5", "4", "3", "2", "1", "0"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].first, expected[i]);
        if (i > 0) {
            EXPECT_NEAR(texts[i].second, 0.75 + static_cast<double>(i), 0.05) << i;  // 5 shows for 1.75 s
        }
    }
    EXPECT_NEAR(drainStarted, 0.75, 0.05);
    EXPECT_NEAR(endedAt, 5.75, 0.05);  // empty when 0 shows, and the level ends
    EXPECT_FLOAT_EQ(leastFill, 0.0f);
    EXPECT_FLOAT_EQ(lastFill, 1.0f);  // put back when the view closed
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_GameOver);
    EXPECT_EQ(views->ActiveViewType(), ViewType::ENDGAME_VIEW);
}

// The price is the 106 that the view shows, so the balance at the start must cover it.
TEST_F(EndOfLevelViewsTest, PayingForTheReviveLowersTheBalanceAndReturnsToPlay) {
    RunOutTheClock();
    const std::int32_t balance = coins->TotalCoins();
    Click(Revive()->object().find("Panel/ReviveButton"));
    // The click itself takes nothing; the coins go during the half second that follows.
    EXPECT_EQ(coins->TotalCoins(), balance);
    world.seconds(0.5);
    EXPECT_EQ(coins->TotalCoins(), balance - 106);
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_Playing);
    EXPECT_EQ(views->ActiveViewType(), ViewType::INGAME_VIEW);
    EXPECT_FALSE(Revive()->object().activeSelf());
}

TEST_F(EndOfLevelViewsTest, TooFewCoinsLetTheCountdownGoOn) {
    // Sets the balance rather than adding to it: 100 is six short of the price of 106.
    PlayerDataHandler::UpdateTotalCoin(100);
    RunOutTheClock();
    Click(Revive()->object().find("Panel/ReviveButton"));
    world.seconds(0.5);
    EXPECT_EQ(coins->TotalCoins(), 100);
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_Revive);
    // About 5.75 s of countdown were left after the helper and 0.5 s of them are gone, so 6 s
    // outlast the rest.
    world.seconds(6.0);
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_GameOver);
}

// Wins level 7 by dragging its two pieces out, then checks the card's contents first and the
// timing of its stars after that. No frame may be stepped between the view's appearance and
// `start`, or the measured times would come out short.
TEST_F(EndOfLevelViewsTest, AWinShowsItsStarsOneAfterAnotherAndTheNextLevel) {
    PlayerDataHandler::UpdateCurrentLevel(7);
    const std::int32_t coinsBefore = PlayerDataHandler::GetTotalCoin();
    StartViewLevel(7);
    world.seconds(0.2);
    Drag({{1, 1}, {0, 1}});
    world.seconds(2.0);
    Drag({{2, 1}, {3, 1}});
    // Stops on the first frame that shows the view, which is the zero point for the star times;
    // 600 frames is only an upper limit.
    for (int i = 0; i < 600 && views->ActiveViewType() != ViewType::ENDGAME_VIEW; ++i)
        world.frame();
    ASSERT_EQ(views->ActiveViewType(), ViewType::ENDGAME_VIEW);
    ASSERT_EQ(play->IngameState(), IngameState::Ingame_CompleteLevel);
    ASSERT_EQ(play->CurrentStar(), 2);  // done with about 15 s of the 20 left
    EndGameViewController* end = EndGame();
    EXPECT_EQ(end->CurrentLevelText()->text, "Level: 8");
    EXPECT_TRUE(end->NextLevelButton()->activeSelf());
    EXPECT_FALSE(end->ReplayLevelButton()->activeSelf());
    EXPECT_FALSE(end->MapButton()->activeSelf());
    EXPECT_FALSE(end->AllLevelsText()->activeSelf());
    EXPECT_TRUE(end->ResultPanel()->LevelCompleted()->activeSelf());
    EXPECT_FALSE(end->ResultPanel()->LevelFailed()->activeSelf());
    EXPECT_EQ(end->ResultPanel()->AmountText()->text, "12/12");
    // The coins the leaving pieces brought in.
    const std::int32_t earned = CoinManager::Instance()->CollectedCoins();
    // Without any coins the text and balance checks below would prove nothing about the reward.
    ASSERT_GT(earned, 0);
    ASSERT_NE(end->ResultPanel()->CoinsEarnedText(), nullptr);
    EXPECT_TRUE(end->ResultPanel()->CoinsEarnedText()->object().activeInHierarchy());
    EXPECT_EQ(end->ResultPanel()->CoinsEarnedText()->text, "+" + std::to_string(earned) + " coins");

    // The card scales in over 0.5 s, then the stars pop in 0.2 s apart with a sound each.
    const int sounds = Played(SoundManager::Instance()->CountStar());
    std::vector<double> counted;
    const double start = world->time().time;
    while (world->time().time - start < 1.5) {
        world.frame();
        // Adds one time per new sound: after the first, the difference is 1 and the list holds 1,
        // so nothing is added until the second sound makes it 2.
        if (Played(SoundManager::Instance()->CountStar()) - sounds > static_cast<int>(counted.size()))
            counted.push_back(world->time().time - start);
    }
    ASSERT_EQ(counted.size(), 2u);
    // The first star is due at 0.7 s and the second at 0.9 s, both well inside the 1.5 s that are
    // sampled.
    EXPECT_NEAR(counted[0], 0.5 + 0.2, 0.05);
    EXPECT_NEAR(counted[1] - counted[0], 0.2, 0.05);
    EXPECT_EQ(StarsShown(), 4);  // left and centre, each with its cover
    // The total of 4 does not tell which slots are lit, so the first slot after those of the two
    // stars is checked by itself.
    EXPECT_FALSE(end->ResultPanel()->Slots()[4]->object().activeSelf());
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), coinsBefore + earned) << "the card named other coins";
}

// Level 8 is the last record there is: its win offers the map, not a level that does not exist.
TEST_F(EndOfLevelViewsTest, WinningTheLastLevelSaysEveryLevelIsCompleteAndOffersTheMap) {
    PlayerDataHandler::UpdateCurrentLevel(8);
    StartViewLevel(8);
    world.seconds(0.2);
    Drag({{1, 1}, {0, 1}});
    world.seconds(2.0);
    Drag({{2, 1}, {3, 1}});
    for (int i = 0; i < 600 && views->ActiveViewType() != ViewType::ENDGAME_VIEW; ++i)
        world.frame();
    ASSERT_EQ(views->ActiveViewType(), ViewType::ENDGAME_VIEW);
    ASSERT_EQ(play->IngameState(), IngameState::Ingame_CompleteLevel);
    EndGameViewController* end = EndGame();
    EXPECT_TRUE(end->ResultPanel()->LevelCompleted()->activeSelf());
    EXPECT_EQ(end->CurrentLevelText()->text, "Level: 8");  // the last there is, not a ninth
    EXPECT_FALSE(end->NextLevelButton()->activeSelf());
    EXPECT_FALSE(end->ReplayLevelButton()->activeSelf());
    ASSERT_TRUE(end->MapButton()->activeSelf());
    ASSERT_TRUE(end->AllLevelsText()->activeSelf());
    const auto* text = end->AllLevelsText()->getComponent<engine::ui::Label>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Every level is complete!");
    // The target is static and may hold a value from before, which could satisfy the check below
    // without the click.
    SceneNames::loadingTarget.clear();
    Click(end->MapButton());
    world.seconds(0.5);
    EXPECT_EQ(SceneNames::loadingTarget, SceneNames::Level);
}

// GameOver is called directly, so neither the clock nor the revive offer comes into it.
TEST_F(EndOfLevelViewsTest, ALossShowsNoStarsAndTheReplayButton) {
    StartViewLevel(4);
    world.seconds(0.2);
    play->GameOver();
    // The view is up within 0.25 s of the loss and stars would have popped by 0.9 s after that, so
    // none at 1.5 s means none are coming.
    world.seconds(1.5);
    ASSERT_EQ(views->ActiveViewType(), ViewType::ENDGAME_VIEW);
    EndGameViewController* end = EndGame();
    // No cup went out through a door: none delivered, and no coins to name.
    EXPECT_EQ(end->ResultPanel()->AmountText()->text, "0/" + std::to_string(play->TotalCupCount()));
    // Keeps the text above from passing as "0/0".
    EXPECT_GT(play->TotalCupCount(), 0);
    EXPECT_FALSE(end->ResultPanel()->CoinsEarnedText()->object().activeInHierarchy());
    EXPECT_EQ(StarsShown(), 0);
    EXPECT_TRUE(end->ResultPanel()->LevelFailed()->activeSelf());
    EXPECT_TRUE(end->ReplayLevelButton()->activeSelf());
    EXPECT_FALSE(end->NextLevelButton()->activeSelf());
    EXPECT_FALSE(end->MapButton()->activeSelf());
    EXPECT_EQ(Played(SoundManager::Instance()->CountStar()), 0);
}

TEST_F(EndOfLevelViewsTest, HidingTheResultPanelEndsItsEntrance) {
    StartViewLevel(4);
    world.seconds(0.2);
    play->GameOver();
    world.seconds(0.25);
    ASSERT_EQ(views->ActiveViewType(), ViewType::ENDGAME_VIEW);
    world.seconds(0.1);  // the card is fading and scaling in
    ResultPanelController* result = EndGame()->ResultPanel();
    engine::Object* card = result->object().find("Panel");
    ASSERT_NE(card, nullptr);
    const engine::ui::OpacityGroup* group = card->getComponent<engine::ui::OpacityGroup>();
    ASSERT_NE(group, nullptr);
    // The scale must be strictly between 0 and 1 here: had the entrance not begun or already
    // finished, a card that stands still afterwards would prove nothing.
    ASSERT_GT(card->localScale().x, 0.0f);
    ASSERT_LT(card->localScale().x, 1.0f);

    result->object().setActive(false);
    // Read after hiding, so the test only asks that the values stay as hiding left them, whatever
    // they are.
    const glm::vec3 scale = card->localScale();
    const float alpha = group->alpha;
    // Longer than the whole 0.5 s scaling, so an entrance still running would have changed the
    // values.
    world.seconds(0.6);
    EXPECT_EQ(card->localScale(), scale);
    EXPECT_FLOAT_EQ(group->alpha, alpha);
}

TEST_F(EndOfLevelViewsTest, ClosingTheEndGameViewPutsItsPartsBackOutOfSight) {
    StartViewLevel(4);
    world.seconds(0.2);
    play->GameOver();
    world.seconds(0.25 + 1.0);  // shown and settled
    EndGameViewController* end = EndGame();
    ASSERT_EQ(views->ActiveViewType(), ViewType::ENDGAME_VIEW);
    const auto* top = end->object().find("TopPanel")->getComponent<engine::ui::UiRect>();
    const auto* bottom = end->object().find("BottomPanel")->getComponent<engine::ui::UiRect>();
    const engine::Object* buttons = end->object().find("ButtonsPanel");
    // Closing may move the panels only up or down; the x values are kept to show that they stay.
    const float topX = top->anchoredPosition.x, bottomX = bottom->anchoredPosition.x;
    EXPECT_FLOAT_EQ(top->anchoredPosition.y, -10.0f);
    EXPECT_FLOAT_EQ(bottom->anchoredPosition.y, 0.0f);

    // Showing another view closes this one. No frame is stepped before the checks, so the parts
    // must be put back at once and not by an animation.
    views->OnShowView(ViewType::IAP_VIEW);
    EXPECT_FALSE(end->object().activeSelf());
    EXPECT_EQ(top->anchoredPosition, glm::vec2(topX, 300.0f));
    EXPECT_EQ(bottom->anchoredPosition, glm::vec2(bottomX, -500.0f));
    EXPECT_EQ(buttons->localScale(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(end->object().getComponent<engine::ui::OpacityGroup>()->alpha, 0.0f);
    EXPECT_FALSE(end->ResultPanel()->object().activeSelf());
    EXPECT_FALSE(end->BalanceHandlerAttached());
}

TEST_F(EndOfLevelViewsTest, TheEndGameViewLeavesNoBalanceHandlerBehind) {
    StartViewLevel(4);
    world.seconds(0.2);
    play->GameOver();
    world.seconds(0.5);
    EXPECT_TRUE(EndGame()->BalanceHandlerAttached());
    // Counted while the view is shown, as others may listen too: closing must take away exactly
    // one handler.
    const std::size_t withView = coins->TotalCoinChanged.size();
    EndGame()->OnClose();
    EXPECT_FALSE(EndGame()->BalanceHandlerAttached());
    EXPECT_EQ(coins->TotalCoinChanged.size(), withView - 1);
    // Nothing is checked after this; the balance change just has to get through the remaining
    // handlers with the view closed.
    coins->AddTotalCoins(5);
    world.seconds(0.5);
}

}  // namespace
}  // namespace Quillory::testing
