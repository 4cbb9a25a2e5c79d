#pragma once
// The single owner of the coin balance inside the game. The balance itself lives in the player data
// store; this manager changes it, animates each change as a short count-up and tells the views about
// every shown value through TotalCoinChanged.
//
// Lives for the whole process in the service registry (first instance kept). A count-up in progress
// belongs to this manager and keeps running across view switches. When the manager is disabled with
// changes still waiting for their delay, those changes are stored at once (their callbacks do not
// run), so no earned or spent coin is lost.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Singleton.h"

namespace Quillory {

class CoinManager : public engine::Singleton<CoinManager, engine::SingletonPolicy::KeepFirst> {
  public:
    static constexpr double CountUpDuration = 0.25;  // seconds

    // The balance after every change (each count-up frame too) and on request.
    engine::Event<std::int32_t> TotalCoinChanged;
    engine::Event<std::int32_t> CollectedCoinChanged;

    // Balance of a fresh install (read by the first-run record).
    std::int32_t initialCoins = 500;
    std::int32_t InitialCoins() const { return initialCoins; }

    std::int32_t TotalCoins() const;
    std::int32_t CollectedCoins() const { return collectedCoins_; }

    // With delay 0 the change is stored and announced before the call returns; otherwise it is
    // stored after `delay` seconds and counted up over 0.25 s. No test of sufficient funds is made.
    void AddTotalCoins(std::int32_t amount, float delay = 0.0f, std::function<void()> callback = {});
    void RemoveTotalCoins(std::int32_t amount, float delay = 0.0f, std::function<void()> callback = {});
    // Announces the stored balance without changing it (after rewards were written to the store).
    void NotifyTotalCoinsChanged();
    void SetCollectedCoins(std::int32_t amount);

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void onDisable() override;

  private:
    struct PendingChange {
        std::int32_t delta = 0;
        bool stored = false;
    };

    void SetTotalCoins(std::int32_t value);
    void ChangeTotalCoins(std::int32_t delta, float delay, std::function<void()> callback);
    engine::Routine CRCountUp(std::shared_ptr<PendingChange> change, float delay,
                              std::function<void()> callback);

    std::int32_t collectedCoins_ = 0;
    std::vector<std::shared_ptr<PendingChange>> pending_;
};

}  // namespace Quillory
