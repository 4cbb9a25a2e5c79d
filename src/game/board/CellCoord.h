#pragma once
// A board cell: x counts columns from the left (world +x), y rows from the bottom (world +z).
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Quillory {

struct CellCoord {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr CellCoord() = default;
    constexpr CellCoord(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}

    friend constexpr bool operator==(const CellCoord&, const CellCoord&) = default;
    constexpr CellCoord operator+(const CellCoord& o) const { return {x + o.x, y + o.y}; }
};

}  // namespace Quillory

template <>
struct std::hash<Quillory::CellCoord> {
    std::size_t operator()(const Quillory::CellCoord& c) const noexcept {
        return std::hash<std::uint64_t>{}(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) << 32) |
            static_cast<std::uint32_t>(c.y));
    }
};
