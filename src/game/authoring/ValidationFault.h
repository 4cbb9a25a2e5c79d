#pragma once
// One fault the validator found in a level record: the level, the field and what is wrong.
#include <cstdint>
#include <string>

namespace Quillory {

struct ValidationFault {
    std::int32_t levelNumber = 0;
    std::string field;  // the member at fault, as written in the record ("doors[2].position")
    std::string message;

    // "Level 12: doors[2].position: (4, 2) is not on the border of the board"
    std::string ToString() const {
        return "Level " + std::to_string(levelNumber) + ": " + field + ": " + message;
    }
};

}  // namespace Quillory
