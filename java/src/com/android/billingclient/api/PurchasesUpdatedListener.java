package com.android.billingclient.api;

import java.util.List;

public interface PurchasesUpdatedListener {
    /** purchases is null when the response code is not OK. */
    void onPurchasesUpdated(BillingResult billingResult, List<Purchase> purchases);
}
