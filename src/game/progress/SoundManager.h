#pragma once
// The game's two audio channels: short clips fired as overlapping one-shots on the effects channel,
// and one looping background track on the music channel with fade-in, fade-out, pause and resume.
// Both volumes come from the player record; one frame after start-up they are applied (the record
// exists by then), and the settings panel re-applies them with UpdateVolumes() after each change.
//
// Lives for the whole process in the service registry (first instance kept). The fade routines run
// on this manager, so a fade started by a scene-level caller outlives that scene. Fades are linear,
// advance once per frame by the frame time, and do not cancel each other: two running fades both
// write the music volume until each ends. A fade-out belongs to the track it began on: once another
// track has been started it lets go of the channel (it neither stops nor pauses the new track).
//
// The menus (home and the level map) play menuMusic, the calm track; going from one to the other
// keeps it playing where it is.
#include <cstdint>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Singleton.h"

namespace Quillory {

class SoundManager : public engine::Singleton<SoundManager, engine::SingletonPolicy::KeepFirst> {
  public:
    // One configured clip per game sound (resource paths under "Audio/").
    engine::AudioClip button{"Audio/button"};
    engine::AudioClip collectCoin{"Audio/collectCoin"};
    engine::AudioClip selectPiece{"Audio/selectPiece"};
    engine::AudioClip placedPiece{"Audio/placedPiece"};
    engine::AudioClip cupJumpOut{"Audio/cupJumpOut"};
    engine::AudioClip pieceComplete{"Audio/pieceComplete"};
    engine::AudioClip pieceSaw{"Audio/pieceSaw"};
    engine::AudioClip pieceSpawn{"Audio/pieceSpawn"};
    engine::AudioClip frozenBreak{"Audio/frozenBreak"};
    engine::AudioClip hammerSmash{"Audio/hammerSmash"};
    engine::AudioClip blockUnlocked{"Audio/blockUnlocked"};
    engine::AudioClip blockBurned{"Audio/blockBurned"};
    engine::AudioClip blockCoolOff{"Audio/blockCoolOff"};
    engine::AudioClip magnetPull{"Audio/magnetPull"};
    engine::AudioClip countStar{"Audio/countStar"};
    engine::AudioClip levelCompleted{"Audio/levelCompleted"};
    engine::AudioClip levelFailed{"Audio/levelFailed"};
    engine::AudioClip rewarded{"Audio/rewarded"};
    engine::AudioClip menuMusic{"Audio/musicCalm"};

    const engine::AudioClip& Button() const { return button; }
    const engine::AudioClip& CollectCoin() const { return collectCoin; }
    const engine::AudioClip& SelectPiece() const { return selectPiece; }
    const engine::AudioClip& PlacedPiece() const { return placedPiece; }
    const engine::AudioClip& CupJumpOut() const { return cupJumpOut; }
    const engine::AudioClip& PieceComplete() const { return pieceComplete; }
    const engine::AudioClip& PieceSaw() const { return pieceSaw; }
    const engine::AudioClip& PieceSpawn() const { return pieceSpawn; }
    const engine::AudioClip& FrozenBreak() const { return frozenBreak; }
    const engine::AudioClip& HammerSmash() const { return hammerSmash; }
    const engine::AudioClip& BlockUnlocked() const { return blockUnlocked; }
    const engine::AudioClip& BlockBurned() const { return blockBurned; }
    const engine::AudioClip& BlockCoolOff() const { return blockCoolOff; }
    const engine::AudioClip& MagnetPull() const { return magnetPull; }
    const engine::AudioClip& CountStar() const { return countStar; }
    const engine::AudioClip& LevelCompleted() const { return levelCompleted; }
    const engine::AudioClip& LevelFailed() const { return levelFailed; }
    const engine::AudioClip& Rewarded() const { return rewarded; }
    const engine::AudioClip& MenuMusic() const { return menuMusic; }

    // The audio service of this manager's world.
    engine::AudioDevice& Audio() const;

    void PlaySound(const engine::AudioClip& audioClip);
    void UpdateVolumes();

    // Replaces the track, loops it, starts it and fades it in to the stored music volume.
    void PlayMusic(const engine::AudioClip& audioClip, float increaseVolumeTime);
    static constexpr float MenuMusicFade = 0.5f;  // seconds
    // PlayMusic(menuMusic) unless menuMusic is playing already and no fade-out is taking it away.
    void PlayMenuMusic(float increaseVolumeTime);
    void StopMusic(float decreaseVolumeTime);
    void PauseMusic(float decreaseVolumeTime);
    void ResumeMusic(float increaseVolumeTime);

    // Fade in from 0 to the music volume stored at the start of the fade.
    engine::Routine CRIncreaseVolume(float increasingTime);
    // Fade out from the current volume, then stop the track.
    engine::Routine CRDecreaseVolume(float decreasingTime);
    // Fade out, then pause, and put the channel volume back to where the fade began.
    engine::Routine CRPauseMusic(float decreasingTime);
    // Un-pause, then fade in like CRIncreaseVolume.
    engine::Routine CRResumeMusic(float increasingTime);

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void start() override;

  private:
    engine::Routine CRApplyVolumesNextFrame();
    engine::Routine CRFadeOut(float decreasingTime, bool pauseAtEnd);

    std::uint64_t track_ = 0;  // counts the tracks started, so a fade-out knows whose it is
    int fadingOut_ = 0;        // fade-outs running on the current track
};

}  // namespace Quillory
