package com.quillory.probe;

import com.quillory.desktop.Json;
import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Base64;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Executors;

/**
 * A small stand-in of the development services' HTTP API on loopback, for the tests of the Java
 * stand-ins: three accounts, a token that names the account and the nonce, three products and the
 * purchase outcomes of the store.
 */
public final class FakeDevServices {
    public static final String WebClientId = "fake-web-client.apps.dev.test";
    private static HttpServer server;
    private static final Map<String, Map<String, Object>> purchases = new LinkedHashMap<>();
    private static int sequence;
    public static volatile String lastTokenRequest = "";

    private FakeDevServices() {}

    public static synchronized int start() throws IOException {
        stop();
        purchases.clear();
        server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
        server.createContext("/", FakeDevServices::handle);
        server.setExecutor(Executors.newSingleThreadExecutor(r -> {
            Thread t = new Thread(r, "fake-devservices");
            t.setDaemon(true);
            return t;
        }));
        server.start();
        return server.getAddress().getPort();
    }

    public static synchronized void stop() {
        if (server != null)
            server.stop(0);
        server = null;
    }

    private static void handle(HttpExchange x) throws IOException {
        String body = new String(x.getRequestBody().readAllBytes(), StandardCharsets.UTF_8);
        String path = x.getRequestURI().getPath();
        String method = x.getRequestMethod();
        Object answer;
        int status = 200;
        synchronized (FakeDevServices.class) {
            if (method.equals("GET") && path.equals("/idp/accounts")) {
                answer = Json.object("accounts", List.of(
                    Json.object("id", "dev-alice", "email", "alice@dev.test", "name", "Alice Dev"),
                    Json.object("id", "dev-bob", "email", "bob@dev.test", "name", "Bob Dev"),
                    Json.object("id", "dev-carol", "email", "carol@dev.test", "name", "Carol Dev")));
            } else if (method.equals("POST") && path.equals("/idp/token")) {
                Map<String, Object> r = Json.parseObject(body);
                lastTokenRequest = body;
                if (!WebClientId.equals(Json.string(r, "client_id"))) {
                    status = 400;
                    answer = Json.object("error", "unknown client_id");
                } else {
                    answer = Json.object("id_token", token(Json.string(r, "account"), Json.string(r, "nonce")));
                }
            } else if (method.equals("GET") && path.equals("/store/products")) {
                answer = Json.object("products", List.of(
                    product("com.tessivane.gp99", "Handful of coins", 990000, "$0.99"),
                    product("com.tessivane.gp499", "Bag of coins", 4990000, "$4.99"),
                    product("com.tessivane.gp999", "Chest of coins", 9990000, "$9.99")));
            } else if (method.equals("POST") && path.equals("/store/purchases")) {
                answer = purchase(Json.parseObject(body));
            } else if (method.equals("GET") && path.equals("/store/purchases")) {
                List<Object> held = new ArrayList<>(purchases.values());
                answer = Json.object("purchases", held);
            } else {
                status = 404;
                answer = Json.object("error", "not found");
            }
        }
        byte[] out = Json.write(answer).getBytes(StandardCharsets.UTF_8);
        x.getResponseHeaders().set("Content-Type", "application/json");
        x.sendResponseHeaders(status, out.length);
        try (OutputStream o = x.getResponseBody()) {
            o.write(out);
        }
    }

    private static Map<String, Object> product(String id, String title, long micros, String price) {
        return Json.object("product_id", id, "title", title, "description", title + " for the board",
                           "price_micros", micros, "currency", "USD", "formatted_price", price,
                           "offer_token", "offer-" + id);
    }

    private static Map<String, Object> purchase(Map<String, Object> r) {
        String outcome = Json.string(r, "outcome");
        String product = Json.string(r, "product_id");
        if (outcome.equals("cancel"))
            return Json.object("response_code", 1L);
        if (outcome.equals("error"))
            return Json.object("response_code", Json.number(r, "error_code", 6));
        for (Map<String, Object> p : purchases.values())
            if (product.equals(p.get("product_id")))
                return Json.object("response_code", 7L);
        String token = "token-" + (++sequence);
        Map<String, Object> p = Json.object("order_id", "GPA.dev-" + sequence, "purchase_token", token,
                                            "product_id", product, "purchase_state",
                                            outcome.equals("pending") ? 2L : 1L, "purchase_time", 1700000000000L,
                                            "obfuscated_account_id", Json.string(r, "account"), "acknowledged",
                                            false, "quantity", 1L);
        purchases.put(token, p);
        return Json.object("response_code", 0L, "purchase", p);
    }

    // An unsigned token shaped as a JWT: the account as subject, the web client as audience, the nonce.
    private static String token(String account, String nonce) {
        Base64.Encoder b = Base64.getUrlEncoder().withoutPadding();
        String header = b.encodeToString("{\"alg\":\"none\"}".getBytes(StandardCharsets.UTF_8));
        String claims = Json.write(Json.object("iss", "fake-idp", "aud", WebClientId, "sub", account, "nonce", nonce));
        return header + "." + b.encodeToString(claims.getBytes(StandardCharsets.UTF_8)) + ".unsigned";
    }

    /** The claims of a token made here, as JSON text. */
    public static String claims(String token) {
        String[] parts = token.split("\\.");
        if (parts.length != 3)
            return "null";
        return new String(Base64.getUrlDecoder().decode(parts[1]), StandardCharsets.UTF_8);
    }

    /** Consumes every held purchase, as the game server would once it granted them. */
    public static synchronized void consumeAll() {
        purchases.clear();
    }
}
