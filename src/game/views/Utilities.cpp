/*
 * Forwards the pointer test to the input manager and formats a number of seconds as clock text.
 */
#include "game/views/Utilities.h"

#include <fmt/format.h>

#include <cmath>

#include "game/input/InputManager.h"

namespace Quillory {

bool Utilities::IsPointerOverUIObject() {
    return InputManager::IsPointerOverUI();
}

std::string Utilities::FloatToTime(float totalSeconds) {
    // For 3725 seconds this gives 1 hour, 125 / 60 = 2 minutes and 5 seconds, "01:02:05"; 125.9
    // has no full hour and gives "02:05".
    const int hours = static_cast<int>(std::floor(totalSeconds / 3600.0f));
    const int minutes = static_cast<int>(std::floor(std::fmod(totalSeconds, 3600.0f) / 60.0f));
    const int seconds = static_cast<int>(std::floor(std::fmod(totalSeconds, 60.0f)));
    if (hours >= 1)
        return fmt::format("{:02}:{:02}:{:02}", hours, minutes, seconds);
    return fmt::format("{:02}:{:02}", minutes, seconds);
}

}  // namespace Quillory
