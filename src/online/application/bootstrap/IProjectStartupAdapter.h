#pragma once
// The game's side of the start-up hand-over: what runs before the online start-up
// (InitializeProjectRuntime), after it (OnOnlineBootstrapCompleted) and to enter the game
// (EnterProject).
namespace online {

class IProjectStartupAdapter {
  public:
    virtual ~IProjectStartupAdapter() = default;
    virtual void InitializeProjectRuntime() = 0;
    virtual void OnOnlineBootstrapCompleted() = 0;
    virtual void EnterProject() = 0;
};

}  // namespace online
