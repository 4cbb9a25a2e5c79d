/*
 * Runs one block of a piece: it assembles the block's template, dresses a block with cups and a
 * state view, and takes both away again. BuildTemplate hangs a hidden lock, ice and decay view
 * under the block and stores the cup anchors. OnInit puts pooled cups on those anchors and ends in
 * ApplyBlockState, which shows the view that matches blockState. From there the Disable methods
 * break a state and set blockState back to None, while BlockDecayed burns the cups. OnDespawn lets
 * go of the cups that still hang on the block.
 */
#include "game/board/BlockController.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/WorldText.h"
#include "game/art/BoardModels.h"
#include "game/art/StateSprites.h"
#include "game/board/BoardPaint.h"
#include "game/board/ColorMarks.h"
#include "game/board/CupController.h"
#include "game/board/DecayStateController.h"
#include "game/board/FrozenStateController.h"
#include "game/board/GridManager.h"
#include "game/board/IBoardHost.h"
#include "game/board/LockedStateController.h"
#include "game/board/PoolManager.h"
#include "game/progress/EffectManager.h"
#include "game/progress/SoundManager.h"

namespace Quillory {

// Two things must be in place before this call: blockState, which is read but not set here, and
// the object's world position, because a decaying block looks up its time by where it stands. The
// gPos argument is only stored and does not move the block.
void BlockController::OnInit(PuzzleColor color, CellCoord gPos) {
    ++builds;
    // This only forgets the old references. Cups still hanging on the block are released by
    // OnDespawn, so that has to run before the block is initialised again.
    listCup.clear();
    gridPos = gPos;
    // Without this reset a reused block that burned once would ignore its next countdown, in both
    // BlockDecayed and ReInitDecay.
    burnedOut = false;
    BoardPaint::Apply(meshRenderer.get(), color);
    PoolManager* pools = PoolManager::Instance();
    for (const glm::vec3& anchor : listCupPos) {
        CupController* cup = pools ? pools->GetCupController() : nullptr;
        // An anchor without a cup is skipped, so listCup can be shorter than listCupPos and the
        // two must not be indexed together.
        if (!cup)
            continue;
        engine::Object& o = cup->object();
        // The parent is set first because the anchor is a position local to this block. Position
        // and rotation are then both overwritten, so nothing of the cup's previous pose remains.
        o.setParent(&object(), false);
        o.setLocalPosition(anchor);
        o.setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        o.setActive(true);
        cup->SetColor(color);
        listCup.emplace_back(cup);
    }
    ColorMarks::Apply(object(), color, ColorMarks::Place::Block);
    ApplyBlockState();
}

// Swaps the mesh for the joined variant, but only when the current one is a known board model; a
// block with any other mesh keeps it.
void BlockController::JoinNeighbours(int localJoins) {
    engine::MeshRenderer* renderer = meshRenderer.get();
    if (!renderer)
        return;
    bool boardModel = false;
    for (BoardModels::Shape s : {BoardModels::Shape::Cross, BoardModels::Shape::Corner,
                                 BoardModels::Shape::Cap, BoardModels::Shape::Single})
        boardModel = boardModel || renderer->mesh == BoardModels::block(s);
    // Joined meshes count as board models too, so a block can be joined again when its neighbours
    // change. For example, a block showing joinedBlock(3) is recognised at j = 3 and then gets the
    // mesh for the new localJoins.
    for (int j = 0; j < 16 && !boardModel; ++j)
        boardModel = renderer->mesh == BoardModels::joinedBlock(j);
    if (boardModel)
        renderer->mesh = BoardModels::joinedBlock(localJoins);
}

void BlockController::Shake(float delay) {
    startRoutine(CRShake(delay));
}

// The rest position is read after the delay, so a move made while waiting is kept. During the
// shake the position is rewritten each frame, and a move made then is lost when the block returns
// to q.
engine::Routine BlockController::CRShake(float delay) {
    co_await engine::WaitForSeconds{delay};
    const glm::vec3 q = object().localPosition();
    float budget = 1.0f;
    // The budget drains by 0.1 per second from 1.0, so the shake lasts about 10 seconds.
    while (budget > 0.0f) {
        const glm::vec3 r = world().random().insideUnitSphere();
        // Each offset starts from q and not from the last frame, so the block cannot drift. It
        // stays within 0.1 on x and z, and its height does not change.
        object().setLocalPosition(q + glm::vec3(r.x * 0.1f, 0.0f, r.z * 0.1f));
        budget -= 0.1f * static_cast<float>(world().time().deltaTime);
        co_await engine::NextFrame{};
    }
    object().setLocalPosition(q);
}

void BlockController::OnDespawn() {
    for (const engine::Ref<CupController>& ref : listCup) {
        CupController* cup = ref.get();
        // A cup that has left may already stand on another block, and switching it off here would
        // take it from that block.
        if (!cup || cup->object().parent() != &object())
            continue;
        cup->object().setParent(nullptr, true);
        cup->object().setActive(false);
    }
    object().setActive(false);
}

LockedStateController* BlockController::LockedState() const {
    return lockedStateView.get();
}
FrozenStateController* BlockController::FrozenState() const {
    return frozenStateView.get();
}
DecayStateController* BlockController::DecayState() const {
    return decayStateView.get();
}

namespace {

// Where the level record puts the decay time of the block standing at worldPos; 5 s when no block
// of the record covers that cell.
float DecayTimeAt(const glm::vec3& worldPos) {
    constexpr float fallback = 5.0f;
    const IBoardHost* play = GridManager::CurrentHost();
    const GridManager* grid = GridManager::Instance();
    const LevelData* level = play ? play->LevelData() : nullptr;
    if (!level && grid)
        level = grid->currentLevel;
    // The grid is needed even when the host supplies the level, since it turns the world position
    // into a cell.
    if (!level || !grid)
        return fallback;
    const CellCoord cell = grid->WorldToGridPosition(worldPos);
    const BlockData* data = level->GetBlockAtPosition(cell);
    return data ? data->GetCellDecayTime(cell) : fallback;
}

void PlayAt(void (EffectManager::*play)(const glm::vec3&), const glm::vec3& pos) {
    if (EffectManager* effects = EffectManager::Instance())
        (effects->*play)(pos);
}

// Takes the getter and not the clip, so no clip is asked for when there is no sound manager.
void Sound(const engine::AudioClip& (SoundManager::*clip)() const) {
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->PlaySound((sounds->*clip)());
}

}  // namespace

// All three views are hidden before one is chosen, so a reused block cannot keep showing its
// previous state. With None they all stay hidden.
void BlockController::ApplyBlockState() {
    LockedStateController* locked = lockedStateView.get();
    FrozenStateController* frozen = frozenStateView.get();
    DecayStateController* decay = decayStateView.get();
    if (locked)
        locked->object().setActive(false);
    if (frozen)
        frozen->object().setActive(false);
    if (decay)
        decay->object().setActive(false);
    switch (blockState) {
        case ::Quillory::BlockState::Decay:
            if (decay) {
                const float time = DecayTimeAt(object().position());
                decay->object().setActive(true);
                decay->OnInit(this, time);
            }
            break;
        case ::Quillory::BlockState::Frozen:
            if (frozen) {
                frozen->object().setActive(true);
                frozen->OnInit();
            }
            break;
        case ::Quillory::BlockState::Locked:
            if (locked) {
                locked->object().setActive(true);
                locked->OnInit();
            }
            break;
        case ::Quillory::BlockState::None:
            break;
    }
}

void BlockController::BlockDecayed() {
    // A block burns once; a countdown started again afterwards (its piece's door test while it
    // waits with frozen cups) finds nothing left to burn.
    if (burnedOut)
        return;
    // Set before the cups are touched, so a second call returns early and the cup count is lowered
    // once per burn.
    burnedOut = true;
    for (const engine::Ref<CupController>& ref : listCup) {
        CupController* cup = ref.get();
        // Only cups still standing on this block: one that flew out is free in the pool again and
        // may stand on another piece by now.
        if (!cup || !cup->object().activeSelf() || !cup->object().isChildOf(&object()))
            continue;
        PlayAt(&EffectManager::PlayCupBurnedEffect, cup->object().position());
        cup->object().setParent(nullptr, true);
        cup->object().setActive(false);
    }
    listCup.clear();
    // The count drops by a fixed 4, whatever number of cups the loop removed, and stops at zero:
    // 10 becomes 6, 3 becomes 0.
    if (IBoardHost* play = GridManager::CurrentHost())
        play->CurrentCupCount(std::max(play->CurrentCupCount() - 4, 0));
}

// Stops the countdown only; blockState stays Decay, so ReInitDecay can start it again.
void BlockController::StopDecayTime() {
    if (DecayStateController* decay = decayStateView.get())
        decay->StopDecayTime();
}

// Restarts the countdown from the given time instead of the level's. A cooled block is refused
// because DisableDecayState has set its state to None.
void BlockController::ReInitDecay(float remainingTime) {
    DecayStateController* decay = decayStateView.get();
    if (blockState != ::Quillory::BlockState::Decay || !decay || burnedOut)
        return;
    // The old countdown is broken before the new one starts, so the break cannot end the new one.
    decay->BreakState();
    decay->object().setActive(true);
    decay->OnInit(this, remainingTime);
}

float BlockController::DecayTimeLeft() const {
    const DecayStateController* decay = decayStateView.get();
    return decay ? decay->RemainingTime() : 0.0f;
}

// A block without a decay view also counts as stopped, so true does not mean that a countdown ever
// ran.
bool BlockController::DecayStopped() const {
    const DecayStateController* decay = decayStateView.get();
    return !decay || !decay->CountdownRunning();
}

// The guard tests whether the view is active, not blockState, so a block that shows no ice makes
// no sound or effect. Unlike the other two Disable methods, this one leaves the view's object to
// BreakState.
void BlockController::DisableFrozenState() {
    FrozenStateController* frozen = frozenStateView.get();
    if (!frozen || !frozen->object().activeSelf())
        return;
    Sound(&SoundManager::FrozenBreak);
    PlayAt(&EffectManager::PlayFrozenBreakEffect, object().position());
    frozen->BreakState();
    blockState = ::Quillory::BlockState::None;
}

void BlockController::DisableDecayState() {
    DecayStateController* decay = decayStateView.get();
    if (!decay || !decay->object().activeSelf())
        return;
    Sound(&SoundManager::BlockCoolOff);
    PlayAt(&EffectManager::PlayDecayCoolOffEffect, object().position());
    decay->object().setActive(false);
    decay->BreakState();
    blockState = ::Quillory::BlockState::None;
}

void BlockController::DisableLockedState() {
    LockedStateController* locked = lockedStateView.get();
    if (!locked || !locked->object().activeSelf())
        return;
    Sound(&SoundManager::BlockUnlocked);
    PlayAt(&EffectManager::PlayLockedBreakExplodeEffect, object().position());
    locked->object().setActive(false);
    locked->BreakState();
    blockState = ::Quillory::BlockState::None;
}

namespace {

// Returns the renderer so that the caller can adjust it further, as the ice pane does with its
// tilt and tint.
engine::SpriteRenderer* AddSprite(engine::World& world, engine::Object* parent, const char* name,
                                  std::shared_ptr<const engine::Image> image, glm::vec3 localPos,
                                  glm::vec2 size, bool billboard, int order) {
    engine::Object* o = world.createObject(name, parent);
    o->setLocalPosition(localPos);
    auto* r = o->addComponent<engine::SpriteRenderer>();
    r->sprite = std::move(image);
    r->size = size;
    r->billboard = billboard;
    r->sortingOrder = order;
    return r;
}

// Each view is built as a child of the block, switched off, and stored in the field that
// ApplyBlockState reads. The sorting orders run ice and flames 1, lock 2, badge 3, digits 4.
void AddStateViews(engine::World& world, BlockController* block) {
    engine::Object* o = &block->object();

    engine::Object* lockObj = world.createObject("LockedState", o);
    auto* locked = lockObj->addComponent<LockedStateController>();
    locked->lockedSprite = AddSprite(world, lockObj, "LockSprite", StateSprites::lock(), {0.0f, 0.62f, 0.0f},
                                     {0.62f, 0.62f}, true, 2);
    lockObj->setActive(false);
    block->lockedStateView = locked;

    engine::Object* iceObj = world.createObject("FrozenState", o);
    auto* frozen = iceObj->addComponent<FrozenStateController>();
    // A pane of ice lying over the cups, seen through.
    engine::SpriteRenderer* pane = AddSprite(world, iceObj, "IceSprite", StateSprites::ice(),
                                             {0.0f, 0.46f, 0.0f}, {1.0f, 1.0f}, false, 1);
    // The quarter turn about x lays the upright sprite flat over the block, which is why it is not
    // a billboard.
    pane->object().setEulerAngles({90.0f, 0.0f, 0.0f});
    pane->color = {1.0f, 1.0f, 1.0f, 0.82f};
    frozen->frozenSprite = pane;
    iceObj->setActive(false);
    block->frozenStateView = frozen;

    engine::Object* decayObj = world.createObject("DecayState", o);
    auto* decay = decayObj->addComponent<DecayStateController>();
    // Flames, badge and digits share this parent, so the decay controller can handle them as one
    // through modelTrans.
    engine::Object* model = world.createObject("DecayModel", decayObj);
    decay->modelTrans = model;
    decay->flamesRenderer = AddSprite(world, model, "Flames", StateSprites::flames().front(),
                                      {0.0f, 0.42f, 0.0f}, {0.8f, 0.8f}, true, 1);
    decay->flamesSprites.assign(StateSprites::flames().begin(), StateSprites::flames().end());
    // The countdown floats low over the front of its own block (the camera looks down at it, so
    // anything higher would cover the block behind), light digits on a dark badge.
    AddSprite(world, model, "CountdownBadge", StateSprites::countdownBadge(), {0.0f, 0.36f, -0.12f},
              {0.5f, 0.5f}, true, 3);
    engine::Object* textObj = world.createObject("Countdown", model);
    textObj->setLocalPosition({0.0f, 0.36f, -0.12f});
    auto* text = textObj->addComponent<engine::WorldText>();
    text->size = 0.34f;
    text->billboard = true;
    text->color = {1.0f, 0.97f, 0.9f, 1.0f};
    // The digits stand at the same point as the badge, so only the higher order keeps them in
    // front of it.
    text->sortingOrder = 4;
    decay->countdownText = text;
    decayObj->setActive(false);
    block->decayStateView = decay;
}

}  // namespace

// The shape's number indexes both tables without a range check, so names and models must follow
// the order of BlockShape. A new shape needs an entry in each.
BlockController* BlockController::BuildTemplate(engine::World& world, BlockShape shape) {
    static const char* const names[] = {"CrossBlock", "CornerBlock", "CapBlock", "SingleBlock"};
    engine::Object* o = world.createObject(names[static_cast<int>(shape)]);
    auto* block = o->addComponent<BlockController>();
    static const BoardModels::Shape models[] = {BoardModels::Shape::Cross, BoardModels::Shape::Corner,
                                                BoardModels::Shape::Cap, BoardModels::Shape::Single};
    block->meshRenderer = o->addComponent<engine::MeshRenderer>(
        BoardModels::block(models[static_cast<int>(shape)]), BoardPaint::SharedMaterial());
    // The body's box a little wider than the cell, whatever the shape: a press anywhere on the cell
    // finds the block, also exactly on the joint between two blocks of one piece (neighbouring boxes
    // overlap there, and the nearer one wins).
    auto* collider = o->addComponent<engine::BoxCollider>();
    // Half the height below the top puts the box exactly from the block's underside to blockTop.
    collider->center = {0.0f, BoardModels::blockTop - BoardModels::blockHeight * 0.5f, 0.0f};
    // With cells 1 apart, each box reaches 0.51 from its centre, so neighbouring boxes overlap by
    // 0.02.
    collider->size = {1.02f, BoardModels::blockHeight, 1.02f};
    const auto& anchors = BoardModels::cupAnchors();
    // OnInit asks the pool for one cup per anchor copied here, so this list sets how many cups a
    // block carries.
    block->listCupPos.assign(anchors.begin(), anchors.end());
    AddStateViews(world, block);
    return block;
}

}  // namespace Quillory
