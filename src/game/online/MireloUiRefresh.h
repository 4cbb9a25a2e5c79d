#pragma once
namespace Quillory {

// After rewards were written straight into the player record: make the record durable and let the
// coin and tool displays show it (the coin manager's listeners, the store's balance, the in-game
// tool buttons).
class MireloUiRefresh {
  public:
    MireloUiRefresh() = delete;
    static void RefreshAfterReward();
};

}  // namespace Quillory
