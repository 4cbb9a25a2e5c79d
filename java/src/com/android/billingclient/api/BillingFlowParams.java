package com.android.billingclient.api;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

public final class BillingFlowParams {
    private final List<ProductDetailsParams> products;
    private final String obfuscatedAccountId;

    private BillingFlowParams(List<ProductDetailsParams> products, String obfuscatedAccountId) {
        this.products = products;
        this.obfuscatedAccountId = obfuscatedAccountId;
    }

    List<ProductDetailsParams> products() {
        return products;
    }

    String obfuscatedAccountId() {
        return obfuscatedAccountId;
    }

    public static Builder newBuilder() {
        return new Builder();
    }

    public static final class Builder {
        private List<ProductDetailsParams> products = Collections.emptyList();
        private String obfuscatedAccountId;

        private Builder() {}

        public Builder setProductDetailsParamsList(List<ProductDetailsParams> products) {
            this.products = new ArrayList<>(products);
            return this;
        }

        public Builder setObfuscatedAccountId(String obfuscatedAccountId) {
            this.obfuscatedAccountId = obfuscatedAccountId;
            return this;
        }

        public BillingFlowParams build() {
            if (products.isEmpty())
                throw new IllegalArgumentException("Details of the products must be provided.");
            return new BillingFlowParams(Collections.unmodifiableList(products), obfuscatedAccountId);
        }
    }

    public static final class ProductDetailsParams {
        private final ProductDetails details;
        private final String offerToken;

        private ProductDetailsParams(ProductDetails details, String offerToken) {
            this.details = details;
            this.offerToken = offerToken;
        }

        ProductDetails details() {
            return details;
        }

        String offerToken() {
            return offerToken;
        }

        public static Builder newBuilder() {
            return new Builder();
        }

        public static final class Builder {
            private ProductDetails details;
            private String offerToken;

            private Builder() {}

            public Builder setProductDetails(ProductDetails details) {
                this.details = details;
                return this;
            }

            public Builder setOfferToken(String offerToken) {
                this.offerToken = offerToken;
                return this;
            }

            public ProductDetailsParams build() {
                if (details == null)
                    throw new IllegalArgumentException("ProductDetails is required for constructing ProductDetailsParams.");
                return new ProductDetailsParams(details, offerToken);
            }
        }
    }
}
