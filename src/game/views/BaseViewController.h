#pragma once
// The base of every view: the two lifecycle hooks the view manager calls, and the small kit of timed
// UI animations the views use (move, scale, fade) plus the scene change through "Loading".
//
// Each CR... operation returns its routine without starting it; the plain-named one starts it on the
// view itself, so closing (deactivating) the view ends its animations. The animations advance once
// per frame by the frame time and follow EaseOutQuart of the elapsed fraction, clamped to [0, 1].
#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "game/views/ViewType.h"

namespace engine::ui {
class OpacityGroup;
class UiRect;
}  // namespace engine::ui

namespace Quillory {

class BaseViewController : public engine::Component {
  public:
    using Callback = std::function<void()>;

    ViewType viewType = ViewType::HOME_VIEW;
    ViewType GetViewType() const { return viewType; }

    // Start the entrance animations and fill the texts / reset to the hidden state and deactivate.
    virtual void OnShow() {}
    virtual void OnClose() {}

    engine::RoutineHandle MoveRect(engine::ui::UiRect* rect, glm::vec2 startPos, glm::vec2 endPos,
                                   float movingTime, Callback callback = {});
    engine::RoutineHandle ScaleRect(engine::ui::UiRect* rect, glm::vec2 startScale, glm::vec2 endScale,
                                    float scalingTime, Callback callback = {});
    engine::RoutineHandle FadeInGroup(engine::ui::OpacityGroup* group, float fadingTime, float delay,
                                      Callback callback = {});
    engine::RoutineHandle FadeOutGroup(engine::ui::OpacityGroup* group, float fadingTime,
                                       Callback callback = {});
    engine::RoutineHandle LoadScene(std::string sceneName, float delay);

    static engine::Routine CRMoveRect(engine::ui::UiRect* rect, glm::vec2 startPos, glm::vec2 endPos,
                                      float movingTime, Callback callback);
    static engine::Routine CRScaleRect(engine::ui::UiRect* rect, glm::vec2 startScale, glm::vec2 endScale,
                                       float scalingTime, Callback callback);
    static engine::Routine CRFadeInGroup(engine::ui::OpacityGroup* group, float fadingTime, float delay,
                                         Callback callback);
    static engine::Routine CRFadeOutGroup(engine::ui::OpacityGroup* group, float fadingTime,
                                          Callback callback);
    static engine::Routine CRLoadScene(engine::World* world, std::string sceneName, float delay);

    // The eased fraction of the animations: EaseOutQuart(t / duration) clamped to [0, 1].
    static float EasedFraction(float t, float duration);

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    // A child below this view by path, or absent (logged as a warning naming the view).
    engine::Object* Child(const std::string& path) const;
    template <class T>
    T* ChildComponent(const std::string& path) const;
};

}  // namespace Quillory

#include "engine/core/Object.h"

namespace Quillory {

template <class T>
T* BaseViewController::ChildComponent(const std::string& path) const {
    engine::Object* o = Child(path);
    return o ? o->getComponent<T>() : nullptr;
}

}  // namespace Quillory
