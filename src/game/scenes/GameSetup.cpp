/*
 * Sets up a world in two steps: component types and scene builders are registered first, and only
 * then is the home scene loaded, because a scene is loaded by the name it was registered under. A
 * builder creates its scene's objects from nothing each time that scene is loaded. Both entry
 * points go through the home scene, since it creates the services and the view manager that later
 * scenes, such as the level map, look up.
 */
#include "game/scenes/GameSetup.h"

#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/BackgroundGradient.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Properties.h"
#include "game/board/BoardComponents.h"
#include "game/online/MireloOnlineBootstrapper.h"
#include "game/play/PlayComponents.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ProgressComponents.h"
#include "game/scenes/HomeManager.h"
#include "game/scenes/LoadingManager.h"
#include "game/scenes/MapManager.h"
#include "game/scenes/MapPieceTemplates.h"
#include "game/scenes/PlayScene.h"
#include "game/services/ServicesManager.h"
#include "game/views/LevelItemController.h"
#include "game/views/ViewComponents.h"
#include "game/views/ViewManager.h"

namespace Quillory {

namespace {

// A colour string that cannot be parsed gives opaque white, so a bad value shows on screen and
// does not stop the scene from being built.
glm::vec4 Hex(const char* hex) {
    return engine::ui::props::parseHexColor(hex).value_or(glm::vec4(1.0f));
}

engine::Camera* AddCamera(engine::World& world, glm::vec3 position, glm::vec3 euler) {
    engine::Object* o = world.createObject("Main Camera");
    o->setPosition(position);
    o->setEulerAngles(euler);
    auto* camera = o->addComponent<engine::Camera>();
    camera->backgroundColor = Hex("#5AA9F0");
    return camera;
}

void AddBackdrop(engine::World& world, const char* top, const char* bottom) {
    auto* gradient = world.createObject("Background")->addComponent<engine::BackgroundGradient>();
    gradient->material->setColor("_TopColor", Hex(top));
    gradient->material->setColor("_BottomColor", Hex(bottom));
}

}  // namespace

void GameSetup::Register(engine::World& world) {
    RegisterProgressComponents();
    RegisterBoardComponents();
    RegisterPlayComponents();
    RegisterViewComponents();
    MireloOnlineBootstrapper::Install(world);
    auto& scenes = world.scenes();
    scenes.registerScene(HomeScene, BuildHome);
    scenes.registerScene(LevelScene, BuildLevel);
    scenes.registerScene(IngameScene, BuildIngame);
    scenes.registerScene(LoadingScene, BuildLoading);
}

void GameSetup::Install(engine::World& world) {
    Register(world);
    world.scenes().loadNow(HomeScene);
}

void GameSetup::InstallAtLevel(engine::World& world, int level) {
    // The home scene sets up the views and services; its start-up then enters the level.
    Register(world);
    // Has to come before the load: HomeManager hands over to the bootstrapper in awake and asks
    // EntersLevel in start, so a level set later could be missed.
    MireloOnlineBootstrapper::EnterLevelOffline(world, level);
    world.scenes().loadNow(HomeScene);
}

// The services come first because the sound manager lives in their registry and HomeManager's
// start looks it up.
void GameSetup::BuildHome(engine::World& world) {
    AddCamera(world, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
    ServicesManager::Create(world);
    world.createObject("ViewManager")->addComponent<ViewManager>();
    world.createObject("HomeManager")->addComponent<HomeManager>();
}

void GameSetup::BuildLevel(engine::World& world) {
    // The middle of this view meets the ground almost exactly at z = 0 (-7.2 + 11.5 / tan 58
    // degrees is about -0.01), which is where MapManager brings the dot in focus. Moving or
    // tilting the camera shifts that point.
    AddCamera(world, {0.6f, 11.5f, -7.2f}, {58.0f, 0.0f, 0.0f});
    AddBackdrop(world, "#BDE8FF", "#7CC7F2");
    engine::Object* sun = world.createObject("Directional Light");
    sun->setEulerAngles({55.0f, -30.0f, 0.0f});
    sun->addComponent<engine::DirectionalLight>();
    engine::ui::Canvas::createOverlay(world, LevelItemController::LabelCanvasName, 5, {540.0f, 960.0f}, 0.5f);
    engine::Object* strip = world.createObject("MapTrans");
    auto* map = world.createObject("MapManager")->addComponent<MapManager>();
    // MapManager's start builds nothing without a strip and templates, so both are set here,
    // before it runs.
    map->mapTrans = strip;
    // Each template captures v by value because it is called after this loop has ended.
    for (int v = 0; v < MapPieceTemplates::PieceVariants; ++v)
        map->mapTemplates.emplace_back(
            [v](engine::Object& parent) { return MapPieceTemplates::MapPiece(parent, v); });
}

void GameSetup::BuildIngame(engine::World& world) {
    PlayScene::build(world);
}

void GameSetup::BuildLoading(engine::World& world) {
    AddCamera(world, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
    world.createObject("LoadingManager")->addComponent<LoadingManager>();
}

}  // namespace Quillory
