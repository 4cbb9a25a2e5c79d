package com.quillory.probe;

import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.time.Duration;
import java.time.Instant;

/** A signed request to the game server, as the game's transport sends it, for end-to-end tests. */
public final class ServerProbe {
    private ServerProbe() {}

    /** POSTs the JSON body with the application headers; "status\nbody", or "0\nerror" on failure. */
    public static String postSigned(String baseUrl, String path, String appId, String secret, String body) {
        try {
            String timestamp = Long.toString(Instant.now().getEpochSecond());
            byte[] digest = MessageDigest.getInstance("MD5")
                                .digest((appId + timestamp + secret).getBytes(StandardCharsets.UTF_8));
            StringBuilder sign = new StringBuilder();
            for (byte b : digest)
                sign.append(String.format("%02x", b & 0xff));
            HttpRequest request = HttpRequest.newBuilder(URI.create(baseUrl + path))
                                      .timeout(Duration.ofSeconds(10))
                                      .header("X-App-Id", appId)
                                      .header("X-Timestamp", timestamp)
                                      .header("X-Sign", sign.toString())
                                      .header("Content-Type", "application/json")
                                      .POST(HttpRequest.BodyPublishers.ofString(body, StandardCharsets.UTF_8))
                                      .build();
            HttpResponse<String> response = HttpClient.newBuilder()
                                                .version(HttpClient.Version.HTTP_1_1)
                                                .connectTimeout(Duration.ofSeconds(5))
                                                .build()
                                                .send(request, HttpResponse.BodyHandlers.ofString());
            return response.statusCode() + "\n" + response.body();
        } catch (Exception e) {
            return "0\n" + e;
        }
    }
}
