/*
 * Changes the coin balance in PlayerDataHandler and announces each value to be shown. Adding and
 * removing both become a signed delta in ChangeTotalCoins, which either stores it at once or hands
 * it to CRCountUp. A delayed change waits in pending_ until exactly one of CRCountUp and onDisable
 * stores it.
 */
#include "game/progress/CoinManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "game/progress/FrameTiming.h"
#include "game/progress/PlayerDataHandler.h"

namespace Quillory {

namespace {
// Adds as unsigned, so an overflow wraps instead of being undefined: 2147483647 + 1 gives
// -2147483648.
std::int32_t Sum(std::int32_t balance, std::int32_t delta) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(balance) + static_cast<std::uint32_t>(delta));
}

// Starts fast and slows towards the end: 0 gives 0, 0.5 gives 0.75 and 1 gives 1.
float EaseOutQuad(float u) {
    return u * (2.0f - u);
}

// Rounds to the nearest integer, halves to the even neighbour.
std::int32_t RoundHalfEven(double v) {
    return static_cast<std::int32_t>(std::nearbyint(v));
}
}  // namespace

std::int32_t CoinManager::TotalCoins() const {
    return PlayerDataHandler::GetTotalCoin();
}

void CoinManager::SetTotalCoins(std::int32_t value) {
    PlayerDataHandler::UpdateTotalCoin(value);
    // The balance as the record holds it (within its range), so the counter never shows more.
    TotalCoinChanged(TotalCoins());
}

void CoinManager::AddTotalCoins(std::int32_t amount, float delay, std::function<void()> callback) {
    ChangeTotalCoins(amount, delay, std::move(callback));
}

void CoinManager::RemoveTotalCoins(std::int32_t amount, float delay, std::function<void()> callback) {
    // Negated as unsigned because the lowest 32-bit value has no positive counterpart.
    ChangeTotalCoins(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(amount)), delay,
                     std::move(callback));
}

void CoinManager::ChangeTotalCoins(std::int32_t delta, float delay, std::function<void()> callback) {
    // A manager that cannot run routines (inactive) stores the change at once rather than drop it.
    if (delay <= 0.0f || !isActiveAndEnabled()) {
        SetTotalCoins(Sum(TotalCoins(), delta));
        if (callback)
            callback();
        return;
    }
    auto change = std::make_shared<PendingChange>();
    change->delta = delta;
    pending_.push_back(change);
    startRoutine(CRCountUp(change, delay, std::move(callback)));
}

engine::Routine CoinManager::CRCountUp(std::shared_ptr<PendingChange> change, float delay,
                                       std::function<void()> callback) {
    // The balance is read after the wait, so changes made meanwhile count: with 500 at the call
    // and 50 spent during the delay, start is 450.
    co_await engine::WaitForSeconds{delay};
    // Stored in one step, so the store never holds a value between the two balances.
    const std::int32_t start = TotalCoins();
    const std::int32_t delta = change->delta;
    // Bypasses SetTotalCoins, which would announce the final balance before the count-up begins.
    PlayerDataHandler::UpdateTotalCoin(Sum(start, delta));
    change->stored = true;
    std::erase(pending_, change);

    double t = 0.0;
    for (;;) {
        t += world().time().deltaTime;
        if (frame_timing::Reached(t, CountUpDuration))
            break;
        const float f = std::clamp(EaseOutQuad(static_cast<float>(t / CountUpDuration)), 0.0f, 1.0f);
        // With start 500 and delta 100, halfway through the time f is 0.75 and 575 is shown.
        TotalCoinChanged(RoundHalfEven(static_cast<double>(start) + static_cast<double>(f) * delta));
        co_await engine::NextFrame{};
    }
    // Read from the store again, as other changes may have landed during the count-up.
    TotalCoinChanged(TotalCoins());
    if (callback)
        callback();
}

void CoinManager::onDisable() {
    // Moved out first, so a listener that changes coins cannot disturb the loop.
    const auto waiting = std::move(pending_);
    pending_.clear();
    for (const auto& change : waiting) {
        if (change->stored)
            continue;
        change->stored = true;
        SetTotalCoins(Sum(TotalCoins(), change->delta));
    }
}

void CoinManager::NotifyTotalCoinsChanged() {
    TotalCoinChanged(TotalCoins());
}

void CoinManager::SetCollectedCoins(std::int32_t amount) {
    collectedCoins_ = amount;
    CollectedCoinChanged(amount);
}

bool CoinManager::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    if (auto it = props.find("initialCoins"); it != props.end()) {
        if (!it->is_number_integer()) {
            error = "\"initialCoins\" must be an integer";
            return false;
        }
        initialCoins = it->get<std::int32_t>();
    }
    return true;
}

}  // namespace Quillory
