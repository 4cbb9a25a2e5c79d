package com.quillory.desktop;

import java.util.concurrent.ConcurrentLinkedQueue;

/**
 * Scripted answers for tests, taken in order in place of the player's choice.
 *
 * Sign-in: an account id (as if chosen), "cancel", "no_credential", "error:<text>", "null" (the
 * payload null) or "badjson" (a payload that is not JSON). Purchase: "approve", "cancel",
 * "pending", "error" or a response code such as "7".
 */
public final class DesktopScript {
    private static final ConcurrentLinkedQueue<String> signIns = new ConcurrentLinkedQueue<>();
    private static final ConcurrentLinkedQueue<String> purchases = new ConcurrentLinkedQueue<>();

    private DesktopScript() {}

    public static void signIn(String outcome) {
        signIns.add(outcome);
    }

    public static void purchase(String outcome) {
        purchases.add(outcome);
    }

    public static void clear() {
        signIns.clear();
        purchases.clear();
    }

    public static String nextSignIn() {
        return signIns.poll();
    }

    public static String nextPurchase() {
        return purchases.poll();
    }
}
