/*
 * Answers each store request inside the call itself, with no waiting and no real store behind it.
 * Initialize fills the price map that GetLocalizedPrice reads, while Purchase builds its record
 * from the definition, the account tag, NewGuidHex and LocalTicksNow. Purchase looks neither at
 * the ready flag nor at the map, so it also succeeds before Initialize.
 */
#include "online/billing/EditorBillingStub.h"

#include <chrono>
#include <ctime>

#include "online/support/Crypto.h"

namespace online {

void EditorBillingStub::Initialize(engine::Component* runner,
                                   const std::vector<RechargeProductDefinition>& products,
                                   InitializeCallback callback) {
    (void)runner;
    localizedPrices.clear();
    for (const auto& p : products)
        if (!p.ProductIdOrEmpty().empty())
            localizedPrices[p.ProductIdOrEmpty()] = "";
    // Set before the callback runs, so that a caller asking IsReady from inside it already gets
    // true.
    isReady = true;
    if (callback)
        callback(true, "");
}

std::string EditorBillingStub::GetLocalizedPrice(const std::string& productId) const {
    if (productId.empty())
        return {};
    auto it = localizedPrices.find(productId);
    return it == localizedPrices.end() ? std::string() : it->second;
}

std::string EditorBillingStub::NewGuidHex() {
    unsigned char bytes[16] = {};
    if (!crypto::RandomBytes(bytes, sizeof bytes)) {
        // Uniqueness is all a development token needs.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        // The shift walks the eight clock bytes twice, and the xor with i * 37 keeps the two
        // halves from being equal: bytes 0 and 8 take the same clock byte, but one is xored with 0
        // and the other with 40 (296 cut to a byte).
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(now >> ((i % 8) * 8)) ^ static_cast<unsigned char>(i * 37);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // a version 4 identifier
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

long long EditorBillingStub::LocalTicksNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
    constexpr long long EpochDays = 719162;
    constexpr long long TicksPerSecond = 10'000'000;
    const long long sinceEpoch = duration_cast<microseconds>(now.time_since_epoch()).count() * 10;
    // tm_gmtoff shifts UTC to local time in seconds: at UTC+1 the Unix epoch itself gives
    // (62135596800 + 3600) * 10000000 = 621356004000000000.
    return (EpochDays * 86400 + local.tm_gmtoff) * TicksPerSecond + sinceEpoch;
}

void EditorBillingStub::Purchase(engine::Component* runner, const RechargeProductDefinition* definition,
                                 const std::string& obfuscatedAccountId, PurchaseCallback callback) {
    (void)runner;
    if (!callback)
        return;
    PlatformPurchaseResult result;
    result.Success = true;
    // Without a definition the purchase still succeeds, with an empty product id.
    result.Purchase.ProductId = definition ? definition->ProductIdOrEmpty() : std::string();
    result.Purchase.PurchaseToken = NewGuidHex();
    result.Purchase.OrderId = "EDITOR_" + std::to_string(LocalTicksNow());
    result.Purchase.PurchaseState = "PURCHASED";
    result.Purchase.ObfuscatedAccountId = obfuscatedAccountId;
    callback(result);
}

void EditorBillingStub::RestorePurchases(engine::Component* runner, RestoreCallback callback) {
    (void)runner;
    if (callback)
        callback({});
}

}  // namespace online
