/*
 * Plays pooled particle effects by kind. Play asks Take for a free instance, Take falls back on
 * Build, and CRPlayEffect later switches the instance off. The active flag is the only mark of a
 * free instance, so whatever ends an effect must deactivate it. Templates, pools and the
 * logged-once flags are all indexed by the kind's enum value.
 */
#include "game/progress/EffectManager.h"

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "engine/render/ParticleEmitter.h"

namespace Quillory {

namespace {
// Indexed by EffectKind, so the order here must follow the enum; a swapped pair would play the
// wrong effect without any error.
const char* const kDefaultTemplates[EffectManager::KindCount] = {
    "Effects/BlockSpawn",   "Effects/FrozenBreak", "Effects/LockedBreakExplode", "Effects/LockedUnlock",
    "Effects/DecayCoolOff", "Effects/CupBurned",   "Effects/PieceDisable",       "Effects/MagnetDisable",
};
// Same order as the enum too; these are the keys loadProperties looks up.
const char* const kPropertyNames[EffectManager::KindCount] = {
    "blockSpawnEffect",   "frozenBreakEffect", "lockedBreakExplodeEffect", "lockedUnlockEffect",
    "decayCoolOffEffect", "cupBurnedEffect",   "pieceDisableEffect",       "magnetDisableEffect",
};
}  // namespace

const char* EffectManager::PropertyName(EffectKind kind) {
    return kPropertyNames[Index(kind)];
}

void EffectManager::awake() {
    // Read before the base class awake runs, since that may replace what Instance() returns.
    EffectManager* older = Instance();
    Singleton::awake();
    if (older && older != this)
        older->object().destroy();
    // Only empty slots get a default, so a template that was already set is kept.
    for (std::size_t i = 0; i < KindCount; ++i)
        if (templates_[i].is_null())
            templates_[i] = kDefaultTemplates[i];
}

void EffectManager::SetTemplate(EffectKind kind, engine::Json node) {
    templates_[Index(kind)] = std::move(node);
    // A new template gets its own chance to be logged if it cannot be built.
    reported_[Index(kind)] = false;
}

engine::Object* EffectManager::Play(EffectKind kind, const glm::vec3& pos) {
    const glm::vec3 at = kind == EffectKind::MagnetDisable ? pos + glm::vec3(0.0f, MagnetLift, 0.0f) : pos;
    engine::Object* instance = Take(kind, pos);
    if (!instance)
        return nullptr;
    // Placed before activation, so a reused instance does not appear at its previous point.
    instance->setPosition(at);
    instance->setActive(true);
    startRoutine(CRPlayEffect(instance));
    return instance;
}

engine::Object* EffectManager::Take(EffectKind kind, const glm::vec3& pos) {
    auto& pool = pools_[Index(kind)];
    // Instances destroyed by others (a scene change) are simply forgotten.
    std::erase_if(pool, [](const engine::Ref<engine::Object>& r) { return !r; });
    for (const auto& r : pool)
        if (!r->activeSelf())
            return r.get();
    engine::Object* made = Build(kind, pos);
    if (made)
        pool.emplace_back(made);
    return made;
}

engine::Object* EffectManager::Build(EffectKind kind, const glm::vec3& pos) {
    const engine::Json& tmpl = templates_[Index(kind)];
    std::string error;
    std::optional<engine::Json> loaded;
    // Points at the inline template or at the loaded JSON; `loaded` is declared outside the branch
    // so that it outlives this pointer.
    const engine::Json* node = &tmpl;
    std::string source = PropertyName(kind);
    if (tmpl.is_string()) {
        source = tmpl.get<std::string>();
        loaded = world().resources().json(source, error);
        node = loaded ? &*loaded : nullptr;
    }
    // A failed load leaves node null and skips instantiation, so both kinds of failure reach the
    // same report below.
    engine::Object* made =
        node ? engine::prefab::instantiate(world(), *node, nullptr, source, error) : nullptr;
    if (!made) {
        if (!reported_[Index(kind)]) {
            reported_[Index(kind)] = true;
            engine::log::error("EffectManager: effect template cannot be built. kind={} template={} error={}",
                               PropertyName(kind), source, error);
        }
        return nullptr;
    }
    made->setPosition(pos);
    made->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Kept inactive until Play has placed it.
    made->setActive(false);
    return made;
}

// Takes a Ref instead of a plain pointer because the instance can be destroyed during the wait;
// the test after the wait relies on that.
engine::Routine EffectManager::CRPlayEffect(engine::Ref<engine::Object> instance) {
    for (engine::ParticleEmitter* emitter : instance->getComponentsInChildren<engine::ParticleEmitter>())
        emitter->play();
    co_await engine::WaitForSeconds{RecycleSeconds};
    if (instance)
        instance->setActive(false);
}

void EffectManager::onDisable() {
    // The play routines end with this manager; put their instances away so they are free again.
    for (auto& pool : pools_)
        for (const auto& r : pool)
            if (r)
                r->setActive(false);
}

bool EffectManager::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    // A missing key leaves that kind's template as it was.
    for (std::size_t i = 0; i < KindCount; ++i) {
        auto it = props.find(kPropertyNames[i]);
        if (it == props.end())
            continue;
        if (!it->is_string() && !it->is_object()) {
            error = std::string("\"") + kPropertyNames[i] + "\" must be a resource path or a prefab object";
            return false;
        }
        templates_[i] = *it;
    }
    return true;
}

}  // namespace Quillory
