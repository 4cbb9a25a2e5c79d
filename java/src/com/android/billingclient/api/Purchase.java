package com.android.billingclient.api;

import com.quillory.desktop.Json;
import java.util.List;
import java.util.Map;

/** One purchase as the store holds it. */
public final class Purchase {
    private final Map<String, Object> json;

    Purchase(Map<String, Object> json) {
        this.json = json;
    }

    public List<String> getProducts() {
        return List.of(Json.string(json, "product_id"));
    }

    public String getPurchaseToken() {
        return Json.string(json, "purchase_token");
    }

    public String getOrderId() {
        String id = Json.string(json, "order_id");
        return id.isEmpty() ? null : id;
    }

    /** PurchaseState: 0 unspecified, 1 purchased, 2 pending. */
    public int getPurchaseState() {
        return (int) Json.number(json, "purchase_state", PurchaseState.UNSPECIFIED_STATE);
    }

    public long getPurchaseTime() {
        return Json.number(json, "purchase_time", 0);
    }

    public int getQuantity() {
        return (int) Json.number(json, "quantity", 1);
    }

    public boolean isAcknowledged() {
        return Boolean.TRUE.equals(json.get("acknowledged"));
    }

    public String getPackageName() {
        return System.getProperty("quillory.applicationId", "");
    }

    /** The account tag given at launch; null when the purchase was launched without one. */
    public AccountIdentifiers getAccountIdentifiers() {
        String account = Json.string(json, "obfuscated_account_id");
        return account.isEmpty() ? null : new AccountIdentifiers(account, null);
    }

    public String getOriginalJson() {
        return Json.write(json);
    }

    @Override
    public String toString() {
        return "Purchase{product=" + Json.string(json, "product_id") + ", state=" + getPurchaseState() + "}";
    }

    public static final class PurchaseState {
        public static final int UNSPECIFIED_STATE = 0;
        public static final int PURCHASED = 1;
        public static final int PENDING = 2;

        private PurchaseState() {}
    }
}
