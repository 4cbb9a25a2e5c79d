#pragma once
// A stored file that cannot be read is moved aside, never deleted: it may hold the only copy of the
// player's progress, and someone may yet recover it by hand.
#include <ctime>
#include <filesystem>
#include <optional>

namespace engine {

// Renames `file` to "<file>.damaged-YYYYMMDD-HHMMSS" (UTC at `when`; "-2", "-3", ... appended when
// that name is taken) and returns the new path, or absent (with the reason logged) when it cannot.
std::optional<std::filesystem::path> setAsideDamaged(const std::filesystem::path& file,
                                                     std::time_t when = std::time(nullptr));

}  // namespace engine
