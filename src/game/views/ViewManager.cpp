/*
 * Loads the game's views from their templates and switches between them. Waking leads to one
 * creation pass that fills an array of slots, with each loaded view closed again straight away.
 * Showing a view closes the current one, maps the requested type to its slot and opens what is
 * there. The typed getters go through the same slot lookup.
 */
#include "game/views/ViewManager.h"

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "engine/ui/EventDispatcher.h"
#include "game/views/BaseViewController.h"
#include "game/views/HomeViewController.h"
#include "game/views/IAPViewController.h"
#include "game/views/LevelViewController.h"
#include "game/views/LoadingViewController.h"
#include "game/views/ViewComponents.h"

namespace Quillory {

namespace {

// Position links this table to viewTemplates and views_, so all three must keep the same order.
// The enum has gaps and cannot serve as an index: LEVEL_VIEW is 8 but sits in slot 6.
constexpr std::array<ViewType, ViewManager::TemplateCount> SlotTypes{
    ViewType::IAP_VIEW,    ViewType::HOME_VIEW,    ViewType::LOADING_VIEW, ViewType::INGAME_VIEW,
    ViewType::REVIVE_VIEW, ViewType::ENDGAME_VIEW, ViewType::LEVEL_VIEW};

}  // namespace

int ViewManager::Slot(ViewType viewType) {
    for (int i = 0; i < TemplateCount; ++i)
        if (SlotTypes[static_cast<std::size_t>(i)] == viewType)
            return i;
    return -1;
}

void ViewManager::awake() {
    Singleton::awake();
    // A rejected later manager must stop here, or it would load a second set of views.
    if (rejected())
        return;
    object().setPersistent(true);
    if (object().childCount() > 0)
        return;
    CreateViews();
}

void ViewManager::CreateViews() {
    // Has to come before the first load, which looks up the templates' components by name.
    RegisterViewComponents();
    for (int i = 0; i < TemplateCount; ++i) {
        const std::string& path = viewTemplates[static_cast<std::size_t>(i)];
        if (path.empty())
            continue;
        engine::Object* view = engine::prefab::load(world(), path, &object());
        if (!view)
            continue;
        auto* controller = view->getComponent<BaseViewController>();
        if (!controller) {
            engine::log::error("ViewManager: the view template has no view controller. path={}", path);
            // A template without a controller could not be shown or closed, so its object is
            // removed and the slot stays empty while the other views still load.
            view->destroy();
            continue;
        }
        views_[static_cast<std::size_t>(i)] = controller;
        controller->OnClose();
    }
    if (createEventDispatcher) {
        engine::Object* events = world().createObject("EventSystem", &object());
        events->addComponent<engine::ui::EventDispatcher>();
    }
}

void ViewManager::OnShowView(ViewType viewType) {
    // Closing comes first, so showing the current view again closes and reopens it.
    if (BaseViewController* current = current_.get())
        current->OnClose();
    const int slot = Slot(viewType);
    if (slot < 0)
        return;
    BaseViewController* view = views_[static_cast<std::size_t>(slot)].get();
    if (view) {
        view->object().setActive(true);
        view->OnShow();
    }
    // A known type with an empty slot is still recorded as active, with no current view.
    activeViewType_ = viewType;
    current_ = view;
}

BaseViewController* ViewManager::View(ViewType viewType) const {
    const int slot = Slot(viewType);
    return slot < 0 ? nullptr : views_[static_cast<std::size_t>(slot)].get();
}

Quillory::IAPViewController* ViewManager::StoreView() const {
    // The cast gives null both for an empty slot and for a template whose controller is of another
    // class.
    return dynamic_cast<Quillory::IAPViewController*>(View(ViewType::IAP_VIEW));
}

Quillory::HomeViewController* ViewManager::HomeViewController() const {
    return dynamic_cast<Quillory::HomeViewController*>(View(ViewType::HOME_VIEW));
}

Quillory::LoadingViewController* ViewManager::LoadingViewController() const {
    return dynamic_cast<Quillory::LoadingViewController*>(View(ViewType::LOADING_VIEW));
}

Quillory::LevelViewController* ViewManager::LevelViewController() const {
    return dynamic_cast<Quillory::LevelViewController*>(View(ViewType::LEVEL_VIEW));
}

bool ViewManager::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    // Without the property the default paths stay in place.
    if (!props.contains("viewTemplates"))
        return true;
    const auto& list = props["viewTemplates"];
    if (!list.is_array() || list.size() != TemplateCount) {
        error = "\"viewTemplates\" must be an array of seven resource paths";
        return false;
    }
    for (std::size_t i = 0; i < TemplateCount; ++i) {
        if (!list[i].is_string()) {
            error = "\"viewTemplates\" must hold strings";
            return false;
        }
        viewTemplates[i] = list[i].get<std::string>();
    }
    return true;
}

}  // namespace Quillory
