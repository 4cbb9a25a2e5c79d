#pragma once
// The game's side of cloud save: turns the player's progress into a document and back. The online
// layer knows nothing else of the game.
#include <optional>
#include <string>
#include <string_view>

#include "online/cloudsave/GameCloudSaveData.h"

namespace online {

class ICloudSaveAdapter {
  public:
    virtual ~ICloudSaveAdapter() = default;

    // The player's progress as it is now.
    virtual GameCloudSaveData BuildSnapshot() = 0;
    // The two copies combined; one of them alone when the other is none.
    virtual std::optional<GameCloudSaveData> Merge(const std::optional<GameCloudSaveData>& localData,
                                                   const std::optional<GameCloudSaveData>& remoteData) = 0;
    // Writes the document into the player's progress (nothing for none) without reporting that
    // change back as one to upload.
    virtual void ApplySnapshot(const std::optional<GameCloudSaveData>& snapshot) = 0;
    // The document's text (of a default document for none).
    virtual std::string Serialize(const std::optional<GameCloudSaveData>& snapshot) = 0;
    // None for an empty text, and, logged, for a text that cannot be read.
    virtual std::optional<GameCloudSaveData> Deserialize(std::string_view json) = 0;
};

}  // namespace online
