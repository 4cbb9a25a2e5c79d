package com.tessivane.gp.googleauth;

import android.app.Activity;
import com.quillory.desktop.DesktopScript;
import com.quillory.desktop.DesktopSheets;
import com.quillory.desktop.DevServices;
import com.quillory.desktop.Json;
import com.quillory.engine.EngineMessages;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.List;
import java.util.Map;

/**
 * The sign-in class of desktop runs, backed by the development identity provider. An interactive
 * sign-in shows an account chooser in the game window (the development accounts and "Cancel");
 * a silent one takes the account chosen last, or reports that no credential is available. The
 * answer goes to the caller's engine object as JSON ("OnGoogleSignInResult",
 * "OnGoogleSignOutResult"), from a thread of this class.
 *
 * As a device remembers the account an app signed in with, the account chosen last is kept across
 * runs when the game names its data folder ("quillory.dataDir"): the account's id alone, in
 * "desktop-credential-account" there, removed again by a sign-out. No token is ever written.
 */
public final class GoogleCredentialBridge {
    private static final String AccountFile = "desktop-credential-account";
    private static volatile String lastAccount;

    private GoogleCredentialBridge() {}

    public static void signIn(Activity activity, String objectName, String webClientId, String nonce, boolean silent) {
        Thread t = new Thread(() -> EngineMessages.send(objectName, "OnGoogleSignInResult",
                                                        signInPayload(webClientId, nonce, silent)),
                              "credential-bridge");
        t.setDaemon(true);
        t.start();
    }

    public static void clearCredentialState(Activity activity, String objectName) {
        remember(null);
        Thread t = new Thread(() -> EngineMessages.send(objectName, "OnGoogleSignOutResult",
                                                        Json.write(Json.object("success", true, "errorMessage", ""))),
                              "credential-bridge");
        t.setDaemon(true);
        t.start();
    }

    /** Tests: forgets the remembered account, as a fresh install would. */
    public static void forget() {
        remember(null);
    }

    private static String signInPayload(String webClientId, String nonce, boolean silent) {
        String outcome = DesktopScript.nextSignIn();
        if (outcome == null) {
            outcome = silent ? rememberedAccount() : chooseAccount();
            if (outcome == null)
                outcome = "no_credential";
        }
        if (outcome.equals("null"))
            return "null";
        if (outcome.equals("badjson"))
            return "{\"success\": tru";
        if (outcome.equals("cancel"))
            return failure(true, false, "The user cancelled the sign-in.");
        if (outcome.equals("no_credential"))
            return failure(false, true, "No credentials available.");
        if (outcome.startsWith("error:"))
            return failure(false, false, outcome.substring("error:".length()));
        if (outcome.startsWith("error"))
            return failure(false, false, "Sign-in failed.");
        if (webClientId == null || webClientId.isEmpty())
            return failure(false, false, "A web client id is required.");
        return tokenFor(outcome, webClientId, nonce == null ? "" : nonce);
    }

    // The account the player picks in the chooser, "cancel", or null when there is none to pick.
    private static String chooseAccount() {
        try {
            DevServices.Answer a = DevServices.get("/idp/accounts");
            List<Object> accounts = Json.list(a.body, "accounts");
            if (!a.ok())
                return "error:" + a.error();
            if (accounts.isEmpty())
                return null;
            return DesktopSheets.ask(DesktopSheets.AccountChooser, Json.object("accounts", accounts));
        } catch (IOException e) {
            return "error:The development identity provider is unreachable at " + DevServices.baseUrl() + ".";
        }
    }

    @SuppressWarnings("unchecked")
    private static String tokenFor(String account, String webClientId, String nonce) {
        try {
            DevServices.Answer token = DevServices.post(
                "/idp/token", Json.object("account", account, "nonce", nonce, "client_id", webClientId));
            if (!token.ok())
                return failure(false, false, token.error());
            String name = "";
            DevServices.Answer list = DevServices.get("/idp/accounts");
            for (Object o : Json.list(list.body, "accounts"))
                if (o instanceof Map && account.equals(Json.string((Map<String, Object>) o, "id")))
                    name = Json.string((Map<String, Object>) o, "name");
            remember(account);
            return Json.write(Json.object("success", true, "userCancelled", false, "noCredentialAvailable", false,
                                          "errorMessage", "", "idToken", Json.string(token.body, "id_token"),
                                          "displayName", name));
        } catch (IOException e) {
            return failure(false, false,
                           "The development identity provider is unreachable at " + DevServices.baseUrl() + ".");
        }
    }

    private static Path accountFile() {
        String dir = System.getProperty("quillory.dataDir", "");
        return dir.isEmpty() ? null : Paths.get(dir, AccountFile);
    }

    // The account chosen last: with a data folder, the one its file names (which an earlier run may
    // have written); null when there is none or the file cannot be read as an account id.
    private static String rememberedAccount() {
        Path file = accountFile();
        if (file == null)
            return lastAccount;
        try {
            if (!Files.exists(file))
                return null;
            if (Files.size(file) > 256)
                return null;
            String id = new String(Files.readAllBytes(file), StandardCharsets.UTF_8).trim();
            return id.isEmpty() || !id.matches("[A-Za-z0-9._@-]+") ? null : id;
        } catch (IOException | SecurityException e) {
            return null;
        }
    }

    // Keeps the account for silent sign-ins, in memory and, with a data folder, on disk (written
    // whole under a temporary name, then renamed); null forgets it.
    private static synchronized void remember(String account) {
        lastAccount = account;
        Path file = accountFile();
        if (file == null)
            return;
        try {
            if (account == null) {
                Files.deleteIfExists(file);
                return;
            }
            Path temp = file.resolveSibling(AccountFile + ".tmp");
            Files.write(temp, account.getBytes(StandardCharsets.UTF_8));
            Files.move(temp, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException | SecurityException e) {
            System.err.println("GoogleCredentialBridge: the signed-in account could not be kept: " + e.getMessage());
        }
    }

    private static String failure(boolean cancelled, boolean noCredential, String message) {
        return Json.write(Json.object("success", false, "userCancelled", cancelled, "noCredentialAvailable",
                                      noCredential, "errorMessage", message, "idToken", "", "displayName", ""));
    }
}
