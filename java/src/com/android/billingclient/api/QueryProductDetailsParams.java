package com.android.billingclient.api;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

public final class QueryProductDetailsParams {
    private final List<Product> products;

    private QueryProductDetailsParams(List<Product> products) {
        this.products = products;
    }

    List<Product> products() {
        return products;
    }

    public static Builder newBuilder() {
        return new Builder();
    }

    public static final class Builder {
        private List<Product> products = Collections.emptyList();

        private Builder() {}

        public Builder setProductList(List<Product> products) {
            this.products = new ArrayList<>(products);
            return this;
        }

        public QueryProductDetailsParams build() {
            if (products.isEmpty())
                throw new IllegalArgumentException("Product list cannot be empty.");
            return new QueryProductDetailsParams(Collections.unmodifiableList(products));
        }
    }

    public static final class Product {
        private final String productId;
        private final String productType;

        private Product(String productId, String productType) {
            this.productId = productId;
            this.productType = productType;
        }

        public String getProductId() {
            return productId;
        }

        public String getProductType() {
            return productType;
        }

        public static Builder newBuilder() {
            return new Builder();
        }

        public static final class Builder {
            private String productId;
            private String productType;

            private Builder() {}

            public Builder setProductId(String productId) {
                this.productId = productId;
                return this;
            }

            public Builder setProductType(String productType) {
                this.productType = productType;
                return this;
            }

            public Product build() {
                if (productId == null || productId.isEmpty())
                    throw new IllegalArgumentException("Product id must be provided.");
                if (productType == null || productType.isEmpty())
                    throw new IllegalArgumentException("Product type must be provided.");
                return new Product(productId, productType);
            }
        }
    }
}
