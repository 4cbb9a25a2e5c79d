#pragma once
// The start-up adapter of this game: makes sure a player record exists, sets the frame-rate target,
// refreshes the coin and tool displays and shows the home view.
#include "online/application/bootstrap/IProjectStartupAdapter.h"

namespace Quillory {

class MireloProjectStartupAdapter final : public online::IProjectStartupAdapter {
  public:
    static constexpr int TargetFrameRate = 60;

    void InitializeProjectRuntime() override;
    void OnOnlineBootstrapCompleted() override;
    void EnterProject() override;

    // Stores the first-run record when none is stored; true when it did so.
    static bool EnsureProjectData();
};

}  // namespace Quillory
