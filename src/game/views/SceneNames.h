#pragma once
// The names of the game's scenes, written here once for every caller, and the scene the loading
// scene goes on to. Every scene change goes through the loading scene: the caller records the
// target, then loads "Loading" (LoadingManager reads the target; an empty or unknown one goes home).
#include <string>

namespace Quillory {

class SceneNames {
  public:
    static constexpr const char* Home = "Home";
    static constexpr const char* Level = "Level";
    static constexpr const char* Ingame = "Ingame";
    static constexpr const char* Loading = "Loading";

    static inline std::string loadingTarget;
};

}  // namespace Quillory
