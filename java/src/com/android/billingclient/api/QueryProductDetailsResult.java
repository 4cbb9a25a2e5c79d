package com.android.billingclient.api;

import java.util.List;

public final class QueryProductDetailsResult {
    private final List<ProductDetails> details;
    private final List<UnfetchedProduct> unfetched;

    QueryProductDetailsResult(List<ProductDetails> details, List<UnfetchedProduct> unfetched) {
        this.details = details;
        this.unfetched = unfetched;
    }

    public List<ProductDetails> getProductDetailsList() {
        return details;
    }

    public List<UnfetchedProduct> getUnfetchedProductList() {
        return unfetched;
    }
}
