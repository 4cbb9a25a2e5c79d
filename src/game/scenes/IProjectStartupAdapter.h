#pragma once
// The game's side of the start-up hand-over: what the start-up runs before its own work
// (InitializeProjectRuntime), after it (OnOnlineBootstrapCompleted) and to enter the game
// (EnterProject).
namespace Quillory {

class IProjectStartupAdapter {
  public:
    virtual ~IProjectStartupAdapter() = default;
    virtual void InitializeProjectRuntime() = 0;
    virtual void OnOnlineBootstrapCompleted() = 0;
    virtual void EnterProject() = 0;
};

}  // namespace Quillory
