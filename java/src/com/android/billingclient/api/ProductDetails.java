package com.android.billingclient.api;

/** A product's store data: title, description, and its one-time offer with price and token. */
public final class ProductDetails {
    private final String productId;
    private final String productType;
    private final String title;
    private final String description;
    private final OneTimePurchaseOfferDetails offer;

    ProductDetails(String productId, String productType, String title, String description,
                   OneTimePurchaseOfferDetails offer) {
        this.productId = productId;
        this.productType = productType;
        this.title = title;
        this.description = description;
        this.offer = offer;
    }

    public String getProductId() {
        return productId;
    }

    public String getProductType() {
        return productType;
    }

    public String getTitle() {
        return title;
    }

    public String getName() {
        return title;
    }

    public String getDescription() {
        return description;
    }

    public OneTimePurchaseOfferDetails getOneTimePurchaseOfferDetails() {
        return offer;
    }

    @Override
    public String toString() {
        return "ProductDetails{productId='" + productId + "', price='" + offer.getFormattedPrice() + "'}";
    }

    public static final class OneTimePurchaseOfferDetails {
        private final String formattedPrice;
        private final long priceAmountMicros;
        private final String priceCurrencyCode;
        private final String offerToken;

        OneTimePurchaseOfferDetails(String formattedPrice, long priceAmountMicros, String priceCurrencyCode,
                                    String offerToken) {
            this.formattedPrice = formattedPrice;
            this.priceAmountMicros = priceAmountMicros;
            this.priceCurrencyCode = priceCurrencyCode;
            this.offerToken = offerToken;
        }

        public String getFormattedPrice() {
            return formattedPrice;
        }

        public long getPriceAmountMicros() {
            return priceAmountMicros;
        }

        public String getPriceCurrencyCode() {
            return priceCurrencyCode;
        }

        public String getOfferToken() {
            return offerToken;
        }
    }
}
