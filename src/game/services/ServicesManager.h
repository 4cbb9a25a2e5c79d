#pragma once
// The registry of the long-lived managers (store, sound, coins, share link, notifications). It lives on a
// persistent object for the whole process; a later registry, brought by a reloaded home scene, destroys its
// own object at once and the first one stays.
//
// It creates and keeps the managers; callers reach each one through its own Instance() accessor
// (SoundManager::Instance(), CoinManager::Instance(), ShareManager::Instance()).
#include "engine/core/Ref.h"
#include "engine/core/Singleton.h"

#include "game/progress/CoinManager.h"
#include "game/progress/IAPManager.h"
#include "game/progress/SoundManager.h"
#include "game/services/NotificationManager.h"
#include "game/services/ShareManager.h"

namespace engine {
class World;
}

namespace Quillory {

class ServicesManager : public engine::Singleton<ServicesManager, engine::SingletonPolicy::KeepFirst> {
  public:
    Quillory::IAPManager* IAPManager() const { return store_.get(); }
    Quillory::SoundManager* SoundManager() const { return sound_.get(); }
    Quillory::CoinManager* CoinManager() const { return coins_.get(); }
    Quillory::ShareManager* ShareManager() const { return share_.get(); }
    Quillory::NotificationManager* NotificationManager() const { return notifications_.get(); }

    // Makes the registry object "ServicesManager" with one child per manager; when a registry exists
    // already, the new object destroys itself and the existing registry is returned.
    static ServicesManager* Create(engine::World& world);

  protected:
    void awake() override;

  private:
    void CreateManagers();

    engine::Ref<Quillory::IAPManager> store_;
    engine::Ref<Quillory::SoundManager> sound_;
    engine::Ref<Quillory::CoinManager> coins_;
    engine::Ref<Quillory::ShareManager> share_;
    engine::Ref<Quillory::NotificationManager> notifications_;
};

}  // namespace Quillory
