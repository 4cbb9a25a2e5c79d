/*
 * Puts a waiting card with a message and three pulsing dots over the screen and holds back presses
 * until it is hidden. Show finds or makes the canvas, builds the overlay once and after that just
 * changes its message; Hide destroys it. One shared reference links Show, Hide and instance(), and
 * it counts only while its overlay belongs to the current world. Build fills in the label and the
 * dots that Show and update then work on.
 */
#include "online/application/purchase/PaymentWaitingOverlay.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "engine/ui/RoundedPicture.h"
#include "engine/ui/UiRect.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/UIBlock.h"

namespace online {
namespace {

engine::Ref<PaymentWaitingOverlay>& Current() {
    static engine::Ref<PaymentWaitingOverlay> overlay;
    return overlay;
}

// An object of this name without a Canvas component does not count as found; a new canvas is then
// made.
engine::ui::Canvas& OverlayCanvas(engine::World& world) {
    if (engine::Object* root = world.find(PaymentWaitingOverlay::CanvasName))
        if (auto* canvas = root->getComponent<engine::ui::Canvas>())
            return *canvas;
    auto* canvas =
        engine::ui::Canvas::createOverlay(world, PaymentWaitingOverlay::CanvasName,
                                          PaymentWaitingOverlay::SortingOrder, {540.0f, 960.0f}, 0.5f, true);
    canvas->scaleMode = engine::ui::ScaleMode::Expand;
    canvas->receivesTouches = true;
    return *canvas;
}

std::string DefaultMessage() {
    // Text equal to the key counts as a missing entry, just like empty text, so the player does
    // not get to read the raw key.
    const std::string text = ConfigCtrl::GetStringByKey("payment_processing");
    return text.empty() || text == "payment_processing" ? std::string("Processing payment...") : text;
}

}  // namespace

PaymentWaitingOverlay* PaymentWaitingOverlay::instance() {
    PaymentWaitingOverlay* overlay = Current().get();
    // An overlay left in another world is not reported, so Show builds a new one in the current
    // world instead of changing the old one.
    if (overlay && &overlay->world() != engine::World::current())
        return nullptr;
    return overlay;
}

void PaymentWaitingOverlay::Show(std::string_view message) {
    engine::World* world = engine::World::current();
    if (!world)
        return;
    PaymentWaitingOverlay* overlay = instance();
    if (!overlay) {
        engine::ui::Canvas& canvas = OverlayCanvas(*world);
        engine::Object* root = world->createObject(ObjectName, &canvas.object());
        engine::ui::rectOf(*root).stretchToParent();
        overlay = root->addComponent<PaymentWaitingOverlay>();
        overlay->Build();
        Current() = overlay;
    }
    // This part also runs for an overlay that is already up: a second Show raises it above its
    // siblings and replaces the message without stacking a second card.
    overlay->object().setAsLastSibling();
    if (engine::ui::Label* label = overlay->messageText())
        label->text = message.empty() ? DefaultMessage() : std::string(message);
    overlay->object().setActive(true);
}

void PaymentWaitingOverlay::Hide() {
    if (PaymentWaitingOverlay* overlay = instance())
        overlay->object().destroy();
    // Cleared even when instance() found nothing, so a reference into another world goes too, and
    // no caller sees the old overlay after Hide, whenever onDestroy runs.
    Current() = nullptr;
}

void PaymentWaitingOverlay::onDestroy() {
    // A newer overlay may already be registered when an old one is destroyed, so only the
    // registered one clears the reference.
    if (Current().get() == this)
        Current() = nullptr;
}

void PaymentWaitingOverlay::Build() {
    engine::World& w = world();
    engine::Object* blocker = w.createObject("Blocker", &object());
    engine::ui::rectOf(*blocker).stretchToParent();
    blocker->addComponent<UIBlock>();

    engine::Object* dimmer = w.createObject("Dimmer", &object());
    engine::ui::rectOf(*dimmer).stretchToParent();
    auto* dim = dimmer->addComponent<engine::ui::Picture>();
    dim->color = {0.0f, 0.0f, 0.0f, 0.35f};
    dim->raycastTarget = false;

    engine::Object* panel = w.createObject("Panel", &object());
    auto& panelRect = engine::ui::rectOf(*panel);
    panelRect.setAnchors({0.5f, 0.5f});
    panelRect.pivot = {0.5f, 0.5f};
    panelRect.anchoredPosition = {0.0f, 0.0f};
    panelRect.sizeDelta = {440.0f, 140.0f};
    auto* background = panel->addComponent<engine::ui::RoundedPicture>();
    background->color = {20.0f / 255.0f, 30.0f / 255.0f, 45.0f / 255.0f, 235.0f / 255.0f};
    background->radius = 36.0f;
    background->raycastTarget = false;

    engine::Object* message = w.createObject("Message", panel);
    auto& messageRect = engine::ui::rectOf(*message);
    messageRect.anchorMin = {0.1f, 0.2f};
    messageRect.anchorMax = {0.9f, 0.8f};
    // With a zero sizeDelta the anchors alone set the box: 0.8 of 440 by 0.6 of 140, so 352 x 84,
    // starting 28 above the panel's bottom edge.
    messageRect.sizeDelta = {0.0f, 0.0f};
    messageRect.anchoredPosition = {0.0f, 0.0f};
    auto* label = message->addComponent<engine::ui::Label>();
    label->fontSize = FontSize;
    label->bold = true;
    label->alignment = engine::ui::TextAlignment::MiddleCenter;
    label->color = {1.0f, 1.0f, 1.0f, 1.0f};
    label->wrap = true;
    label->raycastTarget = false;
    messageText_ = label;

    // Three dots under the message that brighten in turn: the purchase is still on its way.
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        engine::Object* dot = w.createObject("Dot", panel);
        auto& r = engine::ui::rectOf(*dot);
        r.setAnchors({0.5f, 0.0f});
        r.pivot = {0.5f, 0.5f};
        // For i = 0, 1, 2 the x offset is -22, 0 and 22. Centred 14 above the bottom edge and 12
        // high, the dots span 8 to 20 and stay clear of the message box.
        r.anchoredPosition = {(static_cast<float>(i) - 1.0f) * 22.0f, 14.0f};
        r.sizeDelta = {12.0f, 12.0f};
        auto* picture = dot->addComponent<engine::ui::RoundedPicture>();
        picture->color = {1.0f, 0.831f, 0.231f, 1.0f};  // the game's gold, #FFD43B
        picture->radius = 6.0f;
        picture->raycastTarget = false;
        dots_[i] = picture;
    }
    // A step of zero time sets the alphas at once: the first dot starts bright, the other two at
    // 0.35.
    update(0.0f);
}

void PaymentWaitingOverlay::update(float dt) {
    pulse_ = std::fmod(pulse_ + dt / DotPeriod, 1.0f);
    for (std::size_t i = 0; i < dots_.size(); ++i)
        if (engine::ui::Graphic* dot = dots_[i].get()) {
            // Each dot is bright for a third of the period, 0.3 s. At pulse_ 0.5 the values are
            // 1.5, 0.5 and -0.5, so only the middle dot is lit.
            const float lit = pulse_ * 3.0f - static_cast<float>(i);
            dot->color.w = lit >= 0.0f && lit < 1.0f ? 1.0f : 0.35f;
        }
}

}  // namespace online
