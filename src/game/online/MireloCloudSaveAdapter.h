#pragma once
// The game's side of cloud save: the player record as a cloud document and back.
//
// The stored copy comes from the network and is trusted no further than the record itself: when it
// is read, levels are kept to 0..the last shipped level + 1, coins to 0..PlayerData::MaxCoins,
// tool counts to 0..PlayerData::MaxToolCount, stars to 0..3 for levels of the map (others dropped),
// and product ids to those of the store's product list. Merging keeps the larger of every number
// (the tutorial flag too: once seen on either copy, it stays seen), the better star of every level
// and every product of either copy; applying writes the result into
// the record with the online layer's cloud-save notifications suspended, so that write is not
// reported back as a change to upload.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/progress/PlayerData.h"
#include "online/cloudsave/ICloudSaveAdapter.h"

namespace Quillory {

class MireloCloudSaveAdapter : public online::ICloudSaveAdapter {
  public:
    online::GameCloudSaveData BuildSnapshot() override;
    std::optional<online::GameCloudSaveData> Merge(
        const std::optional<online::GameCloudSaveData>& localData,
        const std::optional<online::GameCloudSaveData>& remoteData) override;
    void ApplySnapshot(const std::optional<online::GameCloudSaveData>& snapshot) override;
    std::string Serialize(const std::optional<online::GameCloudSaveData>& snapshot) override;
    std::optional<online::GameCloudSaveData> Deserialize(std::string_view json) override;

    // Every non-empty id of the local list, then of the remote one, each once, in first-seen order.
    static std::vector<std::string> MergeProducts(const std::vector<std::string>& localProducts,
                                                  const std::vector<std::string>& remoteProducts);
    // The better star per level over both lists, levels of 0 or less dropped, by level.
    static std::vector<online::MireloCloudStarData> MergeStars(
        const std::vector<online::MireloCloudStarData>& localStars,
        const std::vector<online::MireloCloudStarData>& remoteStars);
    static void AddStars(std::map<std::int32_t, std::int32_t>& map,
                         const std::vector<online::MireloCloudStarData>& stars);
    // The stored record, made with the first-run defaults when none is stored yet.
    static PlayerData ReadPlayerData();
    // A copy from the server brought into the record's ranges (levels up to `lastShippedLevel` + 1)
    // and the store's products.
    static online::GameCloudSaveData Sanitize(online::GameCloudSaveData remote,
                                              const std::set<std::string>& knownProducts,
                                              std::int32_t lastShippedLevel);
    // The product ids of the store's product list resource.
    static std::set<std::string> KnownProductIds();
};

}  // namespace Quillory
