#pragma once
#include <filesystem>

namespace engine {

// The user's data folder for this app, by the XDG rules: $XDG_DATA_HOME/quillory, else
// ~/.local/share/quillory. An override (a profile folder, tests) replaces it for the whole process.
std::filesystem::path userDataDir();
void setUserDataDirOverride(const std::filesystem::path& dir);

}  // namespace engine
