#pragma once
// The store's and the rewards' icons, drawn by code once and shared (RGBA, rows from the top, 128 x
// 128 with a transparent surround): coins in five pile sizes and the five tools in the colours of
// their 3D models; the close buttons' cross and the locked tools' padlock.
//
// Names: "Icons/Coins" (one coin, the same as "Icons/Coins1"), "Icons/Coins1" .. "Icons/Coins5" (from
// a couple of coins to a heap), "Icons/Saw", "Icons/Hammer", "Icons/Key", "Icons/Cooler",
// "Icons/Magnet", "Icons/Cross", "Icons/Padlock", "Icons/Hand" (the tutorial's pointing hand).
#include <memory>
#include <string_view>

#include "engine/render/Overlay.h"

namespace Quillory {

class StoreIcons {
  public:
    static constexpr int Size = 128;
    // The icon of that name, or absent for a name that is not one of the list.
    static std::shared_ptr<const engine::Image> Get(std::string_view name);
    static bool IsIconName(std::string_view name);
};

}  // namespace Quillory
