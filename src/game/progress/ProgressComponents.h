#pragma once
// Registers the progress services' components by name for prefabs and scene assets: "CoinManager",
// "SoundManager", "EffectManager", "CameraParentController", "CameraRotator", and the engine's
// "ParticleEmitter" when nobody has registered it yet (effect templates are built from prefabs).
namespace Quillory {

void RegisterProgressComponents();

}  // namespace Quillory
