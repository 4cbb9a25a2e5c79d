/*
 * Keeps the object tree consistent while component callbacks run in the middle of changes to it.
 * Active state is stored per object and pushed down by refreshActive(), whereas world transforms
 * are not stored: each query walks up through parent_ and combines local values. An object stands
 * either in its parent's children_ or in the world's roots, and setParent() and destroyNow() move
 * it between them or take it out. Callbacks may add components or move children, so loops that run
 * them work from a fixed count or a Snapshot.
 */
#include "engine/core/Object.h"

#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Maps an angle into [0, 360): -90 becomes 270 and 725 becomes 5. The second test is needed
// because a tiny negative angle plus 360 rounds to exactly 360 in a float.
float wrapDegrees(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0.0f)
        r += 360.0f;
    if (r >= 360.0f - 1e-4f)
        r = 0.0f;
    return r;
}
// Gives 0 for a scale of zero, so an axis that was flattened maps back to 0 and not to infinity.
float safeInverse(float v) {
    return std::abs(v) < 1e-12f ? 0.0f : 1.0f / v;
}

// A copy of a list of children that stays put while callbacks change the list; small ones (most
// of them) are kept on the stack.
class Snapshot {
  public:
    // data_ points into this very object when the list has at most 16 entries, so it holds good
    // only where the Snapshot was built. The entries are plain pointers and keep nothing alive.
    explicit Snapshot(const std::vector<Object*>& list) : size_(list.size()) {
        if (size_ <= kInline) {
            std::copy(list.begin(), list.end(), inline_);
            data_ = inline_;
        } else {
            heap_ = list;
            data_ = heap_.data();
        }
    }
    Object* const* begin() const { return data_; }
    Object* const* end() const { return data_ + size_; }

  private:
    static constexpr std::size_t kInline = 16;
    std::size_t size_;
    Object* inline_[kInline];
    std::vector<Object*> heap_;
    Object* const* data_ = nullptr;
};
}  // namespace

glm::quat eulerToQuat(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    // The rightmost factor acts first. quatToEuler() extracts in the same Y, X, Z order, and the
    // two must change together.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 quatToEuler(const glm::quat& q) {
    float y = 0, x = 0, z = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Object::~Object() = default;

bool Object::persistent() const {
    const Object* o = this;
    while (o->parent_)
        o = o->parent_;
    return o->persistent_;
}

Object* Object::root() {
    Object* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

void Object::setActive(bool active) {
    if (destroyed() || activeSelf_ == active)
        return;
    activeSelf_ = active;
    // activeSelf_ is set first because refreshActive() reads it. Under an inactive parent the
    // result stays false, so only the flag changes and no callback runs.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::refreshActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_)
        return;
    // Stored before any callback, so that components see the new state and a nested call with the
    // same result returns early.
    activeInHierarchy_ = now;
    if (!now)
        world_->routines().stopAllOfHost(this);
    // Components are only appended until the end of the frame, so the ones there now keep their
    // places while their callbacks run; children may move, so they are listed first.
    const std::size_t count = components_.size();
    // Indexed, because a callback that adds a component can reallocate the vector. Components
    // added meanwhile lie past count and are refreshed by attach().
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i].get();
        if (!c->destroyed())
            c->refreshEnabledState();
    }
    if (children_.empty())
        return;
    const Snapshot kids(children_);
    // A child that a callback moved away was already refreshed by setParent() against its new
    // parent. The current member is passed on, not the value computed above, since a callback may
    // have switched this object again.
    for (Object* ch : kids)
        if (!ch->destroyed() && ch->parent_ == this)
            ch->refreshActive(activeInHierarchy_);
}

bool Object::isChildOf(const Object* ancestor) const {
    for (const Object* o = parent_; o; o = o->parent_)
        if (o == ancestor)
            return true;
    return false;
}

void Object::setParent(Object* parent, bool keepWorld) {
    if (destroyed() || parent == parent_)
        return;
    // A cycle would make every walk up through parent_ endless.
    if (parent == this || (parent && parent->isChildOf(this))) {
        log::error("Object: cannot become a child of itself or of its own child. object={}", name_);
        return;
    }
    if (parent && parent->world_ != world_) {
        log::error("Object: cannot take a parent from another world. object={}", name_);
        return;
    }
    // The world pose is derived from the parent chain, so it must be read before the links change.
    const glm::vec3 pos = position();
    const glm::quat rot = rotation();
    const glm::vec3 scl = lossyScale();
    if (parent_) {
        std::erase(parent_->children_, this);
    } else {
        world_->onRootChanged(this, false);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        world_->onRootChanged(this, true);
    }
    if (keepWorld) {
        setPosition(pos);
        setRotation(rot);
        // Divides out the new parent's scale: a world scale of 2 under a parent scaled by 4 gives
        // a local 0.5. Without keepWorld the local values stay and the object moves with its new
        // parent.
        const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        localScale_ = scl * glm::vec3(safeInverse(ps.x), safeInverse(ps.y), safeInverse(ps.z));
    }
    // Comes last, so callbacks run with the links and the transform already final.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

int Object::siblingIndex() const {
    if (!parent_)
        world_->compactRoots();
    const auto& list = parent_ ? parent_->children_ : world_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Object::setSiblingIndex(int index) {
    if (!parent_)
        world_->compactRoots();
    auto& list = parent_ ? parent_->children_ : world_->roots_;
    // The index counts places in the list without this object: in A, B, C, moving A to 1 gives B,
    // A, C, and any index above 2 is cut to 2.
    std::erase(list, this);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    // The insertion shifts other roots too, so every stored slot is written again.
    if (!parent_)
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i]->rootSlot_ = i;
}

void Object::setAsLastSibling() {
    setSiblingIndex(1 << 30);
}
void Object::setAsFirstSibling() {
    setSiblingIndex(0);
}

// Walks down one name at a time. Empty parts are skipped, so "A//B" equals "A/B", and an empty
// path gives this object. Among children of the same name the first one not destroyed is taken,
// with no return to a later one if the rest of the path fails there.
Object* Object::find(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty())
            continue;
        const Object* next = nullptr;
        for (Object* ch : cur->children_) {
            if (!ch->destroyed() && ch->name_ == part) {
                next = ch;
                break;
            }
        }
        if (!next)
            return nullptr;
        cur = next;
    }
    return const_cast<Object*>(cur);
}

// --- Transform

glm::vec3 Object::localEulerAngles() const {
    return quatToEuler(localRotation_);
}
void Object::setLocalEulerAngles(const glm::vec3& degrees) {
    localRotation_ = eulerToQuat(degrees);
}

glm::mat4 Object::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Object::localToWorld() const {
    return parent_ ? parent_->localToWorld() * localMatrix() : localMatrix();
}

glm::mat4 Object::worldToLocal() const {
    const glm::vec3 inv(safeInverse(localScale_.x), safeInverse(localScale_.y), safeInverse(localScale_.z));
    // The factors of localMatrix() inverted and in reverse order. The parent's inverse stands on
    // the right, so it acts on a world point first.
    glm::mat4 m = glm::scale(glm::mat4(1.0f), inv) * glm::mat4_cast(glm::inverse(localRotation_)) *
                  glm::translate(glm::mat4(1.0f), -localPosition_);
    return parent_ ? m * parent_->worldToLocal() : m;
}

glm::vec3 Object::transformPoint(const glm::vec3& local) const {
    // Scale, then rotation, then offset, as in localMatrix(). With scale 2, 90 degrees about y and
    // position (0, 0, 5), the point (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then (0, 0, 3).
    const glm::vec3 inParent = localPosition_ + localRotation_ * (localScale_ * local);
    return parent_ ? parent_->transformPoint(inParent) : inParent;
}

glm::vec3 Object::inverseTransformPoint(const glm::vec3& world) const {
    const glm::vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
    const glm::vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
    return unrotated *
           glm::vec3(safeInverse(localScale_.x), safeInverse(localScale_.y), safeInverse(localScale_.z));
}

glm::vec3 Object::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Object::setPosition(const glm::vec3& world) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
}

glm::quat Object::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Object::setRotation(const glm::quat& world) {
    // Removes the parent's turn: a world yaw of 120 under a parent at 90 is stored as 30.
    // Normalizing keeps rounding errors from building up.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

glm::vec3 Object::eulerAngles() const {
    return quatToEuler(rotation());
}
void Object::setEulerAngles(const glm::vec3& degrees) {
    setRotation(eulerToQuat(degrees));
}

glm::vec3 Object::lossyScale() const {
    // Multiplies axis by axis and ignores rotations in between, so it is not exact for a turned
    // child under an unevenly scaled parent.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

glm::vec3 Object::forward() const {
    return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Object::right() const {
    return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Object::up() const {
    return rotation() * glm::vec3(0, 1, 0);
}

// --- Components and destruction

Component* Object::attach(std::shared_ptr<Component> component) {
    Component* raw = component.get();
    raw->object_ = this;
    components_.push_back(std::move(component));
    world_->registerComponent(raw);
    // On an object already destroyed the new component is ended at once, yet the caller still gets
    // a usable pointer because components_ owns it.
    if (destroyed()) {
        raw->runDestroy();
        return raw;
    }
    raw->refreshEnabledState();
    return raw;
}

void Object::destroy() {
    world_->destroy(this);
}

void Object::destroyNow() {
    if (destroyed())
        return;
    // Marked before any callback, so a nested destroyNow() returns at once and a component
    // attached from here on is ended by attach().
    markDestroyed();
    world_->hasDestroyed_ = true;
    world_->routines().stopAllOfHost(this);
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i)
        components_[i]->runDestroy();
    // Each child erases itself from children_ as it goes, so the loop needs its own copy of the
    // list.
    const Snapshot kids(children_);
    for (Object* ch : kids)
        ch->destroyNow();
    if (parent_) {
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    } else {
        world_->onRootChanged(this, false);
    }
}

}  // namespace engine
