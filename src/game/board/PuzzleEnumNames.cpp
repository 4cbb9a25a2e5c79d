/*
 * Translates the puzzle enums to their names and back for stored records. One constexpr table per
 * enum serves both directions: ToString searches it by value, the parsers by name or number, so a
 * value missing from its table can be neither written nor read.
 */
#include "game/board/PuzzleEnumNames.h"

#include <array>
#include <utility>

namespace Quillory {

namespace {

// The size is spelled out in each table, so a new enumerator needs both a new row and a larger N.
template <class E, std::size_t N>
using NameTable = std::array<std::pair<E, std::string_view>, N>;

constexpr NameTable<PuzzleColor, 10> kColors{{
    {PuzzleColor::None, "None"},
    {PuzzleColor::Red, "Red"},
    {PuzzleColor::Blue, "Blue"},
    {PuzzleColor::Green, "Green"},
    {PuzzleColor::Yellow, "Yellow"},
    {PuzzleColor::Orange, "Orange"},
    {PuzzleColor::Purple, "Purple"},
    {PuzzleColor::Pink, "Pink"},
    {PuzzleColor::Cyan, "Cyan"},
    {PuzzleColor::Gray, "Gray"},
}};
constexpr NameTable<BlockState, 4> kStates{{
    {BlockState::None, "None"},
    {BlockState::Locked, "Locked"},
    {BlockState::Frozen, "Frozen"},
    {BlockState::Decay, "Decay"},
}};
constexpr NameTable<DoorSide, 4> kSides{{
    {DoorSide::Top, "Top"},
    {DoorSide::Bottom, "Bottom"},
    {DoorSide::Left, "Left"},
    {DoorSide::Right, "Right"},
}};
constexpr NameTable<PowerUpType, 5> kPowerUps{{
    {PowerUpType::Saw, "Saw"},
    {PowerUpType::Hammer, "Hammer"},
    {PowerUpType::Key, "Key"},
    {PowerUpType::Cooler, "Cooler"},
    {PowerUpType::Magnet, "Magnet"},
}};

// The view points at a string literal and stays valid for the whole run; a value without a row
// gives an empty view.
template <class E, std::size_t N>
std::string_view NameOf(const NameTable<E, N>& table, E value) {
    for (const auto& [v, name] : table)
        if (v == value)
            return name;
    return {};
}

// Stored records hold the name; the number is accepted too, for records written by number.
template <class E, std::size_t N>
std::optional<E> Parse(const NameTable<E, N>& table, const nlohmann::ordered_json& value) {
    // The match is exact: "Blue" gives Blue, while "blue" gives nothing.
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        for (const auto& [v, name] : table)
            if (name == s)
                return v;
    } else if (value.is_number_integer()) {
        // Compared in 64 bits, so 4294967297 matches no colour instead of wrapping to 1, Blue.
        const auto n = value.get<std::int64_t>();
        for (const auto& [v, name] : table)
            if (static_cast<std::int64_t>(v) == n)
                return v;
    }
    // Reached by unknown names and numbers and by other JSON types; 1.0 is a float, not an
    // integer, and ends here too.
    return std::nullopt;
}

}  // namespace

std::string_view ToString(PuzzleColor value) {
    return NameOf(kColors, value);
}
std::string_view ToString(BlockState value) {
    return NameOf(kStates, value);
}
std::string_view ToString(DoorSide value) {
    return NameOf(kSides, value);
}
std::string_view ToString(PowerUpType value) {
    return NameOf(kPowerUps, value);
}

// The parsers differ only in their return type, which C++ cannot overload on, hence separate names
// where ToString needs one.
std::optional<PuzzleColor> ParsePuzzleColor(const nlohmann::ordered_json& value) {
    return Parse(kColors, value);
}
std::optional<BlockState> ParseBlockState(const nlohmann::ordered_json& value) {
    return Parse(kStates, value);
}
std::optional<DoorSide> ParseDoorSide(const nlohmann::ordered_json& value) {
    return Parse(kSides, value);
}
std::optional<PowerUpType> ParsePowerUpType(const nlohmann::ordered_json& value) {
    return Parse(kPowerUps, value);
}

}  // namespace Quillory
