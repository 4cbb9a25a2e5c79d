#pragma once
// Messages for the player that the platform learned before the game could show anything (a damaged
// store set aside, a data folder that cannot be used). The app posts them at start-up; the game takes
// them once and shows them, so each is told exactly once.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class PlayerNotices {
  public:
    static constexpr const char* DamagedProgress =
        "Saved progress could not be read. A new game has started; the old file was kept.";
    static constexpr const char* NotSaving =
        "Progress will not be saved: the game's data folder cannot be used.";

    void post(std::string message) { pending_.push_back(std::move(message)); }
    // Every message not yet taken, oldest first; afterwards there are none.
    std::vector<std::string> take() { return std::exchange(pending_, {}); }
    bool empty() const { return pending_.empty(); }

    static std::unique_ptr<PlayerNotices> createDefault() { return std::make_unique<PlayerNotices>(); }

  private:
    std::vector<std::string> pending_;
};

}  // namespace engine
