#include "online/ui/OnlineToast.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "engine/ui/RoundedPicture.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace online {
namespace {

// Ends its panel when its time is up; the panel hosts it, so a panel destroyed earlier takes it along.
class ToastLife : public engine::Component {
  public:
    float seconds = OnlineToast::LifeSeconds;

  protected:
    void start() override { startRoutine(CRExpire(&object(), seconds)); }

  private:
    // Being static, the routine keeps its own copies of the panel pointer and the duration and
    // does not read the component after the wait.
    static engine::Routine CRExpire(engine::Object* panel, float seconds) {
        co_await engine::WaitForSeconds{seconds};
        panel->destroy();
    }
};

// The canvas is looked up by name on each call instead of being cached, so no pointer is left over
// from another world. If the named object has no Canvas, a new one is created.
engine::ui::Canvas& ToastCanvas(engine::World& world) {
    if (engine::Object* root = world.find(OnlineToast::CanvasName)) {
        if (auto* canvas = root->getComponent<engine::ui::Canvas>()) {
            // The order is only raised: a canvas already at 25000 keeps that, and one at 100 goes
            // to 20000.
            canvas->sortingOrder = std::max(canvas->sortingOrder, OnlineToast::ToastSortingOrder);
            return *canvas;
        }
    }
    auto* canvas = engine::ui::Canvas::createOverlay(
        world, OnlineToast::CanvasName, OnlineToast::ToastSortingOrder, {1080.0f, 1920.0f}, 0.5f, true);
    canvas->receivesTouches = true;
    return *canvas;
}

// What the screen shows at a place, in screen pixels.
struct Content {
    glm::vec4 box;
    bool pressable;  // a button a player can reach, or a message still up (never to be covered)
};

// Where the screen shows something a player reads or presses: the texts, the buttons and the solid
// panels and cards of every canvas but the toasts' own, and the toasts already up (so new ones
// stack beside them). A full-screen picture (a screen's background, a dialog's veil) is no content
// of its own and hides or dims whatever was drawn before it, which then no longer counts.
std::vector<Content> Occupied(engine::World& world, const engine::ui::Canvas& toasts) {
    std::vector<Content> boxes;
    engine::ui::UiSystem& ui = engine::ui::UiSystem::ensure(world);
    ui.layout();
    const glm::vec2 screen = toasts.screenSize();
    auto add = [&](glm::vec4 b, const engine::ui::WalkState& state, bool pressable) {
        if (state.draw.clipped) {
            const glm::vec4 c = state.draw.clip;
            b = {std::max(b.x, c.x), std::max(b.y, c.y), std::min(b.z, c.z), std::min(b.w, c.w)};
        }
        if (b.z - b.x > 1.0f && b.w - b.y > 1.0f)
            boxes.push_back({b, pressable});
    };
    auto full = [&](const glm::vec4& b) {
        return b.x <= 1.0f && b.y <= 1.0f && b.z >= screen.x - 1.0f && b.w >= screen.y - 1.0f;
    };
    for (engine::ui::Canvas* canvas : ui.canvases()) {
        engine::ui::UiSystem::walk(*canvas, [&](engine::Object& o, const engine::ui::WalkState& state) {
            if (state.draw.alpha <= 0.01f)
                return;
            const glm::vec4 b = state.draw.frame.screenBounds();
            if (full(b)) {
                for (const auto& c : o.components())
                    if (auto* g = dynamic_cast<engine::ui::Graphic*>(c.get());
                        g && g->enabled() && g->color.w > 0.01f) {
                        boxes.clear();
                        break;
                    }
                return;
            }
            if (canvas == &toasts) {
                if (o.name() == OnlineToast::PanelName)
                    add(b, state, true);
                return;
            }
            const bool pressable =
                !state.raycastBlocked &&
                std::any_of(o.components().begin(), o.components().end(), [](const auto& c) {
                    auto* button = dynamic_cast<engine::ui::Selectable*>(c.get());
                    return button && button->enabled();
                });
            if (pressable) {
                add(b, state, true);
                return;
            }
            for (const auto& c : o.components()) {
                if (auto* label = dynamic_cast<engine::ui::Label*>(c.get());
                    label && label->enabled() && !label->text.empty() && label->color.w > 0.01f) {
                    add(b, state, false);
                    break;
                }
                if (auto* g = dynamic_cast<engine::ui::Graphic*>(c.get());
                    g && g->enabled() && g->color.w * state.draw.alpha >= 0.5f) {
                    add(b, state, false);
                    break;
                }
            }
        });
    }
    return boxes;
}

// Where the panel goes: its middle, as fractions of the screen (x from the left, y from the
// bottom), and its size in canvas units.
struct Place {
    glm::vec2 at;
    glm::vec2 size;
};

// The place nearest the usual one (the usual height, across the middle) at which the panel covers
// nothing on the screen; failing that, the nearest at which it covers nothing a player can press
// (`covers` then says so), trying the panel narrower (its text in more lines) last; absent when
// every place covers a button. Heights nearer the usual one come first, and at one height the
// middle before a place to either side. `sizes` holds the panel's size, then narrower ones.
std::optional<Place> FreePlace(engine::World& world, const engine::ui::Canvas& canvas,
                               const std::vector<glm::vec2>& sizes, bool& covers) {
    const std::vector<Content> occupied = Occupied(world, canvas);
    const glm::vec2 screen = canvas.screenSize();
    const float margin = OnlineToast::EdgeMargin * canvas.scaleFactor();
    auto freeAt = [&](glm::vec2 at, glm::vec2 size, bool pressablesOnly) {
        const glm::vec2 c = at * screen;
        const glm::vec2 half = size * canvas.scaleFactor() * 0.5f;
        if (c.y - half.y < margin || c.y + half.y > screen.y - margin || c.x - half.x < margin ||
            c.x + half.x > screen.x - margin)
            return false;
        const glm::vec4 b{c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y};
        for (const Content& o : occupied)
            if ((o.pressable || !pressablesOnly) && std::min(b.z, o.box.z) > std::max(b.x, o.box.x) &&
                std::min(b.w, o.box.w) > std::max(b.y, o.box.y))
                return false;
        return true;
    };
    constexpr float step = 0.01f;
    auto search = [&](glm::vec2 size, bool pressablesOnly, bool aside) -> std::optional<Place> {
        for (int i = 0; i <= 100; ++i)
            for (float y : {OnlineToast::UsualHeight + step * static_cast<float>(i),
                            OnlineToast::UsualHeight - step * static_cast<float>(i)}) {
                if (y <= 0.0f || y >= 1.0f)
                    continue;
                for (int j = aside ? 1 : 0; j <= (aside ? 50 : 0); ++j)
                    for (float x : {0.5f - step * static_cast<float>(j), 0.5f + step * static_cast<float>(j)})
                        if (freeAt({x, y}, size, pressablesOnly))
                            return Place{{x, y}, size};
            }
        return std::nullopt;
    };
    covers = false;
    for (bool aside : {false, true})
        if (std::optional<Place> place = search(sizes.front(), false, aside))
            return place;
    covers = true;
    if (std::optional<Place> place = search(sizes.front(), true, false))
        return place;
    for (const glm::vec2 size : sizes)
        if (std::optional<Place> place = search(size, true, true))
            return place;
    return std::nullopt;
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
    panelRect.setAnchors({0.5f, UsualHeight});
    panelRect.pivot = {0.5f, 0.5f};
    panelRect.anchoredPosition = {0.0f, 0.0f};
    // A veil behind the card, shown only when no height leaves the screen's content clear.
    engine::Object* veil = world.createObject("Veil", panel);
    auto& veilRect = engine::ui::rectOf(*veil);
    veilRect.stretchToParent();
    auto* dim = veil->addComponent<engine::ui::Picture>();
    dim->color = VeilColor;
    dim->raycastTarget = false;
    veil->setActive(false);
    engine::Object* card = world.createObject("Card", panel);
    engine::ui::rectOf(*card).stretchToParent();
    auto* background = card->addComponent<engine::ui::RoundedPicture>();
    background->color = CardColor;
    background->radius = CornerRadius;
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
    label->bold = true;
    label->wrap = true;
    label->raycastTarget = false;

    // The unwrapped width, so any text that has to wrap takes the widest panel.
    const float width =
        std::clamp(std::min(label->preferredWidth(), MaxTextWidth) + PaddingX, MinWidth, MaxWidth);
    const float height = std::max(MinHeight, label->preferredHeightForWidth(MaxTextWidth) + PaddingY);
    panelRect.sizeDelta = {width, height};

    // Narrower panels, for a screen whose only places clear of buttons are narrow.
    std::vector<glm::vec2> sizes{{width, height}};
    for (float share : {0.9f, 0.8f, 0.7f})
        if (const float narrower = width * share; narrower >= MinWidth)
            sizes.emplace_back(
                narrower,
                std::max(MinHeight, label->preferredHeightForWidth(narrower - PaddingX) + PaddingY));

    panel->setActive(false);  // not content of its own while its place is chosen
    bool covers = false;
    const std::optional<Place> place = FreePlace(world, canvas, sizes, covers);
    panel->setActive(true);
    if (place) {
        panelRect.setAnchors(place->at);
        panelRect.sizeDelta = place->size;
    }
    if (covers) {
        const glm::vec2 size = canvas.size();
        veilRect.sizeDelta = {size.x * 2.0f, size.y * 2.0f};
        veil->setActive(true);
    }

    panel->addComponent<ToastLife>()->seconds = seconds;
    return panel;
}

}  // namespace online
