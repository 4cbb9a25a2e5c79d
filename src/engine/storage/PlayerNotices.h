#pragma once
// Messages for the player that the platform learned before the game could show anything (a damaged
// store set aside, a data folder that cannot be used). The app posts them at start-up; the game takes
// them once and shows them, so each is told exactly once.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/Preferences.h"

namespace engine {

class PlayerNotices {
  public:
    static constexpr const char* DamagedProgress =
        "Saved progress could not be read. A new game has started; the old file was kept.";
    static constexpr const char* NotSaving =
        "Progress will not be saved: the game's data folder cannot be used.";
    static constexpr const char* CannotSaveNow =
        "Progress cannot be saved right now; the device may be full. It is kept and saved as soon as "
        "there is room.";

    // A message already waiting is not posted twice.
    void post(std::string message) {
        for (const std::string& waiting : pending_)
            if (waiting == message)
                return;
        pending_.push_back(std::move(message));
    }
    // Every message not yet taken, oldest first; afterwards there are none.
    std::vector<std::string> take() { return std::exchange(pending_, {}); }
    bool empty() const { return pending_.empty(); }

    // Flushes of `store` that fail post CannotSaveNow: once, and once more only after a flush has
    // succeeded in between. The store keeps what it could not write for its next flush.
    // `failingNow`: saving is already known not to work (posted at once, as by a failed flush).
    void watchSaving(Preferences& store, bool failingNow = false) {
        if (failingNow)
            post(CannotSaveNow);
        store.setFlushObserver([this, failing = failingNow](bool written) mutable {
            if (!written && !failing)
                post(CannotSaveNow);
            failing = !written;
        });
    }

    static std::unique_ptr<PlayerNotices> createDefault() { return std::make_unique<PlayerNotices>(); }

  private:
    std::vector<std::string> pending_;
};

}  // namespace engine
