// The hammer, key, cooler and magnet of GridManager.
#include <algorithm>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/board/BlockController.h"
#include "game/board/CoolerController.h"
#include "game/board/CupController.h"
#include "game/board/DoorController.h"
#include "game/board/GridManager.h"
#include "game/board/HammerController.h"
#include "game/board/IBoardHost.h"
#include "game/board/KeyController.h"
#include "game/board/MagnetController.h"
#include "game/board/PieceController.h"
#include "game/board/PoolManager.h"
#include "game/progress/SoundManager.h"

namespace Quillory {

namespace {

constexpr float MagnetReach = 2.0f;

// Locked and Frozen blocks hold their cups back. Decay does not, so the magnet empties a decaying
// block as it does a plain one.
bool Pullable(const BlockController& block) {
    return block.BlockState() != BlockState::Locked && block.BlockState() != BlockState::Frozen;
}

// Here any state counts, Decay included. A piece with a Decay block can thus lose its cups to the
// magnet and still stay on the board.
bool HasStateBlock(const PieceController& piece) {
    return std::any_of(piece.BlockViews().begin(), piece.BlockViews().end(),
                       [](const BlockController* b) { return b && b->BlockState() != BlockState::None; });
}

}  // namespace

void GridManager::HandleHammer(glm::vec2 screenPos, std::function<void(bool)> callback) {
    BlockController* block = GetTappedBlock(screenPos);
    PoolManager* pools = PoolManager::Instance();
    // The state is tested before the pool is asked, so a tap on anything but a Frozen block takes
    // no hammer.
    HammerController* hammer =
        block && block->BlockState() == BlockState::Frozen && pools ? pools->GetHammerController() : nullptr;
    if (!hammer) {
        if (callback)
            callback(false);
        return;
    }
    hammer->object().setPosition(block->object().position());
    hammer->object().setActive(true);
    const BlockRef tapped(block);
    startRoutine(hammer->CRHammerAnim([this, tapped, callback = std::move(callback)] {
        if (SoundManager* sound = SoundManager::Instance())
            sound->PlaySound(sound->HammerSmash());
        BlockController* b = tapped.Get();
        // The ice has to go before the door test below, because the exit routine launches only the
        // cups of blocks that are not frozen.
        if (b)
            b->DisableFrozenState();
        // If the block has gone since the tap, b is null, no piece is found and the use is
        // reported at once. Otherwise the report waits for the door test: it comes when the exit
        // routine ends, or immediately when no door matches. The inner lambda copies callback
        // because that routine can outlast this one.
        if (PieceController* piece = GetPieceOfBlock(b)) {
            CheckDoorInteraction(piece, [callback] {
                if (callback)
                    callback(true);
            });
        } else if (callback) {
            callback(true);
        }
    }));
}

// Follows the hammer's pattern without the door test: opening the block does not start an exit
// here. The state is checked at the tap only, and the use is reported as true even if the block
// has gone by the end of the animation.
void GridManager::HandleKey(glm::vec2 screenPos, std::function<void(bool)> callback) {
    BlockController* block = GetTappedBlock(screenPos);
    PoolManager* pools = PoolManager::Instance();
    KeyController* key =
        block && block->BlockState() == BlockState::Locked && pools ? pools->GetKeyController() : nullptr;
    if (!key) {
        if (callback)
            callback(false);
        return;
    }
    key->object().setPosition(block->object().position());
    key->object().setActive(true);
    const BlockRef tapped(block);
    startRoutine(key->CRKeyAnim([tapped, callback = std::move(callback)] {
        if (BlockController* b = tapped.Get())
            b->DisableLockedState();
        if (callback)
            callback(true);
    }));
}

void GridManager::HandleCooler(glm::vec2 screenPos, std::function<void(bool)> callback) {
    BlockController* block = GetTappedBlock(screenPos);
    PoolManager* pools = PoolManager::Instance();
    CoolerController* cooler =
        block && block->BlockState() == BlockState::Decay && pools ? pools->GetCoolerController() : nullptr;
    if (!cooler) {
        if (callback)
            callback(false);
        return;
    }
    cooler->object().setPosition(block->object().position());
    cooler->object().setActive(true);
    const BlockRef tapped(block);
    // Up to 1.65 s of decay may pass between the tap's state test and this call, so the block can
    // have changed or gone by now. The tool counts as used either way.
    startRoutine(cooler->CRCoolerAnim([tapped, callback = std::move(callback)] {
        if (BlockController* b = tapped.Get())
            b->DisableDecayState();
        if (callback)
            callback(true);
    }));
}

void GridManager::HandleMagnet(glm::vec2 screenPos, std::function<void(bool)> callback) {
    // Holds callback by reference, so it may be called only before callback is moved into the
    // animation's lambda further down.
    auto refuse = [&callback] {
        if (callback)
            callback(false);
    };
    engine::Camera* camera = engine::Camera::main(world());
    if (!camera)
        return refuse();
    const engine::Ray ray = camera->screenPointToRay(screenPos);
    // The tap is projected onto the horizontal plane at the cells' height. A ray that does not
    // meet the plane is refused like a tap far from every door.
    const auto t = engine::Plane{{0.0f, 1.0f, 0.0f}, gridOffset}.intersect(ray);
    if (!t)
        return refuse();
    const glm::vec3 hit = ray.at(*t);

    DoorController* door = nullptr;
    // Starting at the reach makes one comparison do both jobs: finding the nearest door and
    // ignoring those too far away. With doors at 1.4 and 0.9 the second wins; one at exactly 2.0
    // is not taken. The distance is three-dimensional, so a door's height above the plane counts
    // too.
    float best = MagnetReach;
    for (DoorController* candidate : activeDoors) {
        if (!candidate)
            continue;
        const float d = glm::distance(hit, candidate->object().position());
        if (d < best) {  // strictly nearer: on a tie the earlier door stays
            best = d;
            door = candidate;
        }
    }
    PoolManager* pools = PoolManager::Instance();
    MagnetController* magnet = door && pools ? pools->GetMagnetController() : nullptr;
    if (!magnet)
        return refuse();
    magnet->object().setPosition(door->object().position());
    magnet->object().setRotation(door->object().rotation());
    magnet->object().setActive(true);

    const engine::Ref<DoorController> target = door;
    const engine::Ref<MagnetController> tool = magnet;
    startRoutine(magnet->CRMagnetAnim([this, target, tool, callback = std::move(callback)] {
        // The pieces are gathered when the animation calls back, not at the tap, so those that
        // left in between are not included. A door that has gone leaves the list empty and ends in
        // the same refusal as a colour without pieces.
        std::vector<engine::Ref<PieceController>> pieces;
        if (DoorController* d = target.get())
            for (PieceController* piece : activePieces)
                if (piece && piece->BlockData().color == d->DoorColor())
                    pieces.emplace_back(piece);
        if (pieces.empty()) {
            // Putting the magnet away is otherwise the job of CRMagnetCupsExit, which is not
            // started on this path.
            if (MagnetController* m = tool.get())
                m->OnDeactive();
            if (callback)
                callback(false);
            return;
        }
        if (SoundManager* sound = SoundManager::Instance())
            sound->PlaySound(sound->MagnetPull());
        startRoutine(CRMagnetCupsExit(std::move(pieces), target, tool, callback));
    }));
}

// Works in three passes: launch the cups, wait for them to land, then remove the pieces that have
// no state block left. The parameters are taken by value because the routine is suspended between
// frames and the caller's variables are gone by then. Pieces, door and magnet are tested again
// after waits for the same reason.
engine::Routine GridManager::CRMagnetCupsExit(std::vector<engine::Ref<PieceController>> pieces,
                                              engine::Ref<DoorController> door,
                                              engine::Ref<MagnetController> magnet,
                                              std::function<void(bool)> callback) {
    // One entry per launched cup, shared with the cups, whose notices may outlive this routine.
    // A cup that is put away before its hop ends (its block burned out under it) never reports, so
    // it counts as arrived once it is inactive.
    struct Flight {
        engine::Ref<CupController> cup;
        bool hopped = false;
    };
    auto flights = std::make_shared<std::vector<Flight>>();
    for (const engine::Ref<PieceController>& ref : pieces) {
        PieceController* piece = ref.get();
        if (!piece || !door)
            continue;
        const glm::vec3 doorPos = door->object().position();
        std::vector<engine::Ref<CupController>> cups;
        for (BlockController* block : piece->BlockViews())
            if (block && Pullable(*block))
                for (const auto& cup : block->Cups())
                    // Only cups still on their block: one that left earlier may be another piece's now.
                    if (cup && cup->object().activeSelf() && cup->object().isChildOf(&block->object()))
                        cups.push_back(cup);
        // Sorted once, when the piece's turn comes. Cups equally far from the door keep their
        // block order.
        std::stable_sort(cups.begin(), cups.end(), [&doorPos](const auto& a, const auto& b) {
            return glm::distance(a->object().position(), doorPos) <
                   glm::distance(b->object().position(), doorPos);
        });
        for (const auto& cup : cups) {
            CupController* c = cup.get();
            if (c && door && c->object().activeSelf()) {
                // The notice captures an index, not a reference, because later launches grow the
                // vector and may move its entries. The entry is added before OnInit so that it
                // exists whenever the notice comes.
                const std::size_t index = flights->size();
                flights->push_back({cup, false});
                c->OnInit(door->PathPoints(), [flights, index] { (*flights)[index].hopped = true; });
            }
            // The pause follows each cup, the last of a piece included, so the stagger runs on
            // across pieces: with three cups in the first, the second starts about 0.3 s in. A cup
            // skipped above still costs its pause.
            co_await engine::WaitForSeconds{0.1};
        }
    }
    // With no cups launched, as when every block is Locked or Frozen, the list is empty and the
    // condition holds at once.
    auto landed = engine::WaitUntil::owning([flights] {
        return std::all_of(flights->begin(), flights->end(), [](const Flight& f) {
            return f.hopped || !f.cup || !f.cup->object().activeSelf();
        });
    });
    co_await landed;

    for (const engine::Ref<PieceController>& ref : pieces) {
        PieceController* piece = ref.get();
        if (!piece || HasStateBlock(*piece))
            continue;
        // A piece may have left the board by another way during the waits. Looking it up again
        // keeps it from being removed and sent off twice.
        auto it = std::find(activePieces.begin(), activePieces.end(), piece);
        if (it == activePieces.end())
            continue;
        FreeCells(piece);
        activePieces.erase(it);
        piece->isDisable = true;
        piece->startRoutine(piece->CROnDeactive());
    }
    if (MagnetController* m = magnet.get(); m && m->object().activeSelf())
        m->OnDeactive();
    co_await engine::NextFrame{};

    if (callback)
        callback(true);
    // Tested after the callback, so control is taken last, whatever the callback did with it. The
    // host is fetched anew after the second's wait because it may have withdrawn meanwhile.
    if (activePieces.empty()) {
        if (IBoardHost* play = Host())
            play->StopControl(true);
        co_await engine::WaitForSeconds{1.0};
        if (IBoardHost* play = Host())
            play->AllPiecesFinished();
    }
}

}  // namespace Quillory
