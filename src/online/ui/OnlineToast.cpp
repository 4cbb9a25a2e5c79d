#include "online/ui/OnlineToast.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "engine/ui/UiRect.h"

namespace online {
namespace {

// Ends its panel when its time is up; the panel hosts it, so a panel destroyed earlier takes it along.
class ToastLife : public engine::Component {
  public:
    float seconds = OnlineToast::LifeSeconds;

  protected:
    void start() override { startRoutine(CRExpire(&object(), seconds)); }

  private:
    static engine::Routine CRExpire(engine::Object* panel, float seconds) {
        co_await engine::WaitForSeconds{seconds};
        panel->destroy();
    }
};

engine::ui::Canvas& ToastCanvas(engine::World& world) {
    if (engine::Object* root = world.find(OnlineToast::CanvasName)) {
        if (auto* canvas = root->getComponent<engine::ui::Canvas>()) {
            canvas->sortingOrder = std::max(canvas->sortingOrder, OnlineToast::ToastSortingOrder);
            return *canvas;
        }
    }
    auto* canvas = engine::ui::Canvas::createOverlay(
        world, OnlineToast::CanvasName, OnlineToast::ToastSortingOrder, {1080.0f, 1920.0f}, 0.5f, true);
    canvas->receivesTouches = true;
    return *canvas;
}

}  // namespace

engine::Object* OnlineToast::Show(std::string_view message, float seconds) {
    engine::World* current = engine::World::current();
    if (!current)
        return nullptr;
    engine::World& world = *current;
    engine::ui::Canvas& canvas = ToastCanvas(world);

    engine::Object* panel = world.createObject(PanelName, &canvas.object());
    panel->setAsLastSibling();
    auto& panelRect = engine::ui::rectOf(*panel);
    panelRect.setAnchors({0.5f, 0.65f});
    panelRect.pivot = {0.5f, 0.5f};
    panelRect.anchoredPosition = {0.0f, 0.0f};
    auto* background = panel->addComponent<engine::ui::Picture>();
    background->color = {20.0f / 255.0f, 30.0f / 255.0f, 45.0f / 255.0f, 235.0f / 255.0f};
    background->raycastTarget = false;

    engine::Object* textObject = world.createObject("Message", panel);
    auto& textRect = engine::ui::rectOf(*textObject);
    textRect.stretchToParent();
    textRect.sizeDelta = {-PaddingX, -PaddingY};
    auto* label = textObject->addComponent<engine::ui::Label>();
    label->text = std::string(message);
    label->alignment = engine::ui::TextAlignment::MiddleCenter;
    label->color = {1.0f, 1.0f, 1.0f, 1.0f};
    label->fontSize = FontSize;
    label->wrap = true;
    label->raycastTarget = false;

    // The unwrapped width, so any text that has to wrap takes the widest panel.
    const float width =
        std::clamp(std::min(label->preferredWidth(), MaxTextWidth) + PaddingX, MinWidth, MaxWidth);
    const float height = std::max(MinHeight, label->preferredHeightForWidth(MaxTextWidth) + PaddingY);
    panelRect.sizeDelta = {width, height};

    panel->addComponent<ToastLife>()->seconds = seconds;
    return panel;
}

}  // namespace online
