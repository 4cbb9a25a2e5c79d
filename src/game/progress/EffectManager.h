#pragma once
// One-shot particle effects at world points of the board. Each effect kind has a template (a prefab
// node, inline JSON or a resource path such as "Effects/FrozenBreak") and a pool of instances made
// from it: playing takes the first inactive instance (or makes one), places it, activates it, starts
// its particle emitters and deactivates it again 2 s later, which frees it for the next play.
//
// One per play scene; the newest instance replaces an older one and destroys the older one's object.
// Pools only grow; instances are root objects, never destroyed while this manager lives, and go with
// the scene. An instance still playing when the manager is disabled is put away at once so it is
// not left active for good.
#include <array>
#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"

namespace Quillory {

enum class EffectKind {
    BlockSpawn,
    FrozenBreak,
    LockedBreakExplode,
    LockedUnlock,
    DecayCoolOff,
    CupBurned,
    PieceDisable,
    MagnetDisable,
};

class EffectManager : public engine::Singleton<EffectManager, engine::SingletonPolicy::Replace> {
  public:
    static constexpr std::size_t KindCount = 8;
    static constexpr double RecycleSeconds = 2.0;
    static constexpr float MagnetLift = 0.01f;  // the magnet's effect is placed this far above the point

    // The template of a kind: a prefab node (object) or a resource path (string).
    void SetTemplate(EffectKind kind, engine::Json node);
    const engine::Json& Template(EffectKind kind) const { return templates_[Index(kind)]; }
    // The instances made for a kind so far, in the order they were made.
    const std::vector<engine::Ref<engine::Object>>& Pool(EffectKind kind) const {
        return pools_[Index(kind)];
    }

    void PlayBlockSpawnEffect(const glm::vec3& pos) { Play(EffectKind::BlockSpawn, pos); }
    void PlayFrozenBreakEffect(const glm::vec3& pos) { Play(EffectKind::FrozenBreak, pos); }
    void PlayLockedBreakExplodeEffect(const glm::vec3& pos) { Play(EffectKind::LockedBreakExplode, pos); }
    void PlayLockedUnlockEffect(const glm::vec3& pos) { Play(EffectKind::LockedUnlock, pos); }
    void PlayDecayCoolOffEffect(const glm::vec3& pos) { Play(EffectKind::DecayCoolOff, pos); }
    void PlayCupBurnedEffect(const glm::vec3& pos) { Play(EffectKind::CupBurned, pos); }
    void PlayPieceDisableEffect(const glm::vec3& pos) { Play(EffectKind::PieceDisable, pos); }
    void PlayMagnetDisableEffect(const glm::vec3& pos) { Play(EffectKind::MagnetDisable, pos); }

    // The instance that played, or absent when the kind's template cannot be built.
    engine::Object* Play(EffectKind kind, const glm::vec3& pos);

    // Member names of the templates in a prefab ("blockSpawnEffect", ...).
    static const char* PropertyName(EffectKind kind);
    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;
    void onDisable() override;

  private:
    static std::size_t Index(EffectKind kind) { return static_cast<std::size_t>(kind); }
    engine::Object* Take(EffectKind kind, const glm::vec3& pos);
    engine::Object* Build(EffectKind kind, const glm::vec3& pos);
    engine::Routine CRPlayEffect(engine::Ref<engine::Object> instance);

    std::array<engine::Json, KindCount> templates_{};
    std::array<std::vector<engine::Ref<engine::Object>>, KindCount> pools_{};
    std::array<bool, KindCount> reported_{};  // a broken template is logged once per kind
};

}  // namespace Quillory
