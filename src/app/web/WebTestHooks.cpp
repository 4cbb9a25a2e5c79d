#include "WebTestHooks.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "engine/audio/AudioDevice.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectFrame.h"
#include "engine/ui/UiRect.h"
#include "game/board/BlockController.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerData.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ShippedLevels.h"
#include "game/scenes/MapManager.h"
#include "game/views/SceneNames.h"
#include "game/views/ViewManager.h"
#include "online/support/Crypto.h"

namespace Quillory::web {

namespace {

engine::World* world_ = nullptr;
engine::WebApp* app_ = nullptr;
std::string answer_;

// A point of the drawing buffer (origin bottom left) in the canvas's CSS pixels (origin top left).
nlohmann::json CssPoint(const glm::vec3& screen) {
    const engine::Screen& s = world_->services().get<engine::Screen>();
    const float ratio = s.pixelRatio > 0.0f ? s.pixelRatio : 1.0f;
    return {{"x", screen.x / ratio}, {"y", (static_cast<float>(s.height) - screen.y) / ratio}};
}

// The first object, depth first, whose path ends with `suffix` ("BottomPanel/ShopButton").
const engine::Object* FindBySuffix(const engine::Object& o, const std::string& path,
                                   std::string_view suffix) {
    if (path.size() >= suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        (path.size() == suffix.size() || path[path.size() - suffix.size() - 1] == '/'))
        return &o;
    for (const engine::Object* child : o.children())
        if (child)
            if (const engine::Object* found = FindBySuffix(*child, path + "/" + child->name(), suffix))
                return found;
    return nullptr;
}

const char* Answer(const nlohmann::json& value) {
    answer_ = value.dump();
    return answer_.c_str();
}

}  // namespace

void InstallTestHooks(engine::World& world, engine::WebApp& app) {
    world_ = &world;
    app_ = &app;
}

extern "C" {

// {"scene", "view", "state", "level", "pieces", "mapZ", "frames", "paused"}: what is shown now.
EMSCRIPTEN_KEEPALIVE const char* quillory_test_state() {
    nlohmann::json out;
    out["scene"] = world_->scenes().activeScene();
    out["loading"] = world_->scenes().loadPending();
    const ViewManager* views = ViewManager::Instance();
    out["view"] = views ? static_cast<int>(views->ActiveViewType()) : -1;
    const IngameManager* play = IngameManager::Instance();
    out["state"] = play ? static_cast<int>(play->IngameState()) : -1;
    out["level"] = PlayerDataHandler::GetCurrentLevel();
    const GridManager* grid = GridManager::Instance();
    out["pieces"] = grid ? static_cast<int>(grid->activePieces.size()) : -1;
    const MapManager* map = MapManager::Instance();
    out["mapZ"] = map ? map->StripZ() : 0.0f;
    out["frames"] = app_->framesDrawn();
    out["paused"] = app_->paused();
    out["musicPlaying"] = world_->services().get<engine::AudioDevice>().musicPlaying();
    return Answer(out);
}

// Where the centre of board cell (x, y), lifted to the play plane, is drawn; null off the board.
EMSCRIPTEN_KEEPALIVE const char* quillory_test_cell_point(int x, int y) {
    GridManager* grid = GridManager::Instance();
    engine::Camera* camera = engine::Camera::main(*world_);
    if (!grid || !camera)
        return Answer(nullptr);
    glm::vec3 p = grid->GridToWorldPosition(CellCoord{x, y});
    p.y = 1.0f;
    return Answer(CssPoint(camera->worldToScreenPoint(p)));
}

// A point on the drawn block on cell (x, y) that a tap there picks (the block's top first), and
// the stride of one cell on the screen; null when no block is drawn there or none picks.
EMSCRIPTEN_KEEPALIVE const char* quillory_test_block_point(int x, int y) {
    GridManager* grid = GridManager::Instance();
    engine::Camera* camera = engine::Camera::main(*world_);
    if (!grid || !camera)
        return Answer(nullptr);
    const CellData* cell = grid->GetCellAt(CellCoord{x, y});
    PieceController* piece = cell ? cell->occupyingPiece.get() : nullptr;
    if (!piece)
        return Answer(nullptr);
    for (BlockController* block : piece->BlockViews()) {
        if (!block || block->GridPos() != CellCoord{x, y})
            continue;
        const glm::vec3 centre = block->object().position();
        for (float up : {0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f})
            for (float back : {0.0f, 0.2f, 0.35f}) {
                const glm::vec3 s = camera->worldToScreenPoint(centre + glm::vec3(0.0f, up, back));
                if (grid->GetTappedBlock({s.x, s.y}) == block)
                    return Answer(CssPoint(s));
            }
    }
    return Answer(nullptr);
}

// {"active", "x0", "y0", "x1", "y1"}: whether the UI element whose path ends with `suffix` shows
// and its rectangle in CSS pixels from the top left; null when there is none.
EMSCRIPTEN_KEEPALIVE const char* quillory_test_ui(const char* suffix) {
    for (const engine::Object* root : world_->roots()) {
        if (!root)
            continue;
        const engine::Object* o = FindBySuffix(*root, root->name(), suffix);
        if (!o)
            continue;
        const glm::vec4 b = engine::ui::UiRect::frameOf(*o).screenBounds();
        const nlohmann::json low = CssPoint({b.x, b.y, 0.0f}), high = CssPoint({b.z, b.w, 0.0f});
        return Answer({{"active", o->activeInHierarchy()},
                       {"x0", low["x"]},
                       {"y0", high["y"]},
                       {"x1", high["x"]},
                       {"y1", low["y"]}});
    }
    return Answer(nullptr);
}

// The step times of the latest frames, oldest first (ms).
EMSCRIPTEN_KEEPALIVE const char* quillory_test_recent_frames() {
    return Answer(app_->frameTimes().recent());
}

// {"firstFrameMs", "frames", "median", "p95"}: the app's frame times (the world's step, in ms).
EMSCRIPTEN_KEEPALIVE const char* quillory_test_frames() {
    const engine::FrameTimes& times = app_->frameTimes();
    return Answer({{"firstFrameMs", app_->firstFrameMs()},
                   {"frames", app_->framesDrawn()},
                   {"median", times.percentile(50.0)},
                   {"p95", times.percentile(95.0)}});
}

// The browser build's SHA-256 of `text` in hexadecimal (its own code: the browser has no OpenSSL).
EMSCRIPTEN_KEEPALIVE const char* quillory_test_sha256(const char* text) {
    return Answer(online::crypto::Hex(online::crypto::Sha256(text)));
}

// Starts level n as if chosen on the map (the benchmark's level 100 and its screenshot); true when
// the play scene is on its way.
EMSCRIPTEN_KEEPALIVE const char* quillory_test_play_level(int n) {
    if (n < 1 || n > ShippedLevels::Count(world_->resources()))
        return Answer(false);
    PlayerDataHandler::UpdateTargetLevel(n);
    return Answer(world_->scenes().loadScene(SceneNames::Ingame));
}

}  // extern "C"

}  // namespace Quillory::web
