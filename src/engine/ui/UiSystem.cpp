/*
 * Connects the UI to a world: it registers the component types, keeps the lists of canvases and
 * dispatchers, and acts through two frame hooks. Input is dispatched when a frame begins and the
 * UI is drawn when it ends. Drawing and hit testing go through the same walk down the object tree,
 * which passes frame, opacity, clip and raycast state from parent to child, so both agree on where
 * things are. Drawing arranges the layouts first; hit testing does not, and relies on the last
 * arrangement.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/render/Overlay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRaycaster.h"
#include "engine/ui/ClipRect.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutPass.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/Picture.h"
#include "engine/ui/RoundedPicture.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SizeFitter.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TouchBlocker.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/VerticalLayout.h"

namespace engine::ui {

// The static initialiser makes repeated calls harmless, as each new UiSystem calls this. The
// strings are the type names written in view assets, so changing one breaks the assets that use
// it.
void registerUiComponents() {
    static const bool done = [] {
        ComponentRegistry::add<Canvas>("Canvas");
        ComponentRegistry::add<UiRect>("Rect");
        ComponentRegistry::add<Picture>("Picture");
        ComponentRegistry::add<RoundedPicture>("RoundedPicture");
        ComponentRegistry::add<Label>("Label");
        ComponentRegistry::add<Button>("Button");
        ComponentRegistry::add<Slider>("Slider");
        ComponentRegistry::add<InputField>("InputField");
        ComponentRegistry::add<ScrollView>("ScrollView");
        ComponentRegistry::add<ClipRect>("ClipRect");
        ComponentRegistry::add<OpacityGroup>("OpacityGroup");
        ComponentRegistry::add<LayoutElement>("LayoutElement");
        ComponentRegistry::add<VerticalLayout>("VerticalLayout");
        ComponentRegistry::add<SizeFitter>("SizeFitter");
        ComponentRegistry::add<EventDispatcher>("EventDispatcher");
        ComponentRegistry::add<TouchBlocker>("TouchBlocker");
        return true;
    }();
    (void)done;
}

// The world receives the addresses of two member hooks, so the system must not move while they are
// registered. There are two because dispatching and drawing have different places in the hook
// order.
UiSystem::UiSystem(World& world) : world_(world) {
    registerUiComponents();
    dispatchHook_.system = this;
    dispatchHook_.dispatch = true;
    dispatchHook_.order = kDispatchHookOrder;
    drawHook_.system = this;
    drawHook_.order = kDrawHookOrder;
    world_.addFrameHook(&dispatchHook_);
    world_.addFrameHook(&drawHook_);
}

UiSystem::~UiSystem() {
    world_.removeFrameHook(&dispatchHook_);
    world_.removeFrameHook(&drawHook_);
}

UiSystem* UiSystem::find(World& world) {
    return world.services().find<UiSystem>();
}

// The world's services own both objects made here. An existing system returns early, which leaves
// the current raycaster in place.
UiSystem& UiSystem::ensure(World& world) {
    if (UiSystem* s = find(world))
        return *s;
    UiSystem& s = world.services().set<UiSystem>(std::make_unique<UiSystem>(world));
    world.services().set<UiRaycaster>(std::make_unique<CanvasRaycaster>(world));
    return s;
}

// Adding twice has no effect. The list holds plain pointers that canvases() dereferences, so a
// canvas must be removed before its memory is freed.
void UiSystem::addCanvas(Canvas* canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end())
        canvases_.push_back(canvas);
}
void UiSystem::removeCanvas(Canvas* canvas) {
    std::erase(canvases_, canvas);
}

void UiSystem::addDispatcher(EventDispatcher* d) {
    if (std::find(dispatchers_.begin(), dispatchers_.end(), d) == dispatchers_.end())
        dispatchers_.push_back(d);
}
void UiSystem::removeDispatcher(EventDispatcher* d) {
    std::erase(dispatchers_, d);
}

std::vector<Canvas*> UiSystem::canvases() const {
    std::vector<Canvas*> out;
    for (Canvas* c : canvases_) {
        if (c->destroyed() || !c->isActiveAndEnabled())
            continue;
        bool nested = false;
        // A canvas with another one above it is left out, because the walk from the outer canvas
        // already reaches its objects; listing both would draw them twice.
        for (const Object* o = c->object().parent(); o && !nested; o = o->parent())
            nested = o->getComponent<Canvas>() != nullptr;
        if (!nested)
            out.push_back(c);
    }
    // Lowest order first, so higher ones are drawn later. The stable sort keeps canvases of equal
    // order in the order they were added.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

namespace {
// The state is taken by value: each object changes its own copy, so a clip or opacity reaches its
// descendants but not its siblings. An inactive object ends its whole branch.
void walkNode(Object& o, WalkState state, bool isRoot,
              const std::function<void(Object&, const WalkState&)>& visit) {
    if (!o.activeInHierarchy())
        return;
    // The root's frame already comes from the canvas; applying its own rectangle as well would
    // place it twice.
    if (!isRoot)
        if (const UiRect* r = o.getComponent<UiRect>())
            state.draw.frame = r->frameIn(state.draw.frame);
    if (const OpacityGroup* g = o.getComponent<OpacityGroup>(); g && g->enabled()) {
        // Opacities multiply down the tree: 0.5 inside 0.5 gives 0.25, or 0.5 when the inner group
        // ignores its parents. Such a group can also make its branch hittable again below one that
        // does not block raycasts.
        if (g->ignoreParentGroups) {
            state.draw.alpha = g->alpha;
            state.raycastBlocked = !g->blocksRaycasts;
        } else {
            state.draw.alpha *= g->alpha;
            state.raycastBlocked = state.raycastBlocked || !g->blocksRaycasts;
        }
    }
    if (const ClipRect* c = o.getComponent<ClipRect>(); c && c->enabled()) {
        const glm::vec4 b = state.draw.frame.screenBounds();
        if (state.draw.clipped) {
            const glm::vec4& p = state.draw.clip;
            // Nested clips intersect: x from 0 to 100 and from 50 to 200 leaves 50 to 100. Clips
            // that do not meet give a minimum above the maximum, which no point passes in
            // raycastAll.
            state.draw.clip = {std::max(p.x, b.x), std::max(p.y, b.y), std::min(p.z, b.z),
                               std::min(p.w, b.w)};
        } else {
            state.draw.clip = b;
        }
        state.draw.clipped = true;
    }
    // Visited after the state is updated, so an object's own group and clip apply to its own
    // graphics, and before the children, which therefore draw over it.
    visit(o, state);
    for (Object* child : o.children())
        walkNode(*child, state, false, visit);
}
}  // namespace

void UiSystem::walk(Canvas& canvas, const std::function<void(Object&, const WalkState&)>& visit) {
    WalkState root;
    root.draw.frame = canvas.rootFrame();
    walkNode(canvas.object(), root, true, visit);
}

void UiSystem::layout() {
    for (Canvas* c : canvases())
        arrangeLayouts(c->object());
}

void UiSystem::draw(OverlayQueue& queue) {
    // The UI is the queue's only producer: starting afresh keeps a headless queue (never drawn and
    // cleared by a renderer) from growing frame after frame.
    queue.clear();
    const auto list = canvases();
    // The walk computes frames from the rectangles as it goes, so the layouts have to be settled
    // before anything is emitted.
    for (Canvas* c : list)
        arrangeLayouts(c->object());
    for (Canvas* c : list) {
        OverlayLayer& layer = queue.layer(c->sortingOrder);
        walk(*c, [&layer](Object& o, const WalkState& s) {
            DrawContext context = s.draw;
            context.out = &layer.quads;
            for (const auto& comp : o.components()) {
                if (comp->destroyed() || !comp->enabled())
                    continue;
                if (auto* e = dynamic_cast<Emitter*>(comp.get()))
                    e->emit(context);
            }
        });
    }
}

// Returns the topmost object first by reversing the drawing order twice, among canvases and within
// each. If the lower canvas draws A then B and the upper one C, the result is C, B, A.
std::vector<Object*> UiSystem::raycastAll(glm::vec2 p) {
    std::vector<Object*> out;
    auto list = canvases();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Canvas* c = *it;
        if (!c->receivesTouches)
            continue;
        std::vector<Object*> hits;
        walk(*c, [&](Object& o, const WalkState& s) {
            // Leaves only this object; the walk still goes on to its children, where a group that
            // ignores its parents may allow hits again.
            if (s.raycastBlocked)
                return;
            if (s.draw.clipped &&
                (p.x < s.draw.clip.x || p.x > s.draw.clip.z || p.y < s.draw.clip.y || p.y > s.draw.clip.w))
                return;
            for (const auto& comp : o.components()) {
                auto* g = dynamic_cast<Graphic*>(comp.get());
                if (!g || g->destroyed() || !g->enabled() || !g->raycastTarget)
                    continue;
                if (s.draw.frame.containsScreenPoint(p)) {
                    hits.push_back(&o);
                    // One matching graphic is enough, so an object with several is listed once.
                    break;
                }
            }
        });
        out.insert(out.end(), hits.rbegin(), hits.rend());
    }
    return out;
}

// Both hooks share this class, and the flag decides which half of the frame each one serves.
// Without a dispatcher no input is processed.
void UiSystem::Hook::beginFrame(World&) {
    if (!dispatch)
        return;
    if (EventDispatcher* d = system->dispatcher())
        d->process();
}

void UiSystem::Hook::endFrame(World& world) {
    if (dispatch)
        return;
    system->draw(world.services().get<OverlayQueue>());
}

}  // namespace engine::ui
