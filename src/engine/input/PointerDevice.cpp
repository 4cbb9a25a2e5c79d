/*
 * Makes the scripted, headless pointer the default device.
 */
#include "engine/input/PointerDevice.h"

#include "engine/input/ScriptedPointer.h"

namespace engine {

std::unique_ptr<PointerDevice> PointerDevice::createDefault() {
    return std::make_unique<ScriptedPointer>();
}

}  // namespace engine
