package com.quillory.probe;

import android.app.Activity;

/** A sign-in class that never answers, for the bounded waits of the sign-in bridge. */
public final class SilentCredentialBridge {
    private SilentCredentialBridge() {}

    public static void signIn(Activity activity, String objectName, String webClientId, String nonce, boolean silent) {}

    public static void clearCredentialState(Activity activity, String objectName) {}
}
