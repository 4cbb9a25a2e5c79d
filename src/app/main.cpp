// The quillory executable: the composition root that picks the platform backends and runs the loop.
//
//   quillory [--profile DIR] [--scene NAME] [--level N] [--screenshot FILE] [--frames N]
//   quillory --write-audio DIR
//
// --screenshot runs N frames (30 unless --frames says otherwise) at the fixed frame time, writes
// the last one to FILE as PNG and exits; --frames alone stops after N frames. --write-audio writes
// the game's synthesised sound clips and music as WAV files and exits (resources/Audio holds them).
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/DesktopApp.h"
#include "engine/audio/sdl/SdlAudio.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/java/DesktopSheets.h"
#include "engine/java/Jvm.h"
#include "engine/notifications/FileNotifications.h"
#include "engine/storage/FileCredentialStore.h"
#include "engine/storage/Paths.h"
#include "engine/storage/SqlitePreferences.h"
#include "engine/ui/sdl/SdlScrollWheel.h"
#include "engine/ui/sdl/SdlTextInput.h"
#include "game/art/DemoBoard.h"
#include "game/art/LevelPreview.h"
#include "game/art/SoundSynth.h"
#include "game/scenes/GameSetup.h"

namespace {

struct Options {
    std::string scene;
    std::optional<int> level;
    std::string screenshot;
    std::optional<int> frames;
    std::string writeAudio;
};

std::optional<int> parseCount(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--profile" && hasValue) {
            engine::setUserDataDirOverride(argv[++i]);
        } else if (arg == "--scene" && hasValue) {
            options.scene = argv[++i];
        } else if (arg == "--write-audio" && hasValue) {
            options.writeAudio = argv[++i];
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
        } else if ((arg == "--level" || arg == "--frames") && hasValue) {
            const auto n = parseCount(argv[++i]);
            if (!n) {
                engine::log::error("Quillory: {} needs a whole number, got \"{}\".", arg, argv[i]);
                return 2;
            }
            (arg == "--level" ? options.level : options.frames) = n;
        } else {
            engine::log::error("Quillory: unknown argument \"{}\".", arg);
            return 2;
        }
    }

    if (!options.writeAudio.empty()) {
        const int failed = Quillory::SoundSynth::writeAll(options.writeAudio);
        if (failed)
            engine::log::error("Quillory: {} sound files could not be written. dir={}", failed,
                               options.writeAudio);
        return failed ? 1 : 0;
    }

    engine::log::openFile((engine::userDataDir() / "quillory.log").string());
    engine::World world;
    if (auto prefs = engine::SqlitePreferences::open(engine::SqlitePreferences::defaultFile()))
        world.services().set<engine::Preferences>(std::move(prefs));
    world.services().set<engine::CredentialStore>(engine::FileCredentialStore::createInUserDataDir());
    engine::log::info("Quillory: started. dataDir={}", engine::userDataDir().string());
    auto notifications = std::make_unique<engine::FileNotifications>(
        engine::userDataDir() / "notifications.json", engine::unixTimeSeconds());
    for (const engine::ScheduledNotification& n : notifications->shownAtStart())
        engine::log::info("Quillory: notification. title={} text={}", n.title, n.text);
    world.services().set<engine::LocalNotifications>(std::move(notifications));

    // The platform's Java libraries are stood in for by the project's jar, in a JVM that starts when
    // the online layer first calls into Java.
    engine::java::Jvm::enableDesktop();
    engine::java::attachWorld(world);

    engine::DesktopApp app(world);
    std::string error;
    if (!app.open({}, error)) {
        engine::log::error("Quillory: the window could not be opened. error={}", error);
        return 1;
    }

    const std::string demo = Quillory::DemoBoard::sceneName;
    std::string audioError;
    if (auto audio = engine::SdlAudio::open(world.resources().root(), audioError))
        world.services().set<engine::AudioDevice>(std::move(audio));
    else
        engine::log::warning("Quillory: no audio device; playing silently. error={}", audioError);
    auto text = std::make_unique<engine::ui::SdlTextInput>();
    engine::ui::SdlTextInput* textInput = text.get();
    world.services().set<engine::ui::TextInput>(std::move(text));
    app.addEventHandler([textInput](const SDL_Event& e) { return textInput->handleEvent(e); });
    auto& wheel =
        world.services().set<engine::ui::SdlScrollWheel>(std::make_unique<engine::ui::SdlScrollWheel>(world));
    app.addEventHandler([&wheel](const SDL_Event& e) { return wheel.handleEvent(e); });

    world.scenes().registerScene(demo, [](engine::World& w) { Quillory::DemoBoard::build(w); });
    Quillory::GameSetup::Register(world);
    // --level shows that level's board; otherwise the game opens on its home scene.
    std::string scene = options.scene;
    if (scene.empty() && options.level) {
        const int level = *options.level;
        scene = "LevelPreview";
        world.scenes().registerScene(scene, [level, demo](engine::World& w) {
            if (!Quillory::LevelPreview::build(w, level).camera)
                Quillory::DemoBoard::build(w);
        });
    }
    if (scene.empty())
        scene = Quillory::GameSetup::HomeScene;
    if (!world.scenes().hasScene(scene)) {
        engine::log::warning("Quillory: unknown scene \"{}\"; showing the demo board.", scene);
        scene = demo;
    }
    world.scenes().loadNow(scene);

    if (!options.screenshot.empty()) {
        const int frames = std::max(1, options.frames.value_or(30));
        app.run(frames - 1, true);
        app.requestScreenshot(options.screenshot);
        app.run(1, true);
        if (app.lastScreenshot().empty())
            return 1;
    } else {
        app.run(options.frames ? *options.frames : -1, false);
    }
    engine::log::info("Quillory: stopped.");
    return 0;
}
