package com.quillory.desktop;

import java.io.IOException;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.Map;

/**
 * The development services (identity provider and app store) that the desktop stand-ins talk to,
 * on loopback. Their address is the one the stack was started with: the system property
 * "quillory.devservices.url", else the environment's QUILLORY_DEVSERVICES_URL (what scripts/run-online
 * and the game's own online layer read), else the default port. Tests may change it. Every exchange
 * has a time-out.
 */
public final class DevServices {
    public static final String DefaultUrl = "http://127.0.0.1:18481";
    private static volatile String baseUrl = trimmed(configuredUrl());
    private static final HttpClient client =
        HttpClient.newBuilder().version(HttpClient.Version.HTTP_1_1).connectTimeout(Duration.ofSeconds(5)).build();

    private DevServices() {}

    public static String baseUrl() {
        return baseUrl;
    }

    public static void setBaseUrl(String url) {
        baseUrl = trimmed(url);
    }

    private static String configuredUrl() {
        String property = System.getProperty("quillory.devservices.url", "");
        if (!property.isEmpty())
            return property;
        String environment = System.getenv("QUILLORY_DEVSERVICES_URL");
        return environment == null || environment.isEmpty() ? DefaultUrl : environment;
    }

    private static String trimmed(String url) {
        return url.endsWith("/") ? url.substring(0, url.length() - 1) : url;
    }

    /** One answer: the status and the body as a JSON object (empty when the body is not one). */
    public static final class Answer {
        public final int status;
        public final Map<String, Object> body;

        Answer(int status, Map<String, Object> body) {
            this.status = status;
            this.body = body;
        }

        public boolean ok() {
            return status >= 200 && status < 300;
        }

        /** The service's error text, or the status. */
        public String error() {
            String e = Json.string(body, "error");
            return e.isEmpty() ? "HTTP " + status : e;
        }
    }

    public static Answer get(String path) throws IOException {
        return send(HttpRequest.newBuilder(URI.create(baseUrl + path)).GET());
    }

    public static Answer post(String path, Map<String, Object> body) throws IOException {
        return send(HttpRequest.newBuilder(URI.create(baseUrl + path))
                        .header("Content-Type", "application/json")
                        .POST(HttpRequest.BodyPublishers.ofString(Json.write(body), StandardCharsets.UTF_8)));
    }

    private static Answer send(HttpRequest.Builder request) throws IOException {
        try {
            HttpResponse<String> r = client.send(request.timeout(Duration.ofSeconds(10)).build(),
                                                 HttpResponse.BodyHandlers.ofString(StandardCharsets.UTF_8));
            Map<String, Object> body;
            try {
                body = Json.parseObject(r.body());
            } catch (IllegalArgumentException e) {
                body = Json.object();
            }
            return new Answer(r.statusCode(), body);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IOException("interrupted", e);
        } catch (IllegalArgumentException e) {
            throw new IOException(e.getMessage(), e);
        }
    }
}
