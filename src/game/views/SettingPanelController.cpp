/*
 * Connects the settings controls to the saved player data and the sound manager. The sliders hold
 * the volumes while the panel is open: OnShow loads them from the saved values, and each change is
 * saved, applied and then shown by UpdateImages. The on/off pills only move their slider, so a tap
 * takes the same path as a drag. The colour-blind switch has no such control behind it and works
 * straight on the saved flag. Signing out is answered through a callback that may outlive the
 * panel.
 */
#include "game/views/SettingPanelController.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiRect.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/SoundManager.h"
#include "game/services/ShareManager.h"
#include "game/views/BaseViewController.h"
#include "game/views/IOnlineActions.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

using engine::ui::Button;
using engine::ui::Slider;
using engine::ui::UiRect;

namespace {

// Logs a missing child and returns null, so a misnamed prefab path leaves a trace in the log while
// the callers skip that control.
engine::Object* Find(engine::Object& root, const char* path) {
    engine::Object* o = root.find(path);
    if (!o)
        engine::log::warning("SettingPanelController: no child \"{}\".", path);
    return o;
}

// Null means either no such child, which Find logs, or a child without a T, which passes silently.
template <class T>
T* FindComponent(engine::Object& root, const char* path) {
    engine::Object* o = Find(root, path);
    return o ? o->getComponent<T>() : nullptr;
}

void OnClick(engine::Object& root, const char* path, std::function<void()> handler, const void* owner) {
    if (auto* button = FindComponent<Button>(root, path))
        button->onClick.add(std::move(handler), owner);
}

// Exactly one of the two is active afterwards when both exist; either may be null.
void ShowPair(engine::Object* on, engine::Object* off, bool audible) {
    if (on)
        on->setActive(audible);
    if (off)
        off->setActive(!audible);
}

}  // namespace

void SettingPanelController::awake() {
    engine::Object& root = object();
    mainPanelTrans_ = FindComponent<UiRect>(root, "MainPanel");
    soundSlider_ = FindComponent<Slider>(root, "MainPanel/SoundRow/SoundSlider");
    musicSlider_ = FindComponent<Slider>(root, "MainPanel/MusicRow/MusicSlider");
    soundOnTrans_ = Find(root, "MainPanel/SoundRow/SoundOn");
    soundOffTrans_ = Find(root, "MainPanel/SoundRow/SoundOff");
    musicOnTrans_ = Find(root, "MainPanel/MusicRow/MusicOn");
    musicOffTrans_ = Find(root, "MainPanel/MusicRow/MusicOff");
    colorBlindOnTrans_ = Find(root, "MainPanel/ColorBlindRow/Toggle/On");
    colorBlindOffTrans_ = Find(root, "MainPanel/ColorBlindRow/Toggle/Off");
    if (Slider* s = soundSlider_.get())
        s->onValueChanged.add([this](float) { OnSoundValueChanged(); }, this);
    if (Slider* s = musicSlider_.get())
        s->onValueChanged.add([this](float) { OnMusicValueChanged(); }, this);
    OnClick(
        root, "MainPanel/ColorBlindRow/Toggle", [this] { OnClickColorBlindToggle(); }, this);
    OnClick(
        root, "MainPanel/RateButton", [this] { OnClickRateAppButton(); }, this);
    // Both pictures of a pill get the same handler: only one of them is active at a time, and
    // TogglePill decides the direction from the slider, not from which was tapped.
    OnClick(
        root, "MainPanel/SoundRow/SoundOn", [this] { OnClickSoundPill(); }, this);
    OnClick(
        root, "MainPanel/SoundRow/SoundOff", [this] { OnClickSoundPill(); }, this);
    OnClick(
        root, "MainPanel/MusicRow/MusicOn", [this] { OnClickMusicPill(); }, this);
    OnClick(
        root, "MainPanel/MusicRow/MusicOff", [this] { OnClickMusicPill(); }, this);
    OnClick(
        root, "MainPanel/LogoutButton", [this] { OnClickLogoutButton(); }, this);
    OnClick(
        root, "MainPanel/CloseButton", [this] { OnClickCloseButton(); }, this);
}

engine::RoutineHandle SettingPanelController::ScaleRect(UiRect* rect, glm::vec2 startScale,
                                                        glm::vec2 endScale, float scalingTime) {
    return startRoutine(BaseViewController::CRScaleRect(rect, startScale, endScale, scalingTime, {}));
}

// Does not activate the object itself, which OnHide deactivates, so the caller has to do that for
// the panel to be seen again.
void SettingPanelController::OnShow() {
    ScaleRect(mainPanelTrans_.get(), {0.0f, 0.0f}, {1.0f, 1.0f}, 0.5f);
    // Set without notifying, so that opening the panel does not save the values back or update the
    // volumes; UpdateImages therefore has to be called by hand below, after both sliders are set.
    if (Slider* s = soundSlider_.get())
        s->setValueWithoutNotify(PlayerDataHandler::GetSoundValue());
    if (Slider* s = musicSlider_.get())
        s->setValueWithoutNotify(PlayerDataHandler::GetMusicValue());
    UpdateImages();
}

void SettingPanelController::OnHide() {
    if (UiRect* panel = mainPanelTrans_.get())
        panel->object().setLocalScale({0.0f, 0.0f, 0.0f});
    object().setActive(false);
}

// Reads the volumes from the sliders, not from the saved data, so they must be up to date first.
// Only an exact 0 counts as off: a volume of 0.01 still shows the "on" picture.
void SettingPanelController::UpdateImages() {
    if (const Slider* s = soundSlider_.get())
        ShowPair(soundOnTrans_.get(), soundOffTrans_.get(), s->value() != 0.0f);
    if (const Slider* s = musicSlider_.get())
        ShowPair(musicOnTrans_.get(), musicOffTrans_.get(), s->value() != 0.0f);
    ShowPair(colorBlindOnTrans_.get(), colorBlindOffTrans_.get(), PlayerDataHandler::IsColorBlindAid());
}

void SettingPanelController::OnClickColorBlindToggle() {
    ViewSounds::PlayButton();
    // The saved flag is the switch's only state, so it is turned over first and UpdateImages then
    // reads it back.
    PlayerDataHandler::UpdateColorBlindAid(!PlayerDataHandler::IsColorBlindAid());
    UpdateImages();
}

void SettingPanelController::OnSoundValueChanged() {
    // Saved before UpdateVolumes, which is handed no value of its own.
    if (const Slider* s = soundSlider_.get())
        PlayerDataHandler::UpdateSoundValue(s->value());
    if (SoundManager* sound = SoundManager::Instance())
        sound->UpdateVolumes();
    UpdateImages();
}

void SettingPanelController::OnMusicValueChanged() {
    if (const Slider* s = musicSlider_.get())
        PlayerDataHandler::UpdateMusicValue(s->value());
    if (SoundManager* sound = SoundManager::Instance())
        sound->UpdateVolumes();
    UpdateImages();
}

void SettingPanelController::OnClickRateAppButton() {
    ViewSounds::PlayButton();
    if (ShareManager* share = ShareManager::Instance())
        share->OpenAppUrl();
}

// Turns a volume off, or back on, through its slider. A tap at 0.6 keeps 0.6 in restore and sets
// 0; the next tap sets 0.6 again. Each volume needs its own restore variable, or one pill would
// bring back the other's level.
void SettingPanelController::TogglePill(engine::ui::Slider* slider, float& restore) {
    ViewSounds::PlayButton();
    if (!slider)
        return;
    if (slider->value() != 0.0f) {
        restore = slider->value();
        // Uses setValue, not the variant without notification, because saving, applying and
        // redrawing all hang on the slider's change handler.
        slider->setValue(0.0f);
    } else {
        // A restore of 0 means no pill has muted this volume since the panel was created, for
        // instance when it was already 0 on opening; the slider then goes to its maximum.
        slider->setValue(restore > 0.0f ? restore : slider->maxValue);
    }
}

void SettingPanelController::OnClickSoundPill() {
    TogglePill(soundSlider_.get(), soundRestore_);
}

void SettingPanelController::OnClickMusicPill() {
    TogglePill(musicSlider_.get(), musicRestore_);
}

void SettingPanelController::OnClickLogoutButton() {
    ViewSounds::PlayButton();
    // The panel may be gone by the time the sign-out answers (a success restarts the scenes).
    engine::Ref<SettingPanelController> self(this);
    // The world is captured on its own because it cannot be reached through a panel that is gone;
    // it has to outlive the request.
    engine::World* host = &world();
    // The callback holds the Ref and not this, and asks it again when the answer comes. Either
    // branch ends in the same static function, so a failure is reported with or without the panel.
    host->services().get<IOnlineActions>().SignOut([self, host](bool success, const std::string& message) {
        if (SettingPanelController* panel = self.get())
            panel->OnAccountActionCompleted(success, message);
        else
            OnAccountActionFailedText(*host, success, message);
    });
}

void SettingPanelController::OnAccountActionCompleted(bool success, const std::string& message) {
    OnAccountActionFailedText(world(), success, message);
}

// Static and given the world, so that it needs no living panel.
void SettingPanelController::OnAccountActionFailedText(engine::World& world, bool success,
                                                       const std::string& message) {
    // On success the online layer takes over (the restart to the start scene).
    if (success)
        return;
    world.services().get<IOnlineActions>().FloatText(message.empty() ? std::string(AccountActionFailedText)
                                                                     : message);
}

void SettingPanelController::OnClickCloseButton() {
    ViewSounds::PlayButton();
    OnHide();
}

}  // namespace Quillory
