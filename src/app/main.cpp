// The quillory executable: the composition root that picks the platform backends and runs the loop.
// `quillory --help` lists the flags (kUsage below); usage errors exit 2, a profile folder that cannot be
// used exits 1.
//
// --screenshot runs N frames (30 unless --frames says otherwise) at the fixed frame time, writes
// the last one to FILE as PNG and exits; --frames alone stops after N frames. --write-audio writes
// the game's synthesised sound clips and music as WAV files and exits (resources/Audio holds them).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/app/DesktopApp.h"
#include "engine/audio/sdl/SdlAudio.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/iap/DesktopInAppPurchases.h"
#include "engine/java/DesktopSheets.h"
#include "engine/java/Jvm.h"
#include "engine/notifications/FileNotifications.h"
#include "engine/storage/FileCredentialStore.h"
#include "engine/storage/Paths.h"
#include "engine/storage/PlayerNotices.h"
#include "engine/storage/SqlitePreferences.h"
#include "game/art/DemoBoard.h"
#include "game/art/SoundSynth.h"
#include "game/play/LevelPreview.h"
#include "game/progress/PlayerData.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ShippedLevels.h"
#include "game/scenes/GameSetup.h"
#include "online/support/DevelopmentSwitch.h"

namespace {

constexpr int kUsageError = 2;

constexpr const char* kUsage = R"(usage: quillory [options]

  --profile DIR      keep the player's progress, settings and log in DIR (default: the user data
                     folder); when DIR cannot be used, says so, plays without saving and exits 1
  --scene NAME       open the scene NAME instead of the home scene (names below)
  --level N          play level N (1 to {last}) with its HUD, as if chosen on the level map,
                     offline (the online start-up is left out)
  --preview N        show the board of level N alone, still
  --frames N         stop after N frames
  --screenshot FILE  run 30 frames (or --frames N), write the last one to FILE as PNG and exit;
                     missing folders on the way to FILE are created
  --window WxH       open the window W x H units large (for example 432x960), whatever the
                     display; without it the window is 540x960, shrunk to fit the display
  --stats            print the frame time percentiles at exit (F3 shows the frame times as a graph)
  --write-audio DIR  write the game's sound clips and music as WAV files into DIR and exit
  --dev              turn the development switch on: a store purchase without an online purchase
                     path grants its product at once, without payment
  --help             print this and exit

scenes: {scenes}
)";

struct Options {
    std::string profile;
    std::string scene;
    std::optional<int> level;
    std::optional<int> preview;
    std::string screenshot;
    std::optional<int> frames;
    std::optional<std::pair<int, int>> window;
    std::string writeAudio;
    bool stats = false;
    bool help = false;
    bool dev = false;
};

// A whole number in [lo, hi], or absent.
std::optional<int> parseNumber(std::string_view text, int lo, int hi) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

void printUsage(std::FILE* to, const std::vector<std::string>& scenes) {
    std::string names;
    for (const std::string& n : scenes)
        names += (names.empty() ? "" : ", ") + n;
    std::fputs(
        fmt::format(kUsage, fmt::arg("last", Quillory::ShippedLevels::Current()), fmt::arg("scenes", names))
            .c_str(),
        to);
}

// Reads the command line; absent after printing the error (and the usage) for a usage error.
std::optional<Options> parseOptions(int argc, char** argv, const std::vector<std::string>& scenes) {
    Options o;
    auto fail = [&scenes](const std::string& message) -> std::optional<Options> {
        std::fprintf(stderr, "quillory: %s\n", message.c_str());
        printUsage(stderr, scenes);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--dev") {
            o.dev = true;
            continue;
        }
        if (arg == "--stats") {
            o.stats = true;
            continue;
        }
        const bool takesValue = arg == "--profile" || arg == "--scene" || arg == "--level" ||
                                arg == "--preview" || arg == "--frames" || arg == "--screenshot" ||
                                arg == "--write-audio" || arg == "--window";
        if (!takesValue)
            return fail(fmt::format("unknown argument \"{}\"", arg));
        if (i + 1 >= argc)
            return fail(fmt::format("{} needs a value", arg));
        const std::string_view value = argv[++i];
        const int last = Quillory::ShippedLevels::Current();
        if (arg == "--profile") {
            o.profile = value;
        } else if (arg == "--scene") {
            o.scene = value;
        } else if (arg == "--screenshot") {
            o.screenshot = value;
        } else if (arg == "--window") {
            const std::size_t x = value.find('x');
            const auto w =
                x == std::string_view::npos ? std::nullopt : parseNumber(value.substr(0, x), 64, 8192);
            const auto h =
                x == std::string_view::npos ? std::nullopt : parseNumber(value.substr(x + 1), 64, 8192);
            if (!w || !h)
                return fail(fmt::format(
                    "--window needs WIDTHxHEIGHT, each a whole number from 64 to 8192, got \"{}\"", value));
            o.window = std::make_pair(*w, *h);
        } else if (arg == "--write-audio") {
            o.writeAudio = value;
        } else if (arg == "--frames") {
            o.frames = parseNumber(value, 0, 100000000);
            if (!o.frames)
                return fail(
                    fmt::format("--frames needs a whole number from 0 to 100000000, got \"{}\"", value));
        } else {
            auto& target = arg == "--level" ? o.level : o.preview;
            target = parseNumber(value, 1, last);
            if (!target)
                return fail(
                    fmt::format("{} needs a level number from 1 to {}, got \"{}\"", arg, last, value));
        }
    }
    if (!o.scene.empty() && std::find(scenes.begin(), scenes.end(), o.scene) == scenes.end()) {
        std::string names;
        for (const std::string& n : scenes)
            names += (names.empty() ? "" : ", ") + n;
        return fail(fmt::format("unknown scene \"{}\"; the scenes are: {}", o.scene, names));
    }
    if ((o.level || o.preview) && !o.scene.empty())
        return fail("--scene cannot be combined with --level or --preview");
    if (o.level && o.preview)
        return fail("--level and --preview cannot be combined");
    return o;
}

// Whether files can be made in the folder (creating it when needed).
bool folderUsable(const std::filesystem::path& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        error = ec ? ec.message() : "not a folder";
        return false;
    }
    const auto probe = dir / ".quillory-write-test";
    {
        std::ofstream out(probe, std::ios::trunc);
        out << "ok";
        out.flush();
        if (!out) {
            error = "files cannot be written there";
            return false;
        }
    }
    std::filesystem::remove(probe, ec);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The scenes are known before anything opens, so the command line can be checked against them.
    engine::World world;
    const std::string demo = Quillory::DemoBoard::sceneName;
    world.scenes().registerScene(demo, [](engine::World& w) { Quillory::DemoBoard::build(w); });
    Quillory::GameSetup::Register(world);
    const std::vector<std::string> scenes = {Quillory::GameSetup::HomeScene, Quillory::GameSetup::LevelScene,
                                             Quillory::GameSetup::IngameScene,
                                             Quillory::GameSetup::LoadingScene, demo};
    const std::optional<Options> parsed = parseOptions(argc, argv, scenes);
    if (!parsed)
        return kUsageError;
    const Options& options = *parsed;
    if (options.help) {
        printUsage(stdout, scenes);
        return 0;
    }
    online::DevelopmentSwitch::setEnabled(options.dev);

    if (!options.writeAudio.empty()) {
        const int failed = Quillory::SoundSynth::writeAll(options.writeAudio);
        if (failed)
            engine::log::error("Quillory: {} sound files could not be written. dir={}", failed,
                               options.writeAudio);
        return failed ? 1 : 0;
    }

    // A profile folder that cannot be used ends the run with exit status 1, after the window has told
    // the player too (a phone has no terminal); without a window it ends at once.
    std::string folderError;
    bool profileUnusable = false;
    if (!options.profile.empty()) {
        engine::setUserDataDirOverride(options.profile);
        if (!folderUsable(options.profile, folderError)) {
            std::fprintf(stderr, "quillory: the profile folder \"%s\" cannot be used: %s\n",
                         options.profile.c_str(), folderError.c_str());
            profileUnusable = true;
        }
    }
    auto& notices = world.services().get<engine::PlayerNotices>();
    const bool usable = !profileUnusable && folderUsable(engine::userDataDir(), folderError);
    if (usable)
        engine::log::openFile((engine::userDataDir() / "quillory.log").string());
    world.services().set<engine::CredentialStore>(engine::FileCredentialStore::createInUserDataDir());
    engine::log::info("Quillory: started. dataDir={}", engine::userDataDir().string());
    engine::Preferences* store = nullptr;
    // A folder that is there but takes no new file (a full disk) may still hold a store that reads:
    // its progress is played and saved as soon as there is room again.
    std::error_code folderEc;
    const bool folderThere =
        !profileUnusable && std::filesystem::is_directory(engine::userDataDir(), folderEc);
    if (usable || folderThere) {
        auto opened = engine::SqlitePreferences::openOrRecover(engine::SqlitePreferences::defaultFile());
        if (opened.setAside)
            notices.post(engine::PlayerNotices::DamagedProgress);
        if (opened.store) {
            store = &world.services().set<engine::Preferences>(std::move(opened.store));
            notices.watchSaving(*store, !usable);
            if (!usable)
                engine::log::error(
                    "Quillory: the data folder takes no new file; progress is kept and saved once there "
                    "is room. dataDir={} error={}",
                    engine::userDataDir().string(), folderError);
        }
    }
    if (!store) {
        engine::log::error(
            "Quillory: progress will not be saved; the data folder cannot be used. dataDir={} "
            "error={}",
            engine::userDataDir().string(), usable ? "the store cannot be opened" : folderError);
        notices.post(engine::PlayerNotices::NotSaving);
    } else {
        // A paused or closing app may be killed next: whatever is still in memory goes to disk now.
        world.applicationPause.add([store](bool paused) {
            if (paused)
                store->flush();
        });
        world.applicationQuit.add([store] { store->flush(); });
    }
    auto notifications = std::make_unique<engine::FileNotifications>(
        engine::userDataDir() / "notifications.json", engine::unixTimeSeconds());
    for (const engine::ScheduledNotification& n : notifications->shownAtStart())
        engine::log::info("Quillory: notification. title={} text={}", n.title, n.text);
    world.services().set<engine::LocalNotifications>(std::move(notifications));
    world.services().set<engine::InAppPurchases>(std::make_unique<engine::DesktopInAppPurchases>());

    // The platform's Java libraries are stood in for by the project's jar, in a JVM that starts when
    // the online layer first calls into Java. With a usable data folder, the sign-in stand-in keeps
    // the account chosen last there, as a device would, so a later start signs in silently.
    engine::java::DesktopJvmOptions jvm;
    if (usable)
        jvm.systemProperties.emplace_back("quillory.dataDir", engine::userDataDir().string());
    engine::java::Jvm::enableDesktop(std::move(jvm));
    engine::java::attachWorld(world);
    // The online start-up calls into Java during the first frames: the JVM starts on another core
    // while the window opens instead of after it.
    engine::java::Jvm::startInBackground();

    engine::DesktopApp app(world);
    std::string error;
    engine::DesktopOptions window;
    window.fitDisplay = !options.window;
    if (options.window) {
        window.width = options.window->first;
        window.height = options.window->second;
    }
    if (!app.open(window, error)) {
        engine::log::error("Quillory: the window could not be opened. error={}", error);
        return 1;
    }
    const int exitStatus = profileUnusable ? 1 : 0;

    // Opening the sound card can take a while (long when it fails), so the first frame goes up
    // before it and the new device takes over what the game asked of the silent one meanwhile.
    auto openAudio = [&world] {
        std::string audioError;
        if (auto audio = engine::SdlAudio::open(world.resources().root(), audioError)) {
            audio->continueFrom(world.services().get<engine::AudioDevice>());
            world.services().set<engine::AudioDevice>(std::move(audio));
        } else {
            engine::log::warning("Quillory: no audio device; playing silently. error={}", audioError);
        }
    };

    std::string scene = options.scene;
    if (options.preview) {
        const int level = *options.preview;
        scene = "LevelPreview";
        world.scenes().registerScene(scene, [level](engine::World& w) {
            if (!Quillory::LevelPreview::build(w, level).camera)
                Quillory::DemoBoard::build(w);
        });
    }
    if (options.level)
        Quillory::GameSetup::InstallAtLevel(world, *options.level);
    else
        world.scenes().loadNow(scene.empty() ? std::string(Quillory::GameSetup::HomeScene) : scene);

    if (!options.screenshot.empty()) {
        const int frames = std::max(1, options.frames.value_or(30));
        const int first = app.run(std::min(frames - 1, 1), true);
        openAudio();
        app.run(frames - 1 - first, true);
        app.requestScreenshot(options.screenshot);
        app.run(1, true);
        if (app.lastScreenshot().empty())
            return 1;
    } else {
        const int frames = options.frames.value_or(-1);
        const int first = app.run(frames < 0 ? 1 : std::min(frames, 1), false);
        openAudio();
        if (frames < 0 || frames > first)
            app.run(frames < 0 ? -1 : frames - first, false);
    }
    if (options.stats)
        engine::log::info("Quillory: frame times. {}", app.frameTimes().summary());
    engine::log::info("Quillory: stopped.");
    return exitStatus;
}
