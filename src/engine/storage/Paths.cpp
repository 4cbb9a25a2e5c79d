/*
 * Works out the data folder afresh on each call, trying the override, XDG_DATA_HOME, HOME and the
 * working directory in that order; it only builds a path and creates nothing.
 */
#include "engine/storage/Paths.h"

#include <cstdlib>

namespace engine {
namespace {
std::filesystem::path& overrideDir() {
    static std::filesystem::path dir;
    return dir;
}
}  // namespace

void setUserDataDirOverride(const std::filesystem::path& dir) {
    overrideDir() = dir;
}

std::filesystem::path userDataDir() {
    if (!overrideDir().empty())
        return overrideDir();
    // A relative XDG_DATA_HOME counts as unset, so "data" falls through to HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME");
        xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "quillory";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "quillory";
    return std::filesystem::current_path() / ".quillory";
}

}  // namespace engine
