/*
 * Sends sign-in and sign-out requests to a Java class and brings the JSON answers, which arrive as
 * named messages, to the waiting callback. A request stores its callback, starts a timer and only
 * then calls Java; an answer, a failed call, a timeout or a newer request ends it through
 * CompleteSignIn or CompleteSignOut. Requests given up while Java may still answer are counted,
 * and incoming answers are set against that count before one reaches a caller. Sign-ins are also
 * matched by the nonce inside the returned token.
 */
#include "online/auth/GoogleIdSignInBridge.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/java/JavaObject.h"
#include "engine/java/Jvm.h"
#include "online/support/Crypto.h"

namespace online {

namespace {

const char* flag(bool v) {
    return v ? "True" : "False";
}

std::string orEmpty(const std::string& v) {
    return v.empty() ? "<empty>" : v;
}

// The "nonce" claim of an ID token (a JWT), or "" when it has none or is no JWT.
std::string nonceOf(const std::string& idToken) {
    // A JWT is three parts joined by dots, and the claims are the middle one. The claim is read
    // here just to match an answer to its attempt; the signature part is not looked at.
    const auto first = idToken.find('.');
    const auto second = first == std::string::npos ? std::string::npos : idToken.find('.', first + 1);
    if (second == std::string::npos)
        return {};
    std::string part = idToken.substr(first + 1, second - first - 1);
    // JWT parts use the URL-safe Base64 alphabet without padding, so both are turned back before
    // decoding: a part of 42 characters gets two '=', one of 43 gets one.
    for (char& c : part)
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (part.size() % 4)
        part.push_back('=');
    const std::optional<std::string> bytes = crypto::Base64Decode(part);
    if (!bytes)
        return {};
    // With exceptions turned off, bad JSON gives a discarded value, which is_object() then
    // rejects, so a malformed token ends as "" and not as a throw.
    const auto claims = nlohmann::json::parse(bytes->c_str(), nullptr, false);
    if (!claims.is_object() || !claims.contains("nonce") || !claims["nonce"].is_string())
        return {};
    return claims["nonce"].get<std::string>();
}

}  // namespace

GoogleIdSignInBridge* GoogleIdSignInBridge::EnsureInstance() {
    if (Instance())
        return Instance();
    engine::World* world = engine::World::current();
    if (!world)
        return nullptr;
    // The message pump is installed before the bridge object exists. That object's name is also
    // what BeginSignIn and ClearCredentialState pass to Java as the receiver, so the two must stay
    // the same.
    engine::java::JavaMessagePump::install(*world);
    engine::Object* host = world->createObject(BridgeObjectName);
    host->setPersistent(true);
    host->addComponent<GoogleIdSignInBridge>();
    return Instance();
}

// An empty name goes back to the default class, so nativeClassName_ is not left empty.
void GoogleIdSignInBridge::Configure(std::string_view nativeClassName) {
    nativeClassName_ = nativeClassName.empty() ? DefaultNativeClassName : std::string(nativeClassName);
}

std::string GoogleIdSignInBridge::GenerateNonce() {
    unsigned char bytes[24];
    if (!crypto::RandomBytes(bytes, sizeof bytes)) {
        // Without a secure source there is no nonce worth sending; the provider's empty nonce
        // still lets the server refuse a replayed token by its own checks.
        engine::log::error("GoogleIdSignInBridge: the secure random source failed.");
        return {};
    }
    // 24 bytes are a multiple of three, so the text is exactly 32 characters and has no '=' to
    // strip. The loop below matters only if the array gets another size.
    std::string nonce = crypto::Base64(bytes, sizeof bytes);
    for (char& c : nonce)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!nonce.empty() && nonce.back() == '=')
        nonce.pop_back();
    return nonce;
}

std::string GoogleIdSignInBridge::MaskValue(std::string_view value, std::size_t keepPrefixLength) {
    if (value.empty())
        return "<empty>";
    // With a prefix of 12, a value of 20 characters shows its first 12 and "...", while one of
    // exactly 12 is shown whole.
    if (value.size() > keepPrefixLength)
        return std::string(value.substr(0, keepPrefixLength)) + "...";
    return std::string(value);
}

void GoogleIdSignInBridge::BeginSignIn(const std::string& webClientId, const std::string& nonce, bool silent,
                                       SignInAnswer callback) {
    // The earlier caller is answered now instead of never; its answer from Java is dropped. That
    // caller may start again from its callback, and is then answered the same way.
    while (pendingSignInCallback_) {
        // Java may still answer the replaced attempt, so its answer is counted as owed before
        // CompleteSignIn runs the earlier caller's code.
        ++staleSignInAnswers_;
        GoogleSignInBridgeResult superseded;
        superseded.errorMessage = SupersededText;
        CompleteSignIn(superseded);
    }
    // Callback, nonce, attempt number and timer are all in place before Java is called, so a
    // failed call or a quick answer finds a complete pending state to end.
    pendingSignInCallback_ = std::move(callback);
    pendingNonce_ = nonce;
    const int attempt = ++signInAttempt_;
    engine::log::info("GoogleIdSignInBridge: BeginSignIn silent={} webClientId={} nonceLength={}",
                      flag(silent), MaskValue(webClientId, 12), nonce.size());
    signInTimer_ = startRoutine(CRSignInTimeout(attempt));

    auto activity =
        engine::java::getStatic<engine::java::JavaObject>(engine::java::Jvm::PlayerClass, "currentActivity");
    // A failed activity lookup does not end the attempt here: an empty object is passed on, and
    // the outcome of the call decides.
    const engine::java::JavaObject activityObject = activity ? activity.value() : engine::java::JavaObject();
    auto called = engine::java::callStatic(nativeClassName_, "signIn", activityObject, BridgeObjectName,
                                           webClientId, nonce, silent);
    // A failed call is not counted as owing an answer. Counting it would make the next attempt's
    // real answer be dropped as stale.
    if (!called) {
        GoogleSignInBridgeResult failed;
        failed.errorMessage = called.error();
        CompleteSignIn(failed);
    }
}

// Follows the same steps as BeginSignIn, with its own counters and timer, so a sign-out and a
// sign-in can wait side by side.
void GoogleIdSignInBridge::ClearCredentialState(SignOutAnswer callback) {
    while (pendingSignOutCallback_) {
        ++staleSignOutAnswers_;
        CompleteSignOut({false, SignOutSupersededText});
    }
    pendingSignOutCallback_ = std::move(callback);
    const int attempt = ++signOutAttempt_;
    signOutTimer_ = startRoutine(CRSignOutTimeout(attempt));
    auto activity =
        engine::java::getStatic<engine::java::JavaObject>(engine::java::Jvm::PlayerClass, "currentActivity");
    const engine::java::JavaObject activityObject = activity ? activity.value() : engine::java::JavaObject();
    auto called =
        engine::java::callStatic(nativeClassName_, "clearCredentialState", activityObject, BridgeObjectName);
    if (!called)
        CompleteSignOut({false, called.error()});
}

// Returns false for a method name that is not one of the bridge's two, leaving the message
// unhandled.
bool GoogleIdSignInBridge::onJavaMessage(const std::string& method, const std::string& text) {
    if (method == "OnGoogleSignInResult")
        OnGoogleSignInResult(text);
    else if (method == "OnGoogleSignOutResult")
        OnGoogleSignOutResult(text);
    else
        return false;
    return true;
}

void GoogleIdSignInBridge::OnGoogleSignInResult(const std::string& json) {
    std::string error;
    std::optional<GoogleSignInBridgeResult> parsed = GoogleSignInBridgeResult::Parse(json, error);
    // Parse can fail without an error text. Nothing is logged then, but the payload still becomes
    // a failed result below, so the waiting caller gets an answer.
    if (!parsed && !error.empty())
        engine::log::warning("GoogleIdSignInBridge: failed to parse payload. {}", error);
    GoogleSignInBridgeResult result;
    if (parsed)
        result = *parsed;
    else
        result.errorMessage = "Google sign-in returned an invalid payload.";
    // The token itself stays out of the log; only its length is written.
    engine::log::info(
        "GoogleIdSignInBridge: OnGoogleSignInResult success={} userCancelled={} "
        "noCredentialAvailable={} tokenLength={} displayName={} error={}",
        flag(result.success), flag(result.userCancelled), flag(result.noCredentialAvailable),
        result.idToken.size(), orEmpty(result.displayName), orEmpty(result.errorMessage));

    // Whose answer is this? A token made for the waiting attempt's nonce is its answer; any other
    // answer while given-up attempts still owe theirs is taken as one of those.
    const bool forCurrent =
        result.success && !pendingNonce_.empty() && nonceOf(result.idToken) == pendingNonce_;
    // A token carrying some other nonce belongs to another attempt, even when no answers are
    // counted as owed.
    const bool forEarlier =
        result.success && !result.idToken.empty() && !forCurrent && !nonceOf(result.idToken).empty();
    // Example: attempt A was replaced by B, so one answer is owed. A failure arriving now is taken
    // as A's and lowers the count to 0; the next failure goes to B. A token with B's nonce goes to
    // B at once, whatever the count.
    if (!forCurrent && (staleSignInAnswers_ > 0 || forEarlier)) {
        if (staleSignInAnswers_ > 0)
            --staleSignInAnswers_;
        engine::log::warning("GoogleIdSignInBridge: an answer to an earlier sign-in attempt was dropped.");
        return;
    }
    if (forCurrent)
        staleSignInAnswers_ = 0;  // Java answers in order: the earlier ones are not coming any more
    CompleteSignIn(result);
}

void GoogleIdSignInBridge::OnGoogleSignOutResult(const std::string& json) {
    std::string error;
    std::optional<GoogleSignOutBridgeResult> parsed = GoogleSignOutBridgeResult::Parse(json, error);
    if (!parsed && !error.empty())
        engine::log::warning("GoogleIdSignInBridge: failed to parse payload. {}", error);
    // Sign-out answers carry no nonce, so order alone decides: as many answers are dropped as
    // there are given-up attempts.
    if (staleSignOutAnswers_ > 0) {
        --staleSignOutAnswers_;
        return;
    }
    if (parsed)
        CompleteSignOut({parsed->success, parsed->errorMessage});
    else
        CompleteSignOut({false, "Google sign-out returned an invalid payload."});
}

void GoogleIdSignInBridge::CompleteSignIn(const std::optional<GoogleSignInBridgeResult>& result) {
    // The pending state is emptied before the callback runs, because the callback may start a new
    // sign-in, whose state must not be wiped afterwards. A moved-from std::function has an
    // unspecified value, hence the explicit nullptr.
    SignInAnswer callback = std::move(pendingSignInCallback_);
    pendingSignInCallback_ = nullptr;
    pendingNonce_.clear();
    signInTimer_.stop();
    if (callback)
        callback(result);
}

void GoogleIdSignInBridge::CompleteSignOut(const PlatformSignOutResult& result) {
    SignOutAnswer callback = std::move(pendingSignOutCallback_);
    pendingSignOutCallback_ = nullptr;
    signOutTimer_.stop();
    if (callback)
        callback(result);
}

engine::Routine GoogleIdSignInBridge::CRSignInTimeout(int attempt) {
    co_await engine::WaitForSeconds{SignInTimeoutSeconds};
    // The attempt number keeps an old timer from ending a newer sign-in, and the callback check
    // covers an attempt that was already answered.
    if (attempt != signInAttempt_ || !pendingSignInCallback_)
        co_return;
    engine::log::warning("GoogleIdSignInBridge: no answer to the sign-in in time. timeoutSeconds={}",
                         SignInTimeoutSeconds);
    ++staleSignInAnswers_;
    GoogleSignInBridgeResult timedOut;
    timedOut.userCancelled = true;  // the player may simply try again
    timedOut.errorMessage = SignInTimedOutText;
    CompleteSignIn(timedOut);
}

engine::Routine GoogleIdSignInBridge::CRSignOutTimeout(int attempt) {
    co_await engine::WaitForSeconds{SignOutTimeoutSeconds};
    if (attempt != signOutAttempt_ || !pendingSignOutCallback_)
        co_return;
    engine::log::warning("GoogleIdSignInBridge: no answer to the sign-out in time. timeoutSeconds={}",
                         SignOutTimeoutSeconds);
    // Counted before the caller is told, so that a sign-out started from its callback does not
    // receive this attempt's late answer.
    ++staleSignOutAnswers_;
    CompleteSignOut({false, SignOutTimedOutText});
}

}  // namespace online
