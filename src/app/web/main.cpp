// The quillory page: the browser build's composition root. It picks the web backends, starts the
// game offline (sign-in and the store exist in the installed app only) and hands the frame loop to
// the browser. The page (web/quillory.html) loads it with the packed resources.
#include <memory>
#include <string>

#include "engine/app/web/WebApp.h"
#include "engine/audio/web/WebAudio.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/storage/MemoryCredentialStore.h"
#include "engine/storage/PlayerNotices.h"
#include "engine/storage/web/WebPreferences.h"
#include "engine/system/Platform.h"
#include "game/scenes/GameSetup.h"
#include "online/application/bootstrap/OnlineImports.h"

#include "WebTestHooks.h"

namespace {

// Where the page's packed resources are mounted in the virtual file system.
constexpr const char* kResourceRoot = "/resources";

}  // namespace

int main() {
    // The world and the app live as long as the page: main returns while the browser goes on
    // calling the frame loop.
    static engine::World world;
    engine::Platform::setRunning(engine::RuntimePlatform::Web);
    world.resources().setRoot(kResourceRoot);
    Quillory::GameSetup::Register(world);

    // The online start-up without any online settings completes at once, offline: nothing is sent.
    world.services().get<online::OnlineImports>().config = online::GoogleSdkLocalConfig{};
    world.services().set<engine::CredentialStore>(std::make_unique<engine::MemoryCredentialStore>());

    engine::WebPreferences::Opened opened = engine::WebPreferences::open();
    if (opened.setAside)
        world.services().get<engine::PlayerNotices>().post(engine::PlayerNotices::DamagedProgress);
    engine::Preferences* store = &world.services().set<engine::Preferences>(std::move(opened.store));
    // A hidden page may be closed or killed next: whatever is still in memory is stored now.
    world.applicationPause.add([store](bool paused) {
        if (paused)
            store->flush();
    });
    world.applicationQuit.add([store] { store->flush(); });
    engine::log::info("Quillory: started in the browser. platform={}", engine::Platform::name());

    static engine::WebApp app(world);
    std::string error;
    if (!app.open({}, error)) {
        engine::log::error("Quillory: the page's canvas could not be drawn on. error={}", error);
        return 1;
    }
    std::string audioError;
    if (auto audio = engine::WebAudio::open(world.resources().root(), audioError)) {
        audio->continueFrom(world.services().get<engine::AudioDevice>());
        world.services().set<engine::AudioDevice>(std::move(audio));
    } else {
        engine::log::warning("Quillory: no audio; playing silently. error={}", audioError);
    }
    Quillory::web::InstallTestHooks(world, app);
    world.scenes().loadNow(Quillory::GameSetup::HomeScene);
    app.run();
}
