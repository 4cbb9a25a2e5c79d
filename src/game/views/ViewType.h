#pragma once
#include <cstdint>

namespace Quillory {

// The game's screens. 2 and 3 are not used; any value outside the list names no view.
enum class ViewType : std::int32_t {
    IAP_VIEW = 0,
    HOME_VIEW = 1,
    LOADING_VIEW = 4,
    INGAME_VIEW = 5,
    REVIVE_VIEW = 6,
    ENDGAME_VIEW = 7,
    LEVEL_VIEW = 8,
};

// True for the seven values above.
constexpr bool IsKnownViewType(ViewType type) {
    switch (type) {
        case ViewType::IAP_VIEW:
        case ViewType::HOME_VIEW:
        case ViewType::LOADING_VIEW:
        case ViewType::INGAME_VIEW:
        case ViewType::REVIVE_VIEW:
        case ViewType::ENDGAME_VIEW:
        case ViewType::LEVEL_VIEW:
            return true;
    }
    return false;
}

}  // namespace Quillory
