package com.android.billingclient.api;

/** A response code and a debug message. */
public final class BillingResult {
    private final int responseCode;
    private final String debugMessage;

    BillingResult(int responseCode, String debugMessage) {
        this.responseCode = responseCode;
        this.debugMessage = debugMessage == null ? "" : debugMessage;
    }

    public int getResponseCode() {
        return responseCode;
    }

    public String getDebugMessage() {
        return debugMessage;
    }

    public static Builder newBuilder() {
        return new Builder();
    }

    @Override
    public String toString() {
        return "Response Code: " + responseCode + ", Debug Message: " + debugMessage;
    }

    public static final class Builder {
        private int code;
        private String message = "";

        private Builder() {}

        public Builder setResponseCode(int code) {
            this.code = code;
            return this;
        }

        public Builder setDebugMessage(String message) {
            this.message = message;
            return this;
        }

        public BillingResult build() {
            return new BillingResult(code, message);
        }
    }
}
