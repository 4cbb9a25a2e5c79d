/*
 * Owns the game's objects and drives them frame by frame. objects_ holds the memory, while the
 * root and component lists hold raw pointers into it, so destroyed objects stay allocated until
 * releaseDestroyed() purges the lists at the end of step(). Each new world becomes the current one
 * and remembers its predecessor, which its destructor puts back.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"

namespace engine {

namespace {
World* currentWorld = nullptr;
}

World::World(WorldConfig config)
    : random_(config.seed),
      resources_(std::make_unique<Resources>(config.resourceDir.empty()
                                                 ? Resources::packagedRoot()
                                                 : std::filesystem::path(config.resourceDir))),
      scenes_(std::make_unique<SceneManager>(*this)),
      previous_(currentWorld) {
    currentWorld = this;
}

World::~World() {
    // Routines stop first so that none is left to resume against objects being torn down.
    routines_.stopEverything();
    // Iterates a copy, since onRootChanged() can blank slots or compact roots_ while objects go
    // away.
    const auto roots = roots_;
    for (Object* r : roots)
        if (r)
            r->destroyNow();
    components_.clear();
    roots_.clear();
    objects_.clear();
    services_.clear();
    if (currentWorld == this)
        currentWorld = previous_;
}

World* World::current() {
    return currentWorld;
}

Object* World::createObject(std::string name, Object* parent) {
    auto o = std::make_shared<Object>(*this, std::move(name));
    Object* raw = o.get();
    objects_.push_back(std::move(o));
    // Every object enters as a root, even one with a parent; setParent() then moves it below that
    // parent.
    onRootChanged(raw, true);
    if (parent)
        raw->setParent(parent, false);
    return raw;
}

void World::destroy(Object* object) {
    if (object)
        object->destroyNow();
}

Object* World::find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (Object* r : roots_) {
        if (!r || r->destroyed() || r->name() != first)
            continue;
        if (slash == std::string_view::npos)
            return r;
        // A miss below one root moves on to the next root of the same name. For "Canvas/Home",
        // first is "Canvas" and the root is asked for "Home".
        if (Object* o = r->find(path.substr(slash + 1)))
            return o;
    }
    return nullptr;
}

std::size_t World::objectCount() const {
    return static_cast<std::size_t>(
        std::count_if(objects_.begin(), objects_.end(), [](const auto& o) { return !o->destroyed(); }));
}

const std::vector<Object*>& World::roots() const {
    compactRoots();
    return roots_;
}

void World::onRootChanged(Object* object, bool isRoot) {
    if (isRoot) {
        object->rootSlot_ = roots_.size();
        roots_.push_back(object);
        return;
    }
    const std::size_t slot = object->rootSlot_;
    if (slot >= roots_.size() || roots_[slot] != object)
        return;
    roots_[slot] = nullptr;
    object->rootSlot_ = Object::kNoSlot;
    ++rootHoles_;
    // With 65 holes, 129 slots compact (130 > 129) but 130 slots wait.
    if (rootHoles_ > 64 && rootHoles_ * 2 > roots_.size())
        compactRoots();
}

void World::compactRoots() const {
    if (rootHoles_ == 0)
        return;
    std::erase(roots_, nullptr);
    // Slots must match positions again, or a later leave would fail the check in onRootChanged().
    for (std::size_t i = 0; i < roots_.size(); ++i)
        roots_[i]->rootSlot_ = i;
    rootHoles_ = 0;
}

void World::addFrameHook(FrameHook* hook) {
    hooks_.push_back(hook);
    std::stable_sort(hooks_.begin(), hooks_.end(), [](auto* a, auto* b) { return a->order < b->order; });
}

void World::removeFrameHook(FrameHook* hook) {
    std::erase(hooks_, hook);
}

void World::step(double dt) {
    scenes_->processPending();
    clock_.advance(dt);
    // The copy serves both hook loops: a hook removed during the frame still gets its endFrame(),
    // so it must outlive the step.
    const auto hooks = hooks_;
    for (FrameHook* h : hooks)
        h->beginFrame(*this);

    const float fdt = static_cast<float>(dt);
    const std::size_t count = components_.size();  // components added during the loop start next frame
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c->destroyed() || !c->live_)
            continue;
        if (!c->started_) {
            c->started_ = true;
            c->start();
            // start() may destroy or deactivate its own component, which then gets no update.
            if (c->destroyed() || !c->live_)
                continue;
        }
        c->update(fdt);
    }

    routines_.tick();
    for (FrameHook* h : hooks)
        h->endFrame(*this);
    releaseDestroyed();
}

void World::destroyAllExceptPersistent() {
    const auto roots = roots_;
    for (Object* r : roots)
        if (r && !r->persistent())
            r->destroyNow();
}

void World::releaseDestroyed() {
    if (!hasDestroyed_)
        return;
    hasDestroyed_ = false;
    // The raw pointers go first, because the test reads components that the next two erasures
    // free.
    std::erase_if(components_, [](Component* c) { return c->destroyed(); });
    for (const auto& o : objects_)
        std::erase_if(o->components_, [](const auto& c) { return c->destroyed(); });
    std::erase_if(objects_, [](const auto& o) { return o->destroyed(); });
}

}  // namespace engine
