#include "engine/audio/AudioDevice.h"

#include "engine/audio/RecordingAudio.h"

namespace engine {

std::unique_ptr<AudioDevice> AudioDevice::createDefault() {
    return std::make_unique<RecordingAudio>();
}

}  // namespace engine
