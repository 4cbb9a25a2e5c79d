/*
 * Places the play camera for a board size and shakes the object this component sits on. Placement
 * picks the best fitting row of cameraConfigs and moves the camera's own object, while a shake
 * offsets this component's object around a remembered rest position. Overlapping shakes and
 * onDisable share that rest position and a running id, which together decide who may still move
 * the object and who puts it back.
 */
#include "game/progress/CameraParentController.h"

#include <cmath>

#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"

namespace Quillory {

void CameraParentController::awake() {
    // A camera that is already set is kept; the search below, children first and then the world's
    // main camera, only fills a gap.
    if (cam)
        return;
    cam = object().getComponentInChildren<engine::Camera>(true);
    if (!cam)
        cam = engine::Camera::main(world());
}

engine::Camera* CameraParentController::MainCamera() const {
    return cam.get();
}

engine::Object* CameraParentController::CameraTrans() const {
    return cam ? &cam->object() : nullptr;
}

void CameraParentController::SetCameraWithLevel(int gridWidth, int gridHeight) {
    engine::Object* camera = CameraTrans();
    if (!camera)
        return;
    const float screen = world().services().get<engine::Screen>().aspect();
    // Lower is better: the height class first, then how far the row's aspect is from the screen's.
    auto rank = [&](const CameraConfig& c) {
        // A row for every height loses 1000 points to one made for this height, far more than
        // shape can add in practice, so height is settled first.
        const float heightClass = gridHeight != 0 && c.gridHeight == 0 ? 1.0f : 0.0f;
        // The logarithm treats too wide and too narrow alike: a row of twice or half the screen's
        // aspect scores about 0.69 either way. The flat 100 puts a row for any screen behind rows
        // framed for a similar shape.
        const float shape =
            c.aspect > 0.0f && screen > 0.0f ? std::fabs(std::log(c.aspect / screen)) : 100.0f;
        return heightClass * 1000.0f + shape;
    };
    const CameraConfig* best = nullptr;
    for (const CameraConfig& config : cameraConfigs) {
        if (config.gridWidth != gridWidth)
            continue;
        // A height of 0 on either side matches everything; only two different known heights rule a
        // row out.
        if (gridHeight != 0 && config.gridHeight != 0 && config.gridHeight != gridHeight)
            continue;
        // Strictly lower, so among equal rows the earliest in the table stays.
        if (!best || rank(config) < rank(*best))
            best = &config;
    }
    // Without a row for this width the camera stays where it is.
    if (best)
        camera->setPosition({camera->position().x, best->camYPos, best->camZPos});
}

void CameraParentController::Shake(float delay) {
    startRoutine(CRShake(delay));
}

engine::Routine CameraParentController::CRShake(float delay) {
    co_await engine::WaitForSeconds{delay};
    // The id is taken after the delay, so a shake that is still waiting does not cut short the one
    // running.
    const int id = ++shakeId_;
    // Taken only when no shake is under way; otherwise a second shake would adopt a displaced
    // position as its rest position and leave the object there.
    if (!shakeOrigin_)
        shakeOrigin_ = object().position();
    const glm::vec3 origin = *shakeOrigin_;
    // Time drains at decreaseFactor per second, so a duration of 1 with a factor of 2 shakes for
    // about half a second.
    float budget = shakeDuration;
    while (budget > 0.0f) {
        const glm::vec3 r = world().random().insideUnitSphere();
        object().setPosition(origin + glm::vec3(r.x * shakeAmount, r.y * shakeAmount, 0.0f));
        co_await engine::NextFrame{};
        if (id != shakeId_)
            co_return;  // a newer shake has taken over
        budget -= static_cast<float>(world().time().deltaTime) * decreaseFactor;
    }
    // Only the newest shake gets here. Clearing the origin lets the next shake start from wherever
    // the object stands then.
    object().setPosition(origin);
    shakeOrigin_.reset();
}

// Puts the object back when it is disabled in mid-shake. The new id makes an interrupted shake end
// without moving the object, should it resume.
void CameraParentController::onDisable() {
    if (!shakeOrigin_)
        return;
    object().setPosition(*shakeOrigin_);
    shakeOrigin_.reset();
    ++shakeId_;
}

// Absent keys keep their current values. On an error, numbers read before it stay applied, but the
// camera rows are replaced only once every row has passed.
bool CameraParentController::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    const std::pair<const char*, float*> floats[] = {{"shakeDuration", &shakeDuration},
                                                     {"shakeAmount", &shakeAmount},
                                                     {"decreaseFactor", &decreaseFactor}};
    for (const auto& [name, field] : floats) {
        auto it = props.find(name);
        if (it == props.end())
            continue;
        if (!it->is_number()) {
            error = std::string("\"") + name + "\" must be a number";
            return false;
        }
        *field = it->get<float>();
    }
    if (auto it = props.find("cameraConfigs"); it != props.end()) {
        // A resource name instead of rows takes the rows of that table (Config/CameraConfigs holds
        // the authored rows of every shipped board width).
        std::optional<nlohmann::ordered_json> table;
        // The iterator is redirected into table, which is declared outside this block so that it
        // outlives the loop over the rows.
        if (it->is_string()) {
            table = world().resources().json(it->get<std::string>());
            if (!table || !table->contains("cameraConfigs")) {
                error = "\"cameraConfigs\" names a resource without a \"cameraConfigs\" table";
                return false;
            }
            it = table->find("cameraConfigs");
        }
        if (!it->is_array()) {
            error = "\"cameraConfigs\" must be an array";
            return false;
        }
        std::vector<CameraConfig> configs;
        for (const auto& row : *it) {
            CameraConfig c;
            // A missing member passes and takes the CameraConfig default, such as a width of 8; a
            // present one must have the right type, so a gridWidth of 8.0 is refused.
            auto member = [&row](const char* name, bool integer) {
                auto m = row.find(name);
                return m == row.end() || (integer ? m->is_number_integer() : m->is_number());
            };
            if (!row.is_object() || !member("gridWidth", true) || !member("camYPos", false) ||
                !member("camZPos", false) || !member("gridHeight", true) || !member("aspect", false)) {
                error =
                    "every \"cameraConfigs\" entry is an object with integers gridWidth, gridHeight and "
                    "numbers camYPos, camZPos, aspect";
                return false;
            }
            c.gridWidth = row.value("gridWidth", c.gridWidth);
            c.camYPos = row.value("camYPos", c.camYPos);
            c.camZPos = row.value("camZPos", c.camZPos);
            c.gridHeight = row.value("gridHeight", c.gridHeight);
            c.aspect = row.value("aspect", c.aspect);
            configs.push_back(c);
        }
        cameraConfigs = std::move(configs);
    }
    return true;
}

}  // namespace Quillory
