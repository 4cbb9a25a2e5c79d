package com.android.billingclient.api;

/** Which kinds of product may be bought with a pending (later completed) payment. */
public final class PendingPurchasesParams {
    private final boolean oneTimeProducts;

    private PendingPurchasesParams(boolean oneTimeProducts) {
        this.oneTimeProducts = oneTimeProducts;
    }

    public boolean oneTimeProductsEnabled() {
        return oneTimeProducts;
    }

    public static Builder newBuilder() {
        return new Builder();
    }

    public static final class Builder {
        private boolean oneTimeProducts;

        private Builder() {}

        public Builder enableOneTimeProducts() {
            oneTimeProducts = true;
            return this;
        }

        public PendingPurchasesParams build() {
            return new PendingPurchasesParams(oneTimeProducts);
        }
    }
}
