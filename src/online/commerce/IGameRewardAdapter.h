#pragma once
// How the online layer hands a reward bag to the game: the game applies it to the player's record
// and tells the player. True when something was granted.
namespace online {

class RewardGrantData;

class IGameRewardAdapter {
  public:
    virtual ~IGameRewardAdapter() = default;
    virtual bool ApplyReward(const RewardGrantData& rewardData) = 0;
};

}  // namespace online
