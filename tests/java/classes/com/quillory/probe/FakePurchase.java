package com.quillory.probe;

import java.util.List;

/** A purchase as the billing library hands it over, made up by a test. */
public final class FakePurchase {
    /** The account identifiers of a purchase. */
    public static final class Identifiers {
        private final String account;

        Identifiers(String account) {
            this.account = account;
        }

        public String getObfuscatedAccountId() {
            return account;
        }
    }

    private final String product;
    private final String token;
    private final String order;
    private final int state;
    private final String account;

    /** An empty account makes a purchase without account identifiers. */
    public FakePurchase(String product, String token, String order, int state, String account) {
        this.product = product;
        this.token = token;
        this.order = order;
        this.state = state;
        this.account = account;
    }

    public List<String> getProducts() {
        return product.isEmpty() ? List.of() : List.of(product);
    }

    public String getPurchaseToken() {
        return token;
    }

    public String getOrderId() {
        return order;
    }

    public int getPurchaseState() {
        return state;
    }

    public Identifiers getAccountIdentifiers() {
        return account.isEmpty() ? null : new Identifiers(account);
    }
}
