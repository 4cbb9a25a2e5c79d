package com.android.billingclient.api;

import android.app.Activity;
import android.content.Context;
import com.quillory.desktop.DesktopScript;
import com.quillory.desktop.DesktopSheets;
import com.quillory.desktop.DevServices;
import com.quillory.desktop.Json;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * The billing client of desktop runs, backed by the development app store. What it does:
 * connection (a reachable store), product details from the store's catalogue, the purchase flow
 * through a purchase sheet in the game window (Buy, Cancel, Pending, Error), and the held
 * purchases. What it does not: subscriptions, acknowledging or consuming (the game server does
 * that with the store), alternative billing. Tests can cut and restore every client's connection.
 */
public final class DesktopBillingClient extends BillingClient {
    private static final List<DesktopBillingClient> clients = new CopyOnWriteArrayList<>();

    private final PurchasesUpdatedListener purchasesListener;
    private final boolean autoReconnect;
    private final ExecutorService worker;
    private final AtomicBoolean flowShowing = new AtomicBoolean(false);
    private volatile boolean connected;
    private volatile boolean ended;
    private volatile BillingClientStateListener stateListener;

    DesktopBillingClient(Context context, PurchasesUpdatedListener listener, boolean autoReconnect) {
        this.purchasesListener = listener;
        this.autoReconnect = autoReconnect;
        this.worker = Executors.newSingleThreadExecutor(r -> {
            Thread t = new Thread(r, "billing-client");
            t.setDaemon(true);
            return t;
        });
        clients.add(this);
    }

    /** Tests: every client loses its connection, and its state listener hears of it. */
    public static void disconnectAll() {
        for (DesktopBillingClient c : clients)
            c.worker.execute(c::dropConnection);
    }

    /** Tests: every client that lost its connection connects again and reports the setup. */
    public static void reconnectAll() {
        for (DesktopBillingClient c : clients)
            if (!c.ended && !c.connected && c.stateListener != null)
                c.startConnection(c.stateListener);
    }

    @Override
    public boolean isReady() {
        return connected;
    }

    @Override
    public void startConnection(BillingClientStateListener listener) {
        stateListener = listener;
        ended = false;
        worker.execute(() -> listener.onBillingSetupFinished(connect()));
    }

    @Override
    public void endConnection() {
        ended = true;
        connected = false;
        clients.remove(this);
    }

    @Override
    public void queryProductDetailsAsync(QueryProductDetailsParams params, ProductDetailsResponseListener listener) {
        worker.execute(() -> {
            List<ProductDetails> found = new ArrayList<>();
            List<UnfetchedProduct> missing = new ArrayList<>();
            BillingResult result = ensureConnected();
            if (result.getResponseCode() == BillingResponseCode.OK) {
                try {
                    DevServices.Answer a = DevServices.get("/store/products");
                    if (!a.ok()) {
                        result = new BillingResult(BillingResponseCode.SERVICE_UNAVAILABLE, a.error());
                    } else {
                        for (QueryProductDetailsParams.Product p : params.products()) {
                            ProductDetails d = ProductType.INAPP.equals(p.getProductType())
                                                   ? findProduct(a.body, p.getProductId())
                                                   : null;
                            if (d != null)
                                found.add(d);
                            else
                                missing.add(new UnfetchedProduct(p.getProductId(), p.getProductType()));
                        }
                    }
                } catch (IOException e) {
                    result = unreachable(e);
                }
            }
            listener.onProductDetailsResponse(result, new QueryProductDetailsResult(found, missing));
        });
    }

    @Override
    public BillingResult launchBillingFlow(Activity activity, BillingFlowParams params) {
        if (activity == null)
            return new BillingResult(BillingResponseCode.DEVELOPER_ERROR, "Activity is required.");
        if (!connected && !autoReconnect)
            return new BillingResult(BillingResponseCode.SERVICE_DISCONNECTED, "Service connection is disconnected.");
        if (params.products().size() != 1)
            return new BillingResult(BillingResponseCode.DEVELOPER_ERROR, "Exactly one product can be bought at a time.");
        if (!flowShowing.compareAndSet(false, true))
            return new BillingResult(BillingResponseCode.DEVELOPER_ERROR, "A purchase flow is already showing.");
        BillingFlowParams.ProductDetailsParams product = params.products().get(0);
        String account = params.obfuscatedAccountId();
        // The flow waits for the player on a thread of its own, so queries still get their answers.
        Thread flow = new Thread(() -> {
            try {
                finishFlow(product.details(), account == null ? "" : account);
            } catch (Throwable t) {
                flowShowing.set(false);
                throw t;
            }
        }, "billing-flow");
        flow.setDaemon(true);
        flow.start();
        return new BillingResult(BillingResponseCode.OK, "");
    }

    @Override
    public void queryPurchasesAsync(QueryPurchasesParams params, PurchasesResponseListener listener) {
        worker.execute(() -> {
            List<Purchase> held = new ArrayList<>();
            BillingResult result = ensureConnected();
            if (result.getResponseCode() == BillingResponseCode.OK && ProductType.INAPP.equals(params.productType())) {
                try {
                    DevServices.Answer a = DevServices.get("/store/purchases?account=");
                    if (a.ok())
                        for (Object p : Json.list(a.body, "purchases"))
                            held.add(new Purchase(asObject(p)));
                    else
                        result = new BillingResult(BillingResponseCode.SERVICE_UNAVAILABLE, a.error());
                } catch (IOException e) {
                    result = unreachable(e);
                }
            }
            listener.onQueryPurchasesResponse(result, held);
        });
    }

    // --- On the worker thread

    private BillingResult connect() {
        try {
            DevServices.Answer a = DevServices.get("/store/products");
            if (!a.ok()) {
                connected = false;
                return new BillingResult(BillingResponseCode.BILLING_UNAVAILABLE, a.error());
            }
            connected = !ended;
            return new BillingResult(BillingResponseCode.OK, "");
        } catch (IOException e) {
            connected = false;
            return new BillingResult(BillingResponseCode.BILLING_UNAVAILABLE,
                                     "The development store is unreachable at " + DevServices.baseUrl() + ".");
        }
    }

    private BillingResult ensureConnected() {
        if (connected)
            return new BillingResult(BillingResponseCode.OK, "");
        if (autoReconnect && !ended) {
            BillingResult r = connect();
            if (r.getResponseCode() == BillingResponseCode.OK)
                return r;
        }
        return new BillingResult(BillingResponseCode.SERVICE_DISCONNECTED, "Service connection is disconnected.");
    }

    private void dropConnection() {
        if (!connected)
            return;
        connected = false;
        BillingClientStateListener l = stateListener;
        if (l != null)
            l.onBillingServiceDisconnected();
    }

    // The flow is over before its answer goes out, so a purchase started from that answer is not
    // refused as a second flow still showing.
    private void flowEnded(BillingResult result, List<Purchase> purchases) {
        flowShowing.set(false);
        purchasesListener.onPurchasesUpdated(result, purchases);
    }

    private void finishFlow(ProductDetails details, String account) {
        BillingResult connection = ensureConnected();
        if (connection.getResponseCode() != BillingResponseCode.OK) {
            flowEnded(connection, null);
            return;
        }
        String choice = DesktopScript.nextPurchase();
        if (choice == null) {
            ProductDetails.OneTimePurchaseOfferDetails offer = details.getOneTimePurchaseOfferDetails();
            choice = DesktopSheets.ask(DesktopSheets.PurchaseSheet,
                                       Json.object("productId", details.getProductId(), "title", details.getTitle(),
                                                   "description", details.getDescription(), "price",
                                                   offer == null ? "" : offer.getFormattedPrice()));
        }
        Map<String, Object> request = Json.object("product_id", details.getProductId(), "account", account);
        switch (choice) {
            case "approve":
            case "cancel":
            case "pending":
                request.put("outcome", choice);
                break;
            case "error":
                request.put("outcome", "error");
                request.put("error_code", (long) BillingResponseCode.ERROR);
                break;
            default:
                request.put("outcome", "error");
                request.put("error_code", parseCode(choice));
                break;
        }
        try {
            DevServices.Answer a = DevServices.post("/store/purchases", request);
            if (!a.ok()) {
                flowEnded(new BillingResult(BillingResponseCode.ERROR, a.error()), null);
                return;
            }
            int code = (int) Json.number(a.body, "response_code", BillingResponseCode.ERROR);
            if (code != BillingResponseCode.OK) {
                flowEnded(new BillingResult(code, debugText(code)), null);
                return;
            }
            List<Purchase> purchases = new ArrayList<>();
            purchases.add(new Purchase(asObject(a.body.get("purchase"))));
            flowEnded(new BillingResult(BillingResponseCode.OK, ""), purchases);
        } catch (IOException e) {
            flowEnded(unreachable(e), null);
        }
    }

    private static long parseCode(String choice) {
        try {
            return Long.parseLong(choice);
        } catch (NumberFormatException e) {
            return BillingResponseCode.ERROR;
        }
    }

    private static String debugText(int code) {
        switch (code) {
            case BillingResponseCode.USER_CANCELED: return "User canceled the purchase.";
            case BillingResponseCode.ITEM_ALREADY_OWNED: return "Item is already owned.";
            case BillingResponseCode.ITEM_UNAVAILABLE: return "Item is not available for purchase.";
            case BillingResponseCode.DEVELOPER_ERROR: return "Developer error.";
            default: return "The development store answered with response code " + code + ".";
        }
    }

    private static BillingResult unreachable(IOException e) {
        return new BillingResult(BillingResponseCode.SERVICE_UNAVAILABLE,
                                 "The development store is unreachable at " + DevServices.baseUrl() + ".");
    }

    @SuppressWarnings("unchecked")
    private static Map<String, Object> asObject(Object o) {
        return o instanceof Map ? (Map<String, Object>) o : Json.object();
    }

    private static ProductDetails findProduct(Map<String, Object> catalogue, String productId) {
        for (Object o : Json.list(catalogue, "products")) {
            Map<String, Object> p = asObject(o);
            if (!productId.equals(Json.string(p, "product_id")))
                continue;
            return new ProductDetails(productId, ProductType.INAPP, Json.string(p, "title"),
                                      Json.string(p, "description"),
                                      new ProductDetails.OneTimePurchaseOfferDetails(
                                          Json.string(p, "formatted_price"), Json.number(p, "price_micros", 0),
                                          Json.string(p, "currency"), Json.string(p, "offer_token")));
        }
        return null;
    }
}
