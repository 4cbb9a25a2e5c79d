#pragma once
// Names of the puzzle enumerations as level records store them, and the way back. The parsers take
// the name ("Red") or the stored number (0); anything else is absent.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/board/BlockState.h"
#include "game/board/DoorSide.h"
#include "game/board/PowerUpType.h"
#include "game/board/PuzzleColor.h"

namespace Quillory {

std::string_view ToString(PuzzleColor value);
std::string_view ToString(BlockState value);
std::string_view ToString(DoorSide value);
std::string_view ToString(PowerUpType value);

std::optional<PuzzleColor> ParsePuzzleColor(const nlohmann::ordered_json& value);
std::optional<BlockState> ParseBlockState(const nlohmann::ordered_json& value);
std::optional<DoorSide> ParseDoorSide(const nlohmann::ordered_json& value);
std::optional<PowerUpType> ParsePowerUpType(const nlohmann::ordered_json& value);

}  // namespace Quillory
