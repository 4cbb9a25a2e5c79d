package com.android.billingclient.api;

/** A requested product the store gave no details for. */
public final class UnfetchedProduct {
    public static final int StatusProductNotFound = 3;
    private final String productId;
    private final String productType;

    UnfetchedProduct(String productId, String productType) {
        this.productId = productId;
        this.productType = productType;
    }

    public String getProductId() {
        return productId;
    }

    public String getProductType() {
        return productType;
    }

    public int getStatusCode() {
        return StatusProductNotFound;
    }
}
