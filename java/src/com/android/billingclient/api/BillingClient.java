package com.android.billingclient.api;

import android.app.Activity;
import android.content.Context;

/**
 * The billing client: connect, query product details, launch a purchase, list held purchases.
 * On the desktop the store behind it is the development app store (DesktopBillingClient); its
 * listeners are called on a Java thread of the client's own, as on a device.
 */
public abstract class BillingClient {
    public static final class BillingResponseCode {
        public static final int SERVICE_TIMEOUT = -3;
        public static final int FEATURE_NOT_SUPPORTED = -2;
        public static final int SERVICE_DISCONNECTED = -1;
        public static final int OK = 0;
        public static final int USER_CANCELED = 1;
        public static final int SERVICE_UNAVAILABLE = 2;
        public static final int BILLING_UNAVAILABLE = 3;
        public static final int ITEM_UNAVAILABLE = 4;
        public static final int DEVELOPER_ERROR = 5;
        public static final int ERROR = 6;
        public static final int ITEM_ALREADY_OWNED = 7;
        public static final int ITEM_NOT_OWNED = 8;
        public static final int NETWORK_ERROR = 12;

        private BillingResponseCode() {}
    }

    public static final class ProductType {
        public static final String INAPP = "inapp";
        public static final String SUBS = "subs";

        private ProductType() {}
    }

    public static Builder newBuilder(Context context) {
        return new Builder(context);
    }

    public abstract boolean isReady();

    public abstract void startConnection(BillingClientStateListener listener);

    public abstract void endConnection();

    public abstract void queryProductDetailsAsync(QueryProductDetailsParams params,
                                                  ProductDetailsResponseListener listener);

    /** Called on the main thread; the outcome arrives later through the purchases listener. */
    public abstract BillingResult launchBillingFlow(Activity activity, BillingFlowParams params);

    public abstract void queryPurchasesAsync(QueryPurchasesParams params, PurchasesResponseListener listener);

    public static final class Builder {
        private final Context context;
        private PurchasesUpdatedListener listener;
        private PendingPurchasesParams pending;
        private boolean autoReconnect;

        private Builder(Context context) {
            this.context = context;
        }

        public Builder setListener(PurchasesUpdatedListener listener) {
            this.listener = listener;
            return this;
        }

        public Builder enablePendingPurchases(PendingPurchasesParams params) {
            this.pending = params;
            return this;
        }

        public Builder enableAutoServiceReconnection() {
            this.autoReconnect = true;
            return this;
        }

        public BillingClient build() {
            if (context == null)
                throw new IllegalArgumentException("Please provide a valid Context.");
            if (listener == null)
                throw new IllegalArgumentException("Please provide a valid listener for purchases updates.");
            if (pending == null || !pending.oneTimeProductsEnabled())
                throw new IllegalArgumentException("Pending purchases for one-time products must be supported.");
            return new DesktopBillingClient(context, listener, autoReconnect);
        }
    }
}
