// The desktop billing library stand-in, driven through the interop facility with the calls the
// billing bridge makes, against the fake development store.
#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "java/support/StandInFixture.h"
#include "support/SecretsUsed.h"

namespace engine::java::testing {
namespace {

// Drives the Java billing classes through reflection-style calls and checks what their listeners
// report. Setup builds a client with a purchases listener, and connect then starts the connection
// and waits for the setup report. A purchase goes from queryDetails through detailsFor to launch,
// whose return value tells just whether the flow started; the outcome arrives later in the
// purchases reports. Reports pile up over a test, so waitFor takes a running total and at takes an
// index from the start.
constexpr const char* Api = "com.android.billingclient.api.";

std::string api(const char* name) {
    return std::string(Api) + name;
}

// The fallback of -99 equals none of the codes the tests expect, so a call that fails cannot pass
// for a real response.
int responseCode(const JavaObject& result) {
    return result.call<int>("getResponseCode").valueOr(-99);
}

class DesktopBillingTest : public StandInFixture {
  protected:
    void SetUp() override {
        StandInFixture::SetUp();
        // The base setup's fatal failure does not stop this function by itself, and the calls
        // below need what it prepares.
        if (HasFatalFailure())
            return;
        purchasesListener = JavaProxy::create(purchases.proxy(), api("PurchasesUpdatedListener")).value();
        auto builder = callStatic<JavaObject>(api("BillingClient"), "newBuilder", activity());
        ASSERT_TRUE(builder.ok()) << builder.error();
        JavaObject b = builder.value();
        // Build refuses a builder without a listener, as the last test shows, so this has to come
        // before it.
        ASSERT_TRUE(b.call<JavaObject>("setListener", purchasesListener).ok());
        ASSERT_TRUE(b.call<JavaObject>("enableAutoServiceReconnection").ok());
        // The pending purchase settings have a builder of their own, and the client builder takes
        // the built object, so this one is finished first.
        auto pending = callStatic<JavaObject>(api("PendingPurchasesParams"), "newBuilder").value();
        ASSERT_TRUE(pending.call<JavaObject>("enableOneTimeProducts").ok());
        ASSERT_TRUE(
            b.call<JavaObject>("enablePendingPurchases", pending.call<JavaObject>("build").value()).ok());
        auto built = b.call<JavaObject>("build");
        ASSERT_TRUE(built.ok()) << built.error();
        client = built.value();
    }
    void TearDown() override {
        // The client is still null if setup failed before build. Otherwise its connection is ended
        // before the base fixture is taken down.
        if (client)
            (void)client.call("endConnection");
        StandInFixture::TearDown();
    }

    // Waits for the first state report and reads index 0, so call it once per test and before
    // anything else adds to state. A failed assertion here ends this helper but not the test that
    // called it.
    void connect() {
        auto listener = JavaProxy::create(state.proxy(), api("BillingClientStateListener"));
        ASSERT_TRUE(client.call("startConnection", listener.value()).ok());
        ASSERT_TRUE(state.waitFor(1));
        ASSERT_EQ(state.at(0).method, "onBillingSetupFinished");
        ASSERT_EQ(responseCode(state.at(0).args.at(0)), 0);
        EXPECT_TRUE(client.call<bool>("isReady").value());
    }

    // The details answer for these ids: (result, answer).
    std::pair<JavaObject, JavaObject> queryDetails(const std::vector<std::string>& ids) {
        // The Java API wants a list of product objects, so each id is wrapped by its own builder
        // before the whole list goes into the query parameters.
        JavaObject list = newObject("java.util.ArrayList").value();
        for (const auto& id : ids) {
            auto p = callStatic<JavaObject>(api("QueryProductDetailsParams$Product"), "newBuilder").value();
            (void)p.call<JavaObject>("setProductId", id);
            (void)p.call<JavaObject>("setProductType", "inapp");
            (void)list.call<bool>("add", p.call<JavaObject>("build").value());
        }
        auto params = callStatic<JavaObject>(api("QueryProductDetailsParams"), "newBuilder").value();
        (void)params.call<JavaObject>("setProductList", list);
        Reports details;
        auto listener = JavaProxy::create(details.proxy(), api("ProductDetailsResponseListener")).value();
        EXPECT_TRUE(
            client.call("queryProductDetailsAsync", params.call<JavaObject>("build").value(), listener).ok());
        EXPECT_TRUE(details.waitFor(1));
        // The report is copied because the recorder is local to this method, while the two Java
        // objects are handed to the caller.
        auto e = details.at(0);
        return {e.args.at(0), e.args.at(1)};
    }

    // Takes the first product of a query for one id, or a null object when the store does not know
    // the id and the list is empty.
    JavaObject detailsFor(const std::string& id) {
        auto [result, answer] = queryDetails({id});
        return answer.call<JavaObject>("getProductDetailsList").value().listGet(0).valueOr(JavaObject());
    }

    // Launches a purchase of the product with the account tag; the launch's response code.
    int launch(const JavaObject& details, const std::string& account) {
        auto pdp =
            callStatic<JavaObject>(api("BillingFlowParams$ProductDetailsParams"), "newBuilder").value();
        (void)pdp.call<JavaObject>("setProductDetails", details);
        // The offer token is read from the same details object that goes into the parameters, so
        // product and offer match.
        auto offer = details.call<JavaObject>("getOneTimePurchaseOfferDetails").value();
        (void)pdp.call<JavaObject>("setOfferToken", offer.call<std::string>("getOfferToken").value());
        JavaObject list = newObject("java.util.ArrayList").value();
        (void)list.call<bool>("add", pdp.call<JavaObject>("build").value());
        auto flow = callStatic<JavaObject>(api("BillingFlowParams"), "newBuilder").value();
        (void)flow.call<JavaObject>("setProductDetailsParamsList", list);
        // An empty tag leaves the account id unset instead of sending an empty string; one test
        // depends on that difference.
        if (!account.empty())
            (void)flow.call<JavaObject>("setObfuscatedAccountId", account);
        auto result =
            client.call<JavaObject>("launchBillingFlow", activity(), flow.call<JavaObject>("build").value());
        EXPECT_TRUE(result.ok()) << result.error();
        // Zero means that the flow has started, not that the purchase went through. A call that
        // fails outright gives -99, like responseCode.
        return result.ok() ? responseCode(result.value()) : -99;
    }

    // Members are destroyed in reverse order, so the client and the listener proxy go before the
    // recorders that the proxies report to.
    Reports purchases;
    Reports state;
    JavaObject purchasesListener;
    JavaObject client;
};

TEST_F(DesktopBillingTest, TheActivityReportsThisBuildsApplicationId) {
    EXPECT_EQ(activity().call<std::string>("getPackageName").value(), Jvm::applicationId());
}

TEST_F(DesktopBillingTest, ProductDetailsCarryPriceAndOfferTokenAndNameTheMissing) {
    connect();
    EXPECT_NE(state.at(0).thread, std::this_thread::get_id()) << "listeners run on a Java thread";
    // Two of the three ids are known to the store. The unknown one does not fail the query: the
    // code stays 0, and the id moves to the unfetched list.
    auto [result, answer] = queryDetails({"com.tessivane.gp99", "com.tessivane.gp499", "com.tessivane.nope"});
    EXPECT_EQ(responseCode(result), 0);
    JavaObject list = answer.call<JavaObject>("getProductDetailsList").value();
    ASSERT_EQ(list.listSize().value(), 2);
    JavaObject first = list.listGet(0).value();
    EXPECT_EQ(first.call<std::string>("getProductId").value(), "com.tessivane.gp99");
    JavaObject offer = first.call<JavaObject>("getOneTimePurchaseOfferDetails").value();
    EXPECT_EQ(offer.call<std::string>("getFormattedPrice").value(), "$0.99");
    EXPECT_EQ(offer.call<std::string>("getOfferToken").value(), "offer-com.tessivane.gp99");
    JavaObject unfetched = answer.call<JavaObject>("getUnfetchedProductList").value();
    ASSERT_EQ(unfetched.listSize().value(), 1);
    EXPECT_EQ(unfetched.listGet(0).value().call<std::string>("getProductId").value(), "com.tessivane.nope");
}

TEST_F(DesktopBillingTest, ScriptedPurchaseOutcomes) {
    connect();
    struct Case {
        const char* script;
        const char* product;
        int code;
        int state;  // of the reported purchase; 0 without one
    };
    // The order of rows matters, because the store keeps its state between them. The second row
    // gets code 7 since the first already bought gp99, while the last row gets 7 because the
    // script names that number for a product not held.
    const Case cases[] = {
        {"approve", "com.tessivane.gp99", 0, 1},
        {"approve", "com.tessivane.gp99", 7, 0},  // still held: already owned
        {"pending", "com.tessivane.gp499", 0, 2},
        {"cancel", "com.tessivane.gp999", 1, 0},
        {"error", "com.tessivane.gp999", 6, 0},
        {"7", "com.tessivane.gp999", 7, 0},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.product);
        ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "purchase", c.script).ok());
        // The launch returns 0 even for rows that end in an error, since the scripted outcome is
        // reported to the listener and not to the caller.
        ASSERT_EQ(launch(detailsFor(c.product), "order-42"), 0);
        // The total to wait for is raised first, and the newest report is then at one less: the
        // first row waits for 1 and reads index 0.
        ASSERT_TRUE(purchases.waitFor(++seen));
        auto e = purchases.at(seen - 1);
        EXPECT_EQ(e.method, "onPurchasesUpdated");
        EXPECT_NE(e.thread, std::this_thread::get_id());
        EXPECT_EQ(responseCode(e.args.at(0)), c.code);
        if (c.code == 7) {
            EXPECT_FALSE(e.args.at(0).call<std::string>("getDebugMessage").value().empty());
        }
        // Without a purchase the listener gets a null list, not an empty one, so nothing may be
        // read from it.
        if (!c.state) {
            EXPECT_TRUE(e.args.at(1).isNull());
            continue;
        }
        JavaObject p = e.args.at(1).listGet(0).value();
        EXPECT_EQ(p.call<int>("getPurchaseState").value(), c.state);
        EXPECT_EQ(p.call<JavaObject>("getProducts").value().listGet(0).value().stringValue().value(),
                  c.product);
        const std::string purchaseToken = p.call<std::string>("getPurchaseToken").value();
        EXPECT_FALSE(purchaseToken.empty());
        engine::testing::recordSecretUsed(purchaseToken);
        EXPECT_FALSE(p.call<std::string>("getOrderId").value().empty());
        EXPECT_EQ(p.call<JavaObject>("getAccountIdentifiers")
                      .value()
                      .call<std::string>("getObfuscatedAccountId")
                      .value(),
                  "order-42");
    }

    // The store still holds the purchased and the pending one.
    auto qp = callStatic<JavaObject>(api("QueryPurchasesParams"), "newBuilder").value();
    (void)qp.call<JavaObject>("setProductType", "inapp");
    // Of the six launches, gp99 was approved and gp499 is pending, which makes two; the cancelled
    // and failed ones for gp999 leave nothing behind.
    Reports held;
    ASSERT_TRUE(client
                    .call("queryPurchasesAsync", qp.call<JavaObject>("build").value(),
                          JavaProxy::create(held.proxy(), api("PurchasesResponseListener")).value())
                    .ok());
    ASSERT_TRUE(held.waitFor(1));
    EXPECT_EQ(responseCode(held.at(0).args.at(0)), 0);
    EXPECT_EQ(held.at(0).args.at(1).listSize().value(), 2);
}

TEST_F(DesktopBillingTest, APurchaseWithoutAnAccountTagHasNoAccountIdentifiers) {
    connect();
    ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "purchase", "approve").ok());
    ASSERT_EQ(launch(detailsFor("com.tessivane.gp499"), ""), 0);
    ASSERT_TRUE(purchases.waitFor(1));
    // The account object itself is null here, so code that reads the tag has to check for that
    // before asking for the id.
    JavaObject p = purchases.at(0).args.at(1).listGet(0).value();
    EXPECT_TRUE(p.call<JavaObject>("getAccountIdentifiers").value().isNull());
}

TEST_F(DesktopBillingTest, ThePurchaseSheetShowsInTheWindowAndTheChoiceGoesBack) {
    connect();
    // No outcome is scripted, so the flow waits for a choice in the sheet, and frames must run
    // before the sheet shows.
    ASSERT_EQ(launch(detailsFor("com.tessivane.gp499"), "order-7"), 0);
    ASSERT_TRUE(frameUntil([&] { return sheets().showing(); })) << "the sheet never showed";
    EXPECT_EQ(sheets().kind(), "ShowPurchaseSheet");
    EXPECT_EQ(sheets().buttonLabels(), (std::vector<std::string>{"Buy", "Cancel", "Pending", "Error"}));
    Object* sheet = world->find("DesktopStandInSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->find("Card/Price")->getComponent<ui::Label>()->text, "$4.99");
    EXPECT_EQ(sheet->find("Card/Title")->getComponent<ui::Label>()->text, "Bag of coins");
    // Unlike the scripted outcomes, this refusal comes straight back from the launch as code 5,
    // and the open sheet stays usable.
    EXPECT_EQ(launch(detailsFor("com.tessivane.gp99"), "order-8"), 5) << "one flow at a time";

    // The click closes the sheet at once, without another frame, while the purchase report comes
    // on a Java thread and has to be waited for.
    sheets().button("Buy")->click();
    EXPECT_FALSE(sheets().showing());
    ASSERT_TRUE(purchases.waitFor(1));
    EXPECT_EQ(responseCode(purchases.at(0).args.at(0)), 0);
    EXPECT_EQ(purchases.at(0).args.at(1).listGet(0).value().call<int>("getPurchaseState").value(), 1);
}

TEST_F(DesktopBillingTest, ConnectionLossAndReconnection) {
    connect();
    // The static call drops the connection from the service side, so the client learns of it
    // through the listener given to startConnection.
    ASSERT_TRUE(callStatic(api("DesktopBillingClient"), "disconnectAll").ok());
    ASSERT_TRUE(state.waitFor(2));
    EXPECT_EQ(state.at(1).method, "onBillingServiceDisconnected");
    EXPECT_FALSE(client.call<bool>("isReady").value());
    ASSERT_TRUE(callStatic(api("DesktopBillingClient"), "reconnectAll").ok());
    // The same listener is told of the new setup without a second startConnection. This is the
    // third state report, after the first setup and the loss.
    ASSERT_TRUE(state.waitFor(3));
    EXPECT_EQ(state.at(2).method, "onBillingSetupFinished");
    EXPECT_EQ(responseCode(state.at(2).args.at(0)), 0);
    EXPECT_TRUE(client.call<bool>("isReady").value());
}

TEST_F(DesktopBillingTest, AnUnreachableStoreFailsTheSetup) {
    ASSERT_TRUE(callStatic("com.quillory.probe.FakeDevServices", "stop").ok());
    // The connect helper cannot be used here because it asserts code 0. Starting the connection
    // still succeeds as a call, and the failure arrives in the setup report as code 3.
    auto listener = JavaProxy::create(state.proxy(), api("BillingClientStateListener"));
    ASSERT_TRUE(client.call("startConnection", listener.value()).ok());
    ASSERT_TRUE(state.waitFor(1));
    EXPECT_EQ(responseCode(state.at(0).args.at(0)), 3);
    EXPECT_NE(state.at(0).args.at(0).call<std::string>("getDebugMessage").value().find("unreachable"),
              std::string::npos);
}

TEST_F(DesktopBillingTest, BuildingAClientWithoutAListenerFails) {
    // A second builder is used because the fixture's own has its listener set. The Java exception
    // does not cross into C++ as a throw; its class name is found in the result's error text.
    auto b = callStatic<JavaObject>(api("BillingClient"), "newBuilder", activity()).value();
    auto built = b.call<JavaObject>("build");
    EXPECT_FALSE(built.ok());
    EXPECT_NE(built.error().find("IllegalArgumentException"), std::string::npos);
}

}  // namespace
}  // namespace engine::java::testing
