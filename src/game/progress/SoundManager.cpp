/*
 * Plays effects and one music track through the world's audio service, taking the volumes from the
 * player's stored settings. Starting, stopping, pausing and resuming music each start a routine
 * that moves the music volume a step per frame. Two counters keep overlapping fades apart: track_
 * changes with every PlayMusic call, so a fade-out can tell that its track has been replaced, and
 * fadingOut_ counts the fade-outs still running on the current track.
 */
#include "game/progress/SoundManager.h"

#include <utility>

#include "engine/audio/RecordingAudio.h"  // the headless default of the audio service
#include "engine/core/World.h"
#include "game/progress/FrameTiming.h"
#include "game/progress/PlayerDataHandler.h"

namespace Quillory {

engine::AudioDevice& SoundManager::Audio() const {
    return world().services().get<engine::AudioDevice>();
}

void SoundManager::start() {
    startRoutine(CRApplyVolumesNextFrame());
}

engine::Routine SoundManager::CRApplyVolumesNextFrame() {
    co_await engine::NextFrame{};
    UpdateVolumes();
}

void SoundManager::PlaySound(const engine::AudioClip& audioClip) {
    Audio().playOneShot(audioClip);
}

void SoundManager::UpdateVolumes() {
    engine::AudioDevice& audio = Audio();
    audio.setEffectsVolume(PlayerDataHandler::GetSoundValue());
    audio.setMusicVolume(PlayerDataHandler::GetMusicValue());
}

void SoundManager::PlayMusic(const engine::AudioClip& audioClip, float increaseVolumeTime) {
    ++track_;
    // Fade-outs of the previous track leave without lowering the counter once they see the new
    // track_, so it is cleared here on their behalf.
    fadingOut_ = 0;
    engine::AudioDevice& audio = Audio();
    audio.setMusicClip(audioClip);
    audio.setMusicLoop(true);
    audio.playMusic();
    startRoutine(CRIncreaseVolume(increaseVolumeTime));
}

void SoundManager::PlayMenuMusic(float increaseVolumeTime) {
    const engine::AudioDevice& audio = Audio();
    // Menu music that is fading out still counts as playing but is about to stop or pause, so it
    // is started afresh; otherwise a repeated call leaves the running track undisturbed.
    if (audio.musicClip() == menuMusic && audio.musicPlaying() && fadingOut_ == 0)
        return;
    PlayMusic(menuMusic, increaseVolumeTime);
}

void SoundManager::StopMusic(float decreaseVolumeTime) {
    startRoutine(CRDecreaseVolume(decreaseVolumeTime));
}

void SoundManager::PauseMusic(float decreaseVolumeTime) {
    startRoutine(CRPauseMusic(decreaseVolumeTime));
}

void SoundManager::ResumeMusic(float increaseVolumeTime) {
    startRoutine(CRResumeMusic(increaseVolumeTime));
}

// The fades look the audio service up on every step rather than keep it across frames: the app may
// install another backend while a fade runs.
engine::Routine SoundManager::CRIncreaseVolume(float increasingTime) {
    Audio().setMusicVolume(0.0f);
    // Read once, so the whole fade heads for the setting stored when it began.
    const float target = PlayerDataHandler::GetMusicValue();
    // The first step belongs to the frame the fade starts on, so a fade of d seconds lasts d seconds
    // of frames and not one frame more.
    double t = 0.0;
    while (!frame_timing::Reached(t, increasingTime)) {
        t += world().time().deltaTime;
        Audio().setMusicVolume(target * static_cast<float>(frame_timing::Fraction(t, increasingTime)));
        if (frame_timing::Reached(t, increasingTime))
            break;
        co_await engine::NextFrame{};
    }
    // Lands on the exact target, and is the only step that sets it when the loop body never runs.
    Audio().setMusicVolume(target);
}

engine::Routine SoundManager::CRFadeOut(float decreasingTime, bool pauseAtEnd) {
    const std::uint64_t track = track_;
    ++fadingOut_;
    // Starts from the volume in force and not from the stored setting, so a fade-out that begins
    // during a fade-in does not jump up first.
    const float start = Audio().musicVolume();
    double t = 0.0;
    while (!frame_timing::Reached(t, decreasingTime)) {
        t += world().time().deltaTime;
        Audio().setMusicVolume(start * static_cast<float>(1.0 - frame_timing::Fraction(t, decreasingTime)));
        if (frame_timing::Reached(t, decreasingTime))
            break;
        co_await engine::NextFrame{};
        // Checked straight after each wait, before the volume is touched again, because the volume
        // now belongs to the new track. fadingOut_ is left alone: PlayMusic has already zeroed it,
        // and lowering it would give -1, which PlayMenuMusic would read as a fade in progress.
        if (track_ != track)
            co_return;  // another track took the channel over
    }
    --fadingOut_;
    engine::AudioDevice& audio = Audio();
    if (pauseAtEnd) {
        audio.pauseMusic();
        // The volume from before the fade is put back only once the music is paused, so the jump
        // is not heard. It also gives a later fade-out a real starting level in place of zero.
        audio.setMusicVolume(start);
    } else {
        audio.setMusicVolume(0.0f);
        audio.stopMusic();
    }
}

engine::Routine SoundManager::CRDecreaseVolume(float decreasingTime) {
    return CRFadeOut(decreasingTime, false);
}

engine::Routine SoundManager::CRPauseMusic(float decreasingTime) {
    return CRFadeOut(decreasingTime, true);
}

engine::Routine SoundManager::CRResumeMusic(float increasingTime) {
    Audio().unpauseMusic();
    co_await CRIncreaseVolume(increasingTime);
}

bool SoundManager::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    // Pairs each property name with the clip it fills; a new clip can be set from an asset only
    // once it has an entry here.
    const std::pair<const char*, engine::AudioClip*> clips[] = {
        {"button", &button},
        {"collectCoin", &collectCoin},
        {"selectPiece", &selectPiece},
        {"placedPiece", &placedPiece},
        {"cupJumpOut", &cupJumpOut},
        {"pieceComplete", &pieceComplete},
        {"pieceSaw", &pieceSaw},
        {"pieceSpawn", &pieceSpawn},
        {"frozenBreak", &frozenBreak},
        {"hammerSmash", &hammerSmash},
        {"blockUnlocked", &blockUnlocked},
        {"blockBurned", &blockBurned},
        {"blockCoolOff", &blockCoolOff},
        {"magnetPull", &magnetPull},
        {"countStar", &countStar},
        {"levelCompleted", &levelCompleted},
        {"levelFailed", &levelFailed},
        {"rewarded", &rewarded},
        {"menuMusic", &menuMusic},
    };
    for (const auto& [name, clip] : clips) {
        auto it = props.find(name);
        // An absent name keeps the clip's present path. A value of the wrong type stops the
        // loading, but clips earlier in the list have already taken their new paths by then.
        if (it == props.end())
            continue;
        if (!it->is_string()) {
            error = std::string("\"") + name + "\" must be a resource path string";
            return false;
        }
        clip->path = it->get<std::string>();
    }
    return true;
}

}  // namespace Quillory
