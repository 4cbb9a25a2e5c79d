#pragma once
// The game's entry point: registers the component types and the four scenes ("Home", "Level",
// "Ingame", "Loading") with the world's scene manager, and opens the home scene.
//
//   Home     the service registry and the view manager (both kept for the whole process), and the
//            home manager, which starts the game and shows the home view
//   Level    the level map: camera, light, the strip root and the map manager, the labels' canvas
//   Ingame   the play scene (PlayScene): the board of the target level and its play controller
//   Loading  the loading manager, which fills the bar and loads the recorded target
#include "game/views/SceneNames.h"

namespace engine {
class World;
}

namespace Quillory {

class GameSetup {
  public:
    static constexpr const char* HomeScene = SceneNames::Home;
    static constexpr const char* LevelScene = SceneNames::Level;
    static constexpr const char* IngameScene = SceneNames::Ingame;
    static constexpr const char* LoadingScene = SceneNames::Loading;

    // Registers everything, then loads "Home" at once.
    static void Install(engine::World& world);
    // A look at one level (the `--level N` of the command line): registers everything and opens
    // level N playable with its HUD, as if chosen on the map. The online start-up is left out (it
    // completes at once, offline), so no sign-in, server or start-up screen stands in the way.
    static void InstallAtLevel(engine::World& world, int level);
    // Registers the components and scenes only.
    static void Register(engine::World& world);

    static void BuildHome(engine::World& world);
    static void BuildLevel(engine::World& world);
    static void BuildIngame(engine::World& world);
    static void BuildLoading(engine::World& world);
};

}  // namespace Quillory
