package com.quillory.desktop;

import com.quillory.engine.EngineMessages;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Sheets the desktop stand-ins show to the player. Java cannot draw in the game window, so it asks
 * the engine: a message to the engine object "DesktopStandInSheets" describes the sheet, the engine
 * draws it with its UI toolkit, and the player's choice comes back through answer() on the main
 * thread. The thread that asked waits for the choice.
 */
public final class DesktopSheets {
    public static final String EngineObject = "DesktopStandInSheets";
    public static final String PurchaseSheet = "ShowPurchaseSheet";
    public static final String AccountChooser = "ShowAccountChooser";
    /** A sheet nobody answers counts as dismissed after this long. */
    static final long AnswerTimeoutSeconds = 600;

    private static final AtomicLong nextRequest = new AtomicLong(1);
    private static final Map<String, CompletableFuture<String>> waiting = new ConcurrentHashMap<>();

    private DesktopSheets() {}

    /** Shows a sheet and waits for the player's choice; "cancel" when it is dismissed or lost. */
    public static String ask(String sheet, Map<String, Object> content) {
        String request = Long.toString(nextRequest.getAndIncrement());
        CompletableFuture<String> answer = new CompletableFuture<>();
        waiting.put(request, answer);
        try {
            content.put("request", request);
            EngineMessages.send(EngineObject, sheet, Json.write(content));
            return answer.get(AnswerTimeoutSeconds, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return "cancel";
        } catch (ExecutionException | TimeoutException | UnsatisfiedLinkError e) {
            return "cancel";
        } finally {
            waiting.remove(request);
        }
    }

    /** The engine's answer for a sheet; false when no such sheet waits. */
    public static boolean answer(String request, String choice) {
        CompletableFuture<String> f = waiting.get(request);
        return f != null && f.complete(choice == null ? "cancel" : choice);
    }

    /** Sheets waiting for an answer right now. */
    public static int waitingCount() {
        return waiting.size();
    }
}
