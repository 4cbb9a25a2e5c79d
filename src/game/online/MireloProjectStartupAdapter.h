#pragma once
// The start-up adapter of this game: makes sure a player record exists, sets the frame-rate target,
// refreshes the coin and tool displays and shows the home view, or, when the game was asked to open
// one level (EntryLevel), opens that level playable instead.
#include <optional>

#include "online/application/bootstrap/IProjectStartupAdapter.h"

namespace Quillory {

class MireloProjectStartupAdapter final : public online::IProjectStartupAdapter {
  public:
    void InitializeProjectRuntime() override;
    void OnOnlineBootstrapCompleted() override;
    void EnterProject() override;

    // The level the next entry opens instead of the home view (once), or none.
    static inline std::optional<int> EntryLevel;

    // Stores the first-run record when none is stored; true when it did so.
    static bool EnsureProjectData();
};

}  // namespace Quillory
