/*
 * Checks how a gift-code answer becomes items: amounts are read from loosely typed JSON, a reward
 * token is resolved to a list, the list is totalled for display, and a whole redeem is run. The
 * first three tests call static helpers with tables of literal cases and need no world. The
 * fixture further down replaces two callbacks of the shared backend, so a redeem started on a test
 * host asks for its answer, gets it a frame later and then grants through the adapter. Answers are
 * queued before each run, while codes and save reasons are recorded as they reach the callbacks.
 */
#include <gtest/gtest.h>

#include <deque>
#include <limits>

#include "online/giftcode/GiftCodeRedeemService.h"
#include "online/giftcode/GiftCodeTestAdapter.h"
#include "online/support/OnlineTestHost.h"

namespace online {
namespace {

using testing::GiftCodeTestAdapter;
using Items = std::vector<GiftCodeRewardItem>;

// Reals lose their fraction and must still be at least 1, so 3.9 gives 3 but 0.5 is refused.
// Values beyond the 32-bit range are refused, not saturated: 2147483647 passes and 2147483648
// fails. Text has to be a whole integer, though blanks around it and a leading plus are accepted,
// so "1.5" fails where a real number would be cut.
TEST(GiftCodeRedeemServiceTest, PositiveIntegersAreReadByTheirRules) {
    struct Case {
        const char* json;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"100", true, 100},
        {"1", true, 1},
        {"0", false, 0},
        {"-3", false, 0},
        {"3.9", true, 3},
        {"0.5", false, 0},
        {"-0.5", false, 0},
        {"1e300", false, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"18446744073709551615", false, 0},
        {R"("100")", true, 100},
        {R"("  +42 ")", true, 42},
        {R"("\t7\n")", true, 7},
        {R"("-5")", false, 0},
        {R"("0")", false, 0},
        {R"("12a")", false, 0},
        {R"("1.5")", false, 0},
        {R"("+")", false, 0},
        {R"("")", false, 0},
        {R"("99999999999")", false, 0},
        {"true", false, 0},
        {"null", false, 0},
        {"[1]", false, 0},
        {R"({"v":1})", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(GiftCodeRedeemService::TryReadPositiveInt(Json::parse(c.json), value), c.ok) << c.json;
        // The value is compared only after a successful read; the 0 in the refused rows is a
        // filler and says nothing about what a refusal leaves in the output.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.json;
        }
    }
}

// A usable rewards object wins over item_map and over an id and count beside it, but a rewards of
// the wrong type is passed over: {"rewards":"coins","coins":10} falls through to the named field
// and gives 10 coins. Among the id and amount names an unusable value moves on to the next name,
// so itemId 0 yields to item_id 4. List entries are read only as id and amount pairs, which is why
// [{"coins":5}] gives nothing.
TEST(GiftCodeRedeemServiceTest, RewardsResolveByTheFirstRuleThatGivesSomething) {
    struct Case {
        const char* json;
        // Compared as a vector, so the order of the items counts as well as their amounts.
        Items rewards;
    } cases[] = {
        {R"({"rewards":{"coins":100,"saw":2}})", {{1, 100}, {2, 2}}},
        {R"({"item_map":{"hammer":"3"}})", {{3, 3}}},
        {R"({"itemMap":{"magnet":1}})", {{6, 1}}},
        {R"({"rewards":{"coins":5},"item_map":{"saw":9}})", {{1, 5}}},
        {R"({"rewards":{"unknown":5,"":3,"key":0,"cooler":-1,"coins":null}})", {}},
        {R"({"rewards":{"coins":0}})", {}},
        {R"({"rewards":"coins","coins":10})", {{1, 10}}},
        {R"({"item_id":1,"count":100})", {{1, 100}}},
        {R"({"item_id":"2","num":3.9})", {{2, 3}}},
        {R"({"itemId":0,"item_id":4,"itemCount":"x","amount":2})", {{4, 2}}},
        {R"({"id":5,"value":1})", {{5, 1}}},
        {R"({"item_id":9,"count":1})", {}},
        {R"({"item_id":1})", {}},
        {R"([{"item_id":1,"count":100},{"item_id":42,"count":1},{"item_type":3,"item_count":2},"x",7])",
         {{1, 100}, {3, 2}}},
        {R"([{"coins":5}])", {}},
        {R"({"coins":"100"})", {{1, 100}}},
        {R"({"coins":100,"saw":2.5,"gems":3})", {{1, 100}, {2, 2}}},
        {R"({"rewards":{"coins":100},"item_id":2,"count":1})", {{1, 100}}},
        {"150", {}},
        {R"("coins")", {}},
        {"null", {}},
        {"[]", {}},
    };
    GiftCodeTestAdapter adapter;
    for (const auto& c : cases) {
        const Json token = Json::parse(c.json);
        EXPECT_EQ(GiftCodeRedeemService::ResolveRewards(&token, &adapter), c.rewards) << c.json;
    }
    // This token would give one coin with both arguments present, so the empty lists below come
    // from the null pointers alone.
    const Json token = Json::parse(R"({"coins":1})");
    EXPECT_TRUE(GiftCodeRedeemService::ResolveRewards(nullptr, &adapter).empty());
    EXPECT_TRUE(GiftCodeRedeemService::ResolveRewards(&token, nullptr).empty());
}

// Amounts of one item are added up at the place where it first appeared, and amounts of zero or
// less are skipped. In the fourth row item 2 totals 1 + 2 = 3 and stays in front, item 1 keeps 100
// because -5 is ignored, and item 3 leaves no entry. A sum past the 32-bit maximum stays at the
// maximum instead of wrapping.
TEST(GiftCodeRedeemServiceTest, SummariesTotalEachItemOnceInFirstSeenOrder) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    struct Case {
        Items rewards;
        // A list of pairs despite its name: a container sorted by id could not keep the first-seen
        // order.
        Items map;
        const char* summary;
    } cases[] = {
        {{}, {}, ""},
        {{{1, 100}}, {{1, 100}}, "Coinsx100"},
        {{{1, 100}, {1, 50}}, {{1, 150}}, "Coinsx150"},
        {{{2, 1}, {1, 100}, {2, 2}, {3, 0}, {1, -5}}, {{2, 3}, {1, 100}}, "Sawx3, Coinsx100"},
        {{{1, max}, {1, 1}}, {{1, max}}, "Coinsx2147483647"},
    };
    GiftCodeTestAdapter adapter;
    for (const auto& c : cases) {
        EXPECT_EQ(GiftCodeRedeemService::BuildRewardMap(c.rewards), c.map) << c.summary;
        EXPECT_EQ(GiftCodeRedeemService::BuildRewardSummary(c.rewards, &adapter), c.summary);
    }
    // A valid item still gives an empty summary when there is no adapter.
    EXPECT_EQ(GiftCodeRedeemService::BuildRewardSummary({{1, 1}}, nullptr), "");
    EXPECT_EQ(GiftCodeRedeemService::GetLocalizedText("gift_code_empty", "x"), "Please enter a gift code.");
    EXPECT_EQ(GiftCodeRedeemService::GetLocalizedText("", "fallback"), "fallback");
}

// The online flow's side of a redeem, answered on the frame after the request.
class RedeemServiceFlowTest : public ::testing::Test {
  protected:
    // The callbacks capture this fixture but are stored in a backend that outlives it, so TearDown
    // has to reset them or a later redeem would call into a destroyed object.
    void SetUp() override {
        auto& backend = GiftCodeRedeemService::CurrentBackend();
        backend.redeemDetailed = [this](const std::string& code, GiftCodeRedeemService::RedeemCallback cb) {
            codes.push_back(code);
            // False means that no request was started. The callback is then never called, so the
            // redeem has to finish on the return value alone; the code has already been recorded
            // by this point.
            if (!flowPresent)
                return false;
            // The answer is copied into the coroutine's parameter, so it survives the pop that
            // follows. An empty queue and a queued nullopt both end as a failure without text.
            host->startRoutine(Answer(answers.empty() ? std::nullopt : answers.front(), std::move(cb)));
            if (!answers.empty())
                answers.pop_front();
            return true;
        };
        backend.saveCloudSaveNow = [this](std::string_view reason) { saves.emplace_back(reason); };
    }
    void TearDown() override { GiftCodeRedeemService::CurrentBackend() = {}; }

    // Both parameters are taken by value because the coroutine resumes after its caller has
    // returned. Waiting a frame makes the callback arrive later than the request's return, as a
    // network answer would.
    static engine::Routine Answer(std::optional<ServiceResult<RedeemResponseData>> answer,
                                  GiftCodeRedeemService::RedeemCallback cb) {
        co_await engine::NextFrame{};
        if (answer)
            cb(*answer);
        else
            cb(ServiceResult<RedeemResponseData>::Fail("", 0, ""));
    }
    static ServiceResult<RedeemResponseData> Accepted(const char* reward) {
        RedeemResponseData data;
        data.reward = Json::parse(reward);
        return ServiceResult<RedeemResponseData>::Ok(data, 200, "");
    }

    // Starts a redeem and steps it to its end. The lambda holds references to locals of this
    // method, so the redeem must have reported before it returns; three frames leave room for the
    // answer, which takes one.
    std::optional<GiftCodeRedeemOutcome> Run(std::shared_ptr<GiftCodeTestAdapter> adapter) {
        std::optional<GiftCodeRedeemOutcome> outcome;
        int calls = 0;
        host->startRoutine(
            GiftCodeRedeemService::Redeem("SPRING-2026", adapter, [&](const GiftCodeRedeemOutcome& o) {
                outcome = o;
                ++calls;
            }));
        world.frames(3);
        // Catches a lost outcome as well as one reported twice.
        EXPECT_EQ(calls, 1);
        return outcome;
    }

    engine::testing::SteppedWorld world;
    // Has to stay below world, because members are initialised in order of declaration and this
    // one uses it.
    testing::RoutineHost* host = world->createObject("Host")->addComponent<testing::RoutineHost>();
    std::deque<std::optional<ServiceResult<RedeemResponseData>>> answers;
    bool flowPresent = true;
    std::vector<std::string> codes;
    std::vector<std::string> saves;
};

// A grant that fails does not undo the others: with saw refused, the 100 coins stay granted and
// are listed in the rewards, yet the outcome is a failure. In the granted row the two entries for
// item 1 stay apart in the rewards, while the message shows their total of 150.
TEST_F(RedeemServiceFlowTest, OutcomesAndGrants) {
    const char* retry = "Redeem failed. Please try again later.";
    struct Case {
        const char* name;
        bool flow;
        std::optional<ServiceResult<RedeemResponseData>> answer;
        // Item ids that the adapter refuses to grant.
        std::set<std::int32_t> failing;
        bool success;
        std::string message;
        Items rewards;
        std::map<std::int32_t, std::int64_t> granted;
    } cases[] = {
        {"no flow", false, std::nullopt, {}, false, retry, {}, {}},
        {"failure with text",
         true,
         ServiceResult<RedeemResponseData>::Fail("Gift code already used", 200, ""),
         {},
         false,
         "Gift code already used",
         {},
         {}},
        {"failure without text",
         true,
         ServiceResult<RedeemResponseData>::Fail("", 500, ""),
         {},
         false,
         retry,
         {},
         {}},
        {"signed out",
         true,
         ServiceResult<RedeemResponseData>::Fail("Login is required before redeeming.", 0, ""),
         {},
         false,
         "Login is required before redeeming.",
         {},
         {}},
        {"accepted without data",
         true,
         ServiceResult<RedeemResponseData>::Ok(std::nullopt, 200, ""),
         {},
         false,
         "This gift code cannot be used right now. Please try again later.",
         {},
         {}},
        {"nothing known",
         true,
         Accepted(R"({"rewards":{"coins":0}})"),
         {},
         false,
         "This gift code cannot be used right now. Please try again later.",
         {},
         {}},
        {"granted",
         true,
         Accepted(R"([{"item_id":1,"count":100},{"item_id":1,"count":50},{"item_id":77,"count":1}])"),
         {},
         true,
         "Coinsx150",
         {{1, 100}, {1, 50}},
         {{1, 150}}},
        {"one grant fails",
         true,
         Accepted(R"({"coins":100,"saw":2})"),
         {2},
         false,
         "Redeem failed. The reward could not be added to your progress.",
         {{1, 100}},
         {{1, 100}}},
        {"every grant fails",
         true,
         Accepted(R"({"coins":100})"),
         {1},
         false,
         "Redeem failed. The reward could not be added to your progress.",
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flowPresent = c.flow;
        answers = {c.answer};
        saves.clear();
        auto adapter = std::make_shared<GiftCodeTestAdapter>();
        adapter->failing = c.failing;
        const auto outcome = Run(adapter);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->IsSuccess, c.success);
        EXPECT_EQ(outcome->Message, c.message);
        EXPECT_EQ(outcome->Rewards, c.rewards);
        EXPECT_EQ(adapter->granted, c.granted);
        // Refreshing and saving depend on whether anything was granted, not on success. The partly
        // failed row must still save its coins, once.
        const bool anyGranted = !c.granted.empty();
        EXPECT_EQ(adapter->refreshed.size(), anyGranted ? 1u : 0u);
        EXPECT_EQ(saves,
                  anyGranted ? std::vector<std::string>{"gift_code_reward"} : std::vector<std::string>{});
    }
    EXPECT_EQ(codes.back(), "SPRING-2026");
}

// The fixture's flow is present and would have recorded a code, so the empty list shows that the
// adapter is checked before the request goes out.
TEST_F(RedeemServiceFlowTest, WithoutAnAdapterNothingIsAsked) {
    const auto outcome = Run(nullptr);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->IsSuccess);
    EXPECT_EQ(outcome->Message, "Redeem failed. Please try again later.");
    EXPECT_TRUE(codes.empty());
}

}  // namespace
}  // namespace online
