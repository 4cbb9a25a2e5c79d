// The store as the player meets it, in a stepped world: the rows, the celebration's timing and
// texts, the buy button's routes (online purchase, local grant with the development switch, refusal
// without it), the local grant's rules, and the shop and close buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/system/Platform.h"
#include "game/online/MireloOnlineActions.h"
#include "game/online/MireloRewardAdapter.h"
#include "game/progress/CoinManager.h"
#include "game/progress/IAPManager.h"
#include "game/progress/PlayerRecordEvents.h"
#include "game/scenes/GameFixture.h"
#include "game/support/RecordedCloudSaves.h"
#include "game/views/IAPProductController.h"
#include "game/views/IAPViewController.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/support/DevelopmentSwitch.h"
#include "online/ui/TopLayerView.h"

namespace Quillory {
namespace {

using engine::log::Level;

// Leaves the icon empty unless one is given, since tests that look at amounts or grants need none;
// the tests that check sprites or item layout pass a path.
ProductReward Reward(RewardType type, std::int32_t amount, const char* icon = "") {
    ProductReward r;
    r.rewardType = type;
    r.amount = amount;
    r.productIcon = icon;
    return r;
}

// Uses one id as both name and product ID, so a product pushed into the store's list can be found
// again with Row(id). The rewards come by value and are moved in.
IAPProduct Product(const char* id, engine::IapProductType type, std::vector<ProductReward> rewards) {
    IAPProduct p;
    p.productName = id;
    p.productID = id;
    p.productType = type;
    p.rewards = std::move(rewards);
    return p;
}

// Key and product ID are separate on purpose: a row finds its entry by product ID, while the
// routes test recognises a started purchase by its key.
online::RechargeProductDefinition Entry(const char* key, const char* productId, bool enabled, int slot = 1) {
    online::RechargeProductDefinition d;
    d.Key = key;
    d.ProductId = productId;
    d.Enabled = enabled;
    d.SlotId = slot;
    return d;
}

// Runs the store inside the whole started game. The catalogue, the development switch, the
// purchase hook and the running platform are process-wide, so the constructor and destructor
// bracket each test to keep one test's settings out of the next. Tests call Start() first, then
// Show() or a tap, and only then look up rows.
class StoreViewTest : public testing::GameFixture {
  protected:
    // Drops a catalogue left by an earlier test before the game starts.
    StoreViewTest() { online::RechargeProductCatalog::ReplaceInstance(nullptr); }
    // Resets here rather than at the end of a test body, because a failed ASSERT returns early
    // from the body but the destructor still runs.
    ~StoreViewTest() override {
        online::DevelopmentSwitch::setEnabled(false);
        online::RechargeProductCatalog::ReplaceInstance(nullptr);
        MireloOnlineActions::StartPurchase = nullptr;
        engine::Platform::setRunning(engine::RuntimePlatform::Android);
    }
    // Writes the record before start(), so the game comes up with this balance. TotalCoins is set
    // after FirstRunData, so `coins` decides the balance and the other fields keep their first-run
    // values, such as the single saw that later tests count from.
    void Start(std::int32_t coins = 1000) {
        PlayerData record = PlayerDataHandler::FirstRunData(500);
        record.TotalCoins = coins;
        storeRecord(record);
        start();
        sw.seconds(0.5);
    }
    IAPViewController& Store() { return *views().StoreView(); }
    // Steps one frame after the request, so checks see the store after it has run once. Showing it
    // again in a test goes through HOME_VIEW first, which makes it a real reopening.
    void Show() {
        views().OnShowView(ViewType::IAP_VIEW);
        sw.frame();
    }
    // Looks only at active rows that have a product, so nullptr means the player sees no such row,
    // whether it was never built or is hidden. The pointer is borrowed from the store's list.
    IAPProductController* Row(const std::string& id) {
        for (const auto& ref : Store().listIAPProductController())
            if (ref && ref->object().activeSelf() && ref->product() && ref->product()->productID == id)
                return ref.get();
        return nullptr;
    }
    // Counts over the whole recording, which is not cleared here, so a test compares against the
    // total since its start.
    int Rewarded() const {
        return static_cast<int>(std::count_if(audio->played().begin(), audio->played().end(),
                                              [](const auto& p) { return p.clip.path == "Audio/rewarded"; }));
    }
    // Keeps the order in which the store lists its items, so a comparison checks order as well as
    // text.
    std::vector<std::string> ShownTexts() {
        std::vector<std::string> texts;
        for (PurchasedItemController* item : Store().ShownPurchasedItems())
            texts.push_back(item->amountText()->text);
        return texts;
    }
    // Collects log lines for the whole test. A test that presses more than once clears it between
    // presses, or an old line would satisfy a new check.
    engine::log::LogCapture log;
};

TEST_F(StoreViewTest, RowsAreBuiltOnceWithPricesAndOwnedNonConsumablesLeftOut) {
    Start();
    IAPManager* store = IAPManager::Instance();
    // Both products must be in the list before the first Show(), because that is when the rows are
    // built.
    store->listIAPProduct.push_back(Product("pass.owned", engine::IapProductType::NonConsumable,
                                            {Reward(RewardType::Saw, 2, "Icons/Saw")}));
    store->listIAPProduct.push_back(Product(
        "pass.new", engine::IapProductType::NonConsumable,
        {Reward(RewardType::Hammer, 1, "Icons/Hammer"), Reward(RewardType::Magnet, 3, "Icons/Magnet")}));
    // Ownership also has to be recorded before the first show to keep the row out; the end of this
    // test marks pass.new too late for that.
    PlayerDataHandler::UpdatePurchasedProduct("pass.owned");
    Show();
    // The ten rows include pass.new. The same count after reopening shows that nothing was added
    // or removed.
    ASSERT_EQ(Store().listIAPProductController().size(), 10u);
    EXPECT_EQ(Row("pass.owned"), nullptr);
    IAPProductController* first = Row("com.tessivane.gp99");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->productPriceText()->text, "$0.99");
    EXPECT_EQ(first->coinProductAmount()->text, "+150");
    EXPECT_TRUE(first->coinProductPanel()->activeSelf());
    EXPECT_FALSE(first->rewardProductPanel()->activeSelf());
    EXPECT_FALSE(first->bestDealPanel()->activeSelf());
    ASSERT_NE(first->coinProductIcon()->sprite, nullptr);
    // A non-consumable uses the reward layout, one item per reward; the id outside the price table
    // has no store price on this platform.
    IAPProductController* pass = Row("pass.new");
    ASSERT_NE(pass, nullptr);
    EXPECT_FALSE(pass->coinProductPanel()->activeSelf());
    EXPECT_TRUE(pass->rewardProductPanel()->activeSelf());
    // Stops the test here if the count is wrong, since the next line indexes the second item.
    ASSERT_EQ(pass->listIAPRewardItem().size(), 2u);
    EXPECT_EQ(pass->listIAPRewardItem()[1]->amountText()->text, "x3");
    EXPECT_EQ(pass->productPriceText()->text, "N/A");
    // Bought while the app runs: still listed on the next show, rows are not rebuilt.
    PlayerDataHandler::UpdatePurchasedProduct("pass.new");
    // Goes to the home view and back, so the second Show() is a new opening with pass.new now
    // owned.
    views().OnShowView(ViewType::HOME_VIEW);
    Show();
    EXPECT_EQ(Store().listIAPProductController().size(), 10u);
    EXPECT_NE(Row("pass.new"), nullptr);
}

TEST_F(StoreViewTest, CelebrationShowsItemsApartThenSoundAndConfirm) {
    Start();
    Show();
    const IAPProduct product =
        Product("bundle", engine::IapProductType::Consumable,
                {Reward(RewardType::Coins, 150, "Icons/Coins"), Reward(RewardType::Saw, 2, "Icons/Saw"),
                 Reward(RewardType::RemoveAds, 1)});
    // Calls the celebration directly, without a purchase or a grant, so the timing below depends
    // on the view alone.
    Store().OnPurchasedProduct(product);
    EXPECT_TRUE(Store().confirmPanel()->activeSelf());
    // Frame by frame: the 0.5 s fade, then one item every 0.2 s, then the sound and the button.
    std::vector<std::size_t> shown;
    std::vector<std::string> coinTexts;
    // Twelve frames make 0.2 s, so a frame is 1/60 s. The 0.5 s fade takes 30 frames and the first
    // item appears at index 29, the next two at 41 and 53, and the sound is due at 65. Seventy
    // frames cover all of it.
    for (int frame = 0; frame < 70; ++frame) {
        sw.frame();
        shown.push_back(Store().ShownPurchasedItems().size());
        // Samples the coin text on each frame from its first appearance, so an overshoot in the
        // middle of the count-up is caught, not just a wrong final value.
        if (!Store().ShownPurchasedItems().empty())
            coinTexts.push_back(Store().ShownPurchasedItems()[0]->amountText()->text);
        // Last frame before the sound is due: the third item came at index 53 and one more gap of
        // 12 frames leads to 65.
        if (frame == 64) {
            EXPECT_EQ(Rewarded(), 0);
        }
    }
    // Gives the index of the first frame with at least n items, or 70 if that never happened.
    // Because it tests for "at least", two items appearing together would give a gap of 0 and fail
    // the checks below.
    const auto firstWith = [&](std::size_t n) {
        return std::find_if(shown.begin(), shown.end(), [n](std::size_t s) { return s >= n; }) -
               shown.begin();
    };
    EXPECT_EQ(firstWith(1), 29);
    EXPECT_EQ(firstWith(2) - firstWith(1), 12);
    EXPECT_EQ(firstWith(3) - firstWith(2), 12);
    EXPECT_EQ(Rewarded(), 1);
    EXPECT_TRUE(Store().confirmButton()->activeSelf());
    // The count-up never passes its amount and ends on it; the owned item shows "x1".
    for (const std::string& t : coinTexts)
        EXPECT_LE(std::stoi(t.substr(1)), 150) << t;
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"+150", "+2", "x1"}));

    // After a purchase the confirm closes just the panel and forgets the product; the store stays
    // open because the player had opened it. The claim test below shows the other case.
    Store().OnClickConfirmButton();
    EXPECT_FALSE(Store().confirmPanel()->activeSelf());
    EXPECT_FALSE(Store().purchasedProduct().has_value());
    EXPECT_EQ(views().ActiveViewType(), ViewType::IAP_VIEW);
}

TEST_F(StoreViewTest, ClaimedRewardMapsNeedAKnownItemAboveZero) {
    Start();
    // Neither pair counts: the first has a known item but amount 0, the second an amount but an
    // unknown item 9. With nothing left to show, the claim is refused and the store stays closed.
    EXPECT_FALSE(Store().OnClaimRewards({{1, 0}, {9, 5}}, true));
    EXPECT_FALSE(Store().object().activeSelf());
    // A claim opens the store when it is closed, and its confirm closes it again.
    ASSERT_TRUE(Store().OnClaimRewards({{2, 3}, {1, 40}}, true));
    EXPECT_TRUE(Store().object().activeSelf());
    EXPECT_EQ(Store().object().find("ConfirmPanel/Card/Header/Text")->getComponent<engine::ui::Label>()->text,
              IAPViewController::ClaimTitle);
    // At the pace of the celebration test the two items appear after about 0.5 s and 0.7 s, so 1.2
    // s leaves time for both texts to reach their final amounts.
    sw.seconds(1.2);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"+3", "+40"}));
    for (PurchasedItemController* item : Store().ShownPurchasedItems())
        EXPECT_NE(item->productIcon()->sprite, nullptr);
    Store().OnClickConfirmButton();
    EXPECT_FALSE(Store().object().activeSelf());
}

TEST_F(StoreViewTest, RestoreButtonOnlyOnApplePlatforms) {
    Start();
    Show();
    EXPECT_FALSE(Store().restoreButton()->activeSelf());
    // The platform changes while the store is open, so the test leaves and reopens it before
    // looking at the button. The fixture's destructor puts Android back.
    engine::Platform::setRunning(engine::RuntimePlatform::IPhone);
    views().OnShowView(ViewType::HOME_VIEW);
    Show();
    EXPECT_TRUE(Store().restoreButton()->activeSelf());
}

// The buy button's routes, by catalogue entry, online flow and development switch.
TEST_F(StoreViewTest, BuyButtonRoutes) {
    // `tip` stands for the refusal as a whole: the toast and the error line are both expected, or
    // both absent. A null `warning` means that no warning is checked, not that none may appear.
    struct Case {
        const char* name;
        bool catalogueHasEntry;
        bool entryEnabled;
        bool onlineFlow;
        bool developmentSwitch;
        std::int32_t coinsGranted;
        bool onlineStarted;
        bool tip;
        const char* warning;
    };
    // A disabled entry counts as a missing one and gives the same warning. The switch matters only
    // where no online flow exists: the last case has both, and the purchase goes online with
    // nothing granted locally. The 800 coins are the local grant for com.tessivane.gp499.
    const Case cases[] = {
        {"missing entry, switch on", false, false, false, true, 800, false, false,
         "Google SDK product definition is missing for com.tessivane.gp499. Using local editor grant path."},
        {"disabled entry, switch on", true, false, false, true, 800, false, false,
         "Google SDK product definition is missing for com.tessivane.gp499."},
        {"no online flow, switch on", true, true, false, true, 800, false, false, nullptr},
        {"missing entry, switch off", false, false, false, false, 0, false, true,
         "Google SDK product definition is missing for "},
        {"no online flow, switch off", true, true, false, false, 0, false, true, nullptr},
        {"online flow", true, true, true, false, 0, true, false, nullptr},
        {"online flow, switch on", true, true, true, true, 0, true, false, nullptr},
    };
    Start(1000);
    Show();
    // The cases name their online flow themselves: the start-up's own flow is set aside.
    online::GoogleSdkBootstrapFlow* registered = online::GoogleSdkRuntime::BootstrapFlow();
    // Without this, the cases meant to have no online flow would still reach the registered one.
    online::GoogleSdkRuntime::SetBootstrapFlow(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The catalogue always holds an entry for another product, so "missing entry" means a
        // filled catalogue without this product, not an empty one.
        std::vector<online::RechargeProductDefinition> entries{Entry("other", "com.tessivane.gp99", true)};
        if (c.catalogueHasEntry)
            entries.push_back(Entry("pouch", "com.tessivane.gp499", c.entryEnabled, 2));
        online::RechargeProductCatalog::ReplaceInstance(
            std::make_unique<online::RechargeProductCatalog>(std::move(entries)));
        std::vector<std::string> started;
        // Clears the hook of the previous case before any press, since that hook refers to a
        // `started` vector that no longer exists.
        MireloOnlineActions::StartPurchase = nullptr;
        if (c.onlineFlow)
            MireloOnlineActions::StartPurchase = [&started](const online::RechargeProductDefinition& d) {
                started.push_back(d.KeyOrEmpty());
            };
        online::DevelopmentSwitch::setEnabled(c.developmentSwitch);
        // Coins add up over the cases, from 1000 to 1800, 2600 and 3400, so each case checks the
        // difference.
        const std::int32_t before = PlayerDataHandler::GetTotalCoin();
        log.clear();
        Row("com.tessivane.gp499")->OnClickPurchaseButton();
        EXPECT_EQ(PlayerDataHandler::GetTotalCoin() - before, c.coinsGranted);
        EXPECT_EQ(started, c.onlineStarted ? std::vector<std::string>{"pouch"} : std::vector<std::string>{});
        EXPECT_EQ(log.contains("OnlineToast: Purchase could not be started. Please try again."), c.tip);
        EXPECT_EQ(log.contains(Level::Error, "IAPProductController: purchase refused"), c.tip);
        if (c.warning) {
            EXPECT_TRUE(log.contains(Level::Warning, c.warning));
        }
        // The celebration opens for a local grant alone; an online start has granted nothing yet.
        // The confirm below closes the panel so the next case starts with it closed.
        EXPECT_EQ(Store().confirmPanel()->activeSelf(), c.coinsGranted > 0);
        Store().OnClickConfirmButton();
    }
    online::GoogleSdkRuntime::SetBootstrapFlow(registered);

    // With the start-up's flow and no replacement, a press starts the flow's purchase; nothing is
    // granted by the row itself.
    ASSERT_NE(registered, nullptr);
    // Removes the last case's hook, which would otherwise take the press in place of the
    // registered flow. The catalogue of that case stays, with "pouch" enabled, which is why that
    // key is expected in the log.
    MireloOnlineActions::StartPurchase = nullptr;
    online::DevelopmentSwitch::setEnabled(false);
    const std::int32_t before = PlayerDataHandler::GetTotalCoin();
    log.clear();
    Row("com.tessivane.gp499")->OnClickPurchaseButton();
    EXPECT_TRUE(log.contains("GoogleSdkBootstrapFlow: purchase flow started. key=pouch"));
    EXPECT_FALSE(log.contains(Level::Error, "IAPProductController: purchase refused"));
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), before);
}

TEST_F(StoreViewTest, AFailedCatalogueGivesNothingAwayWithTheSwitchOff) {
    Start(1000);
    Show();
    // An empty catalogue stands for one that failed to load: no row can find its entry, and with
    // the switch off no row may fall back to the local grant.
    online::RechargeProductCatalog::ReplaceInstance(
        std::make_unique<online::RechargeProductCatalog>(std::vector<online::RechargeProductDefinition>{}));
    for (const auto& ref : Store().listIAPProductController())
        ref->OnClickPurchaseButton();
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 1000);
    EXPECT_EQ(PlayerDataHandler::GetSawCount(), 1);
}

TEST_F(StoreViewTest, LocalGrantRules) {
    Start(1000);
    // A reference to the growing record, taken before the first grant, so the checks at the end
    // see every save made in between.
    const std::vector<std::string>& saves = testing::RecordCloudSaves(world());
    // In the base table: only its coins, whatever it lists.
    const IAPProduct pouch =
        Product("com.tessivane.gp499", engine::IapProductType::Consumable,
                {Reward(RewardType::Coins, 5), Reward(RewardType::Saw, 4), Reward(RewardType::Key, 2)});
    // The product lists 5 coins, 4 saws and 2 keys, but the base table's 800 coins replace them
    // all: 1000 + 800 = 1800, and the saw count stays at 1.
    MireloRewardAdapter::GrantLegacyProduct(world(), &pouch);
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 1800);
    EXPECT_EQ(PlayerDataHandler::GetSawCount(), 1);
    EXPECT_TRUE(log.contains("OnlineToast: Coins x800"));
    // Outside it: its coin and tool rewards; no ads is not an item; a non-consumable is owned.
    const IAPProduct pass = Product("pass", engine::IapProductType::NonConsumable,
                                    {Reward(RewardType::Coins, 20), Reward(RewardType::Saw, 4),
                                     Reward(RewardType::RemoveAds, 1), Reward(RewardType::Magnet, 2)});
    // Outside the table the listed amounts apply: 1800 + 20 = 1820 coins, 1 + 4 = 5 saws.
    // RemoveAds is missing from the toast because it is not an item.
    MireloRewardAdapter::GrantLegacyProduct(world(), &pass);
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 1820);
    EXPECT_EQ(PlayerDataHandler::GetSawCount(), 5);
    EXPECT_EQ(PlayerDataHandler::GetMagnetCount(), 3);
    EXPECT_TRUE(PlayerDataHandler::IsPurchasedProduct("pass"));
    EXPECT_FALSE(PlayerDataHandler::IsPurchasedProduct("com.tessivane.gp499"));
    EXPECT_TRUE(log.contains("OnlineToast: Coins x20, Saw x4, Magnet x2"));
    // A subscription grants its rewards but is not owned.
    const IAPProduct club =
        Product("club", engine::IapProductType::Subscription, {Reward(RewardType::Coins, 30)});
    MireloRewardAdapter::GrantLegacyProduct(world(), &club);
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 1850);
    EXPECT_FALSE(PlayerDataHandler::IsPurchasedProduct("club"));
    // One save per grant, however many rewards it held.
    EXPECT_EQ(saves, (std::vector<std::string>{"legacy_editor_purchase", "legacy_editor_purchase",
                                               "legacy_editor_purchase"}));
    // A null product is ignored and must not cause a save either.
    MireloRewardAdapter::GrantLegacyProduct(world(), nullptr);
    EXPECT_EQ(saves.size(), 3u);
}

// A grant tells the views once, through the record's event: the store's balance follows it even
// when nothing else told the store.
TEST_F(StoreViewTest, AGrantTellsTheViewsOnceThroughTheRecordsEvent) {
    Start(1000);
    int told = 0;
    PlayerRecordEvents& events = world().services().get<PlayerRecordEvents>();
    events.changed.add([&told] { ++told; });
    const IAPProduct pouch =
        Product("com.tessivane.gp499", engine::IapProductType::Consumable, {Reward(RewardType::Coins, 5)});
    MireloRewardAdapter::GrantLegacyProduct(world(), &pouch);
    // The exact count matters: a notice per changed field, or a second one from the adapter, would
    // fail here.
    EXPECT_EQ(told, 1) << "one grant, one notice";
    MireloRewardAdapter::GrantLegacyProduct(world(), nullptr);
    EXPECT_EQ(told, 1) << "nothing granted, nothing told";

    Show();
    ASSERT_NE(Store().totalCoinsText(), nullptr);
    // Overwrites the label after the store has opened, so the right balance can come back only
    // through the event raised on the next line.
    Store().totalCoinsText()->text = "stale";
    events.changed();
    EXPECT_EQ(Store().totalCoinsText()->text, std::to_string(CoinManager::Instance()->TotalCoins()));
}

TEST_F(StoreViewTest, ShopButtonOpensTheStoreAndCloseGoesHome) {
    Start();
    tapView("HomeView/BottomPanel/ShopButton");
    EXPECT_EQ(views().ActiveViewType(), ViewType::IAP_VIEW);
    sw.seconds(0.8);
    EXPECT_EQ(Store().totalCoinsText()->text, "1000");
    tapView("StoreView/TopPanel/CloseButton");
    EXPECT_EQ(views().ActiveViewType(), ViewType::HOME_VIEW);
    EXPECT_EQ(world().scenes().activeScene(), "Home");
    // The store listens to the record while it is open and must let go on closing, so that later
    // changes do not reach a closed view.
    EXPECT_FALSE(Store().BalanceHandlerAttached());
}

}  // namespace
}  // namespace Quillory
