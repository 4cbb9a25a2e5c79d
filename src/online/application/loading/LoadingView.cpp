/*
 * Keeps two progress numbers: callers raise the target through SetProgress, and update moves the
 * displayed value towards it each frame, then redraws the bar, the dots and now and then the tip.
 * The paths read by loadProperties are turned into objects in awake, so they must be loaded before
 * the card wakes. The panels' own active flags serve as the error and overdue state, and a showing
 * error panel halts update. The callbacks handed to ShowError and ShowOverdue wait in members
 * until a button handler runs them.
 */
#include "online/application/loading/LoadingView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Properties.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiSystem.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/CustomLanguageKey.h"
#include "online/ui/OnlineViewLayer.h"

namespace online {

// The object CloseView hands to the view layer. It is set in OpenView and cleared together with
// _instance.
engine::Object* LoadingView::myView = nullptr;
LoadingView* LoadingView::_instance = nullptr;

namespace {

std::string Text(std::string_view key) {
    return ConfigCtrl::GetStringByKey(key);
}

void SetLabel(engine::ui::Label* label, std::string text) {
    if (label)
        label->text = std::move(text);
}

// Returns a view into the caller's characters, so they must outlive the result. A text of two
// spaces, "Connecting", a space and a line end has first 2 and last 11, which keeps 10 characters.
std::string_view Trim(std::string_view s) {
    constexpr std::string_view space = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(space);
    // A text of nothing but white space ends here; otherwise npos would go into the length
    // computed below.
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(space);
    return s.substr(first, last - first + 1);
}

// The first label below a button, inactive ones included: the button's caption.
engine::ui::Label* Caption(engine::ui::Button* button) {
    return button ? button->object().getComponentInChildren<engine::ui::Label>(true) : nullptr;
}

template <class T>
T* ComponentAt(const engine::Object& root, const std::string& path) {
    // An empty path means the asset did not name the part, so the root is not searched and the
    // part stays null.
    if (path.empty())
        return nullptr;
    engine::Object* o = root.find(path);
    return o ? o->getComponent<T>() : nullptr;
}

}  // namespace

void LoadingView::RegisterComponent() {
    engine::ui::registerUiComponents();
    if (!engine::ComponentRegistry::has("LoadingView"))
        engine::ComponentRegistry::add<LoadingView>("LoadingView");
}

LoadingView* LoadingView::OpenView() {
    if (_instance)
        return _instance;
    // Nothing is stored when there is no world or the asset fails below, so a later call tries
    // again from the start.
    if (!engine::World::current())
        return nullptr;
    RegisterComponent();
    auto* card =
        OnlineViewLayer::LoadViewController<LoadingView>(AssetPath, SortingOrder, "Loading", "LoadingView");
    if (!card)
        return nullptr;
    // awake sets _instance as well, but myView gets its object only here, and CloseView needs it.
    myView = &card->object();
    _instance = card;
    return card;
}

void LoadingView::CloseView() {
    if (!_instance)
        return;
    // Both statics are cleared before the layer is called, so code that runs during the close
    // finds no open card and may open a new one.
    engine::Object* view = myView;
    myView = nullptr;
    _instance = nullptr;
    OnlineViewLayer::CloseView(view);
}

bool LoadingView::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    using engine::ui::props::readString;
    // The chain stops at the first property that cannot be read; the paths after it keep the
    // values they had.
    return readString(props, "progressBar", progressBarPath_, error) &&
           readString(props, "errorPanel", errorPanelPath_, error) &&
           readString(props, "retryButton", retryButtonPath_, error) &&
           readString(props, "quitButton", quitButtonPath_, error) &&
           readString(props, "loadingText", loadingTextPath_, error) &&
           readString(props, "statusText", statusTextPath_, error) &&
           readString(props, "percentText", percentTextPath_, error) &&
           readString(props, "tipText", tipTextPath_, error) &&
           readString(props, "errorText", errorTextPath_, error) &&
           readString(props, "errorTipText", errorTipTextPath_, error) &&
           readString(props, "overduePanel", overduePanelPath_, error) &&
           readString(props, "overdueText", overdueTextPath_, error) &&
           readString(props, "overdueRetryButton", overdueRetryButtonPath_, error);
}

// References that are already set win over the asset's paths. Parts are found first, then state is
// reset, handlers connected, panels hidden and texts filled, because each later step reads the
// references found before it and skips the null ones.
void LoadingView::awake() {
    _instance = this;
    const engine::Object& root = object();
    if (!progressBar)
        progressBar = ComponentAt<engine::ui::Slider>(root, progressBarPath_);
    if (!errorPanel && !errorPanelPath_.empty())
        errorPanel = root.find(errorPanelPath_);
    if (!retryButton)
        retryButton = ComponentAt<engine::ui::Button>(root, retryButtonPath_);
    if (!quitButton)
        quitButton = ComponentAt<engine::ui::Button>(root, quitButtonPath_);
    if (!overduePanel && !overduePanelPath_.empty())
        overduePanel = root.find(overduePanelPath_);
    if (!overdueText)
        overdueText = ComponentAt<engine::ui::Label>(root, overdueTextPath_);
    if (!overdueRetryButton)
        overdueRetryButton = ComponentAt<engine::ui::Button>(root, overdueRetryButtonPath_);
    FindTexts();

    // Reset before SetStatusText and RefreshBar at the end, which draw from these fields.
    _targetProgress = _displayedProgress = 0.0f;
    _dotTimer = _tipTimer = 0.0f;
    _dotCount = 0;
    _tipIndex = 0;
    // The handlers capture this; passing this as the owner too lets onDestroy remove exactly
    // these.
    if (auto* b = retryButton.get())
        b->onClick.add([this] { OnRetryPressed(); }, this);
    if (auto* b = quitButton.get())
        b->onClick.add([this] { OnQuitPressed(); }, this);
    if (auto* b = overdueRetryButton.get())
        b->onClick.add([this] { OnOverdueRetryPressed(); }, this);
    if (auto* panel = errorPanel.get())
        panel->setActive(false);
    if (auto* panel = overduePanel.get())
        panel->setActive(false);

    SetLabel(loadingText.get(), Text(CustomLanguageKey::LoadingTitle));
    SetLabel(tipText.get(), Text(CustomLanguageKey::LoadingTipKeys[0]));
    SetLabel(errorTipText.get(), Text(CustomLanguageKey::LoadingErrorTip));
    SetLabel(Caption(retryButton.get()), Text(CustomLanguageKey::LoadingRetryButton));
    SetLabel(Caption(quitButton.get()), Text(CustomLanguageKey::LoadingQuitButton));
    SetLabel(Caption(overdueRetryButton.get()), Text(CustomLanguageKey::LoadingRetryButton));
    // The empty text selects the default status, so _status is filled before the first update
    // draws it.
    SetStatusText("");
    RefreshBar();
}

void LoadingView::onDestroy() {
    // A card closed through CloseView may be destroyed after a new one has opened; the statics
    // then belong to the new card and must stay.
    if (_instance == this) {
        _instance = nullptr;
        myView = nullptr;
    }
    if (auto* b = retryButton.get())
        b->onClick.removeAll(this);
    if (auto* b = quitButton.get())
        b->onClick.removeAll(this);
    if (auto* b = overdueRetryButton.get())
        b->onClick.removeAll(this);
}

// Tries the paths in order below the card's root. An object without a Label does not end the
// search, and null means no path led to one.
engine::ui::Label* LoadingView::FindText(std::initializer_list<const char*> paths) const {
    for (const char* path : paths)
        if (auto* label = ComponentAt<engine::ui::Label>(object(), path))
            return label;
    return nullptr;
}

// Fills only the empty references, so it can run again: awake calls it first, and ShowError
// repeats it to pick up texts that were not found then.
void LoadingView::FindTexts() {
    const engine::Object& root = object();
    // The slots refer to the members themselves, so assigning to label in the loop below binds the
    // card's own reference.
    struct Slot {
        engine::Ref<engine::ui::Label>& label;
        const std::string& assetPath;
        std::initializer_list<const char*> usual;
    };
    const Slot slots[] = {
        {loadingText, loadingTextPath_, {"Card/LoadingText", "Content/LoadingText"}},
        {statusText, statusTextPath_, {"Card/StatusText", "Content/StatusText"}},
        {percentText, percentTextPath_, {"Card/PercentText", "Content/PercentText"}},
        {tipText, tipTextPath_, {"Card/TipText", "Content/TipText"}},
        {errorText, errorTextPath_, {"ErrorPanel/ErrorText"}},
        {errorTipText, errorTipTextPath_, {"ErrorPanel/ErrorTipText"}},
    };
    for (const Slot& s : slots) {
        if (s.label)
            continue;
        // A path named in the asset that leads to no Label falls back to the usual places, just
        // like an unnamed one.
        s.label = ComponentAt<engine::ui::Label>(root, s.assetPath);
        if (!s.label)
            s.label = FindText(s.usual);
    }
}

// Without an error panel this stays false even after ShowError, so update keeps running on such a
// card.
bool LoadingView::ErrorShowing() const {
    const engine::Object* panel = errorPanel.get();
    return panel && panel->activeSelf();
}

void LoadingView::SetProgress(float progress) {
    // Written as a negation so that NaN also lands in the reset. The displayed value drops at
    // once, because update only ever glides upwards.
    if (!(progress > 0.0f)) {
        _targetProgress = _displayedProgress = 0.0f;
        _dotTimer = 0.0f;
        _dotCount = 0;
        RefreshBar();
        RefreshStatus();
        return;
    }
    // With a target of 0.6, a call with 0.4 leaves 0.6 and a call with 1.5 gives 1. The displayed
    // value is left for update to move.
    _targetProgress = std::max(_targetProgress, std::min(progress, 1.0f));
}

void LoadingView::SetStatusText(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    _status = trimmed.empty() ? Text(CustomLanguageKey::LoadingDefaultStatus) : std::string(trimmed);
    RefreshStatus();
}

void LoadingView::ShowError(std::string_view message, std::function<void()> onRetry,
                            std::function<void()> onQuit) {
    _onRetry = std::move(onRetry);
    _onQuit = std::move(onQuit);
    // Drops the overdue callback and brings the tip back, so the card does not offer two retries
    // at once.
    HideOverdue();
    FindTexts();
    if (auto* panel = errorPanel.get())
        panel->setActive(true);
    SetLabel(errorText.get(),
             message.empty() ? Text(CustomLanguageKey::LoadingErrorMessage) : std::string(message));
    SetLabel(errorTipText.get(), Text(CustomLanguageKey::LoadingErrorTip));
}

void LoadingView::ShowOverdue(std::string_view message, std::function<void()> onRetry) {
    // A second call while the line is showing replaces both the callback and the text.
    _onOverdueRetry = std::move(onRetry);
    SetLabel(overdueText.get(), std::string(message));
    if (auto* panel = overduePanel.get())
        panel->setActive(true);
    // The line takes the tip's place.
    if (auto* tip = tipText.get())
        tip->object().setActive(false);
}

void LoadingView::HideOverdue() {
    // Clearing the member destroys the stored callable, which is why OnOverdueRetryPressed takes
    // it out before calling here.
    _onOverdueRetry = nullptr;
    if (auto* panel = overduePanel.get())
        panel->setActive(false);
    if (auto* tip = tipText.get())
        tip->object().setActive(true);
}

bool LoadingView::OverdueShowing() const {
    const engine::Object* panel = overduePanel.get();
    return panel && panel->activeSelf();
}

// 0.125 gives 12.5 and shows "12%", while 0.375 gives 37.5 and shows "38%". There is no clamp
// here; SetProgress keeps the card's own values within 0 to 1.
std::string LoadingView::PercentText(float shown) {
    // nearbyint follows the default rounding mode, which sends halves to the even neighbour.
    const double percent = std::nearbyint(static_cast<double>(shown) * 100.0);
    return fmt::format("{}%", static_cast<int>(percent));
}

void LoadingView::update(float dt) {
    if (ErrorShowing())
        return;
    if (_targetProgress > _displayedProgress) {
        const float gap = _targetProgress - _displayedProgress;
        // Speed follows the gap but has a floor, without which the bar would creep ever slower and
        // not arrive. With dt 0.1, a gap of 1 moves 0.18, while a gap of 0.05 would move only
        // 0.009 and gets the floor's 0.018. The min below stops it at the target.
        const float step = std::max(MinGlideSpeed, gap * GlideFactor) * dt;
        _displayedProgress = std::min(_targetProgress, _displayedProgress + step);
    }
    RefreshBar();

    _dotTimer += dt;
    if (_dotTimer >= DotInterval) {
        // Set to zero rather than reduced by the interval, so one long frame adds a single dot
        // instead of several. The count runs 0, 1, 2, 3 and back to 0.
        _dotTimer = 0.0f;
        _dotCount = (_dotCount + 1) % 4;
    }
    RefreshStatus();

    _tipTimer += dt;
    if (_tipTimer >= TipInterval) {
        _tipTimer = 0.0f;
        _tipIndex = (_tipIndex + 1) % static_cast<int>(CustomLanguageKey::LoadingTipKeys.size());
        ShowTip();
    }
}

void LoadingView::RefreshBar() {
    if (auto* bar = progressBar.get())
        bar->setNormalizedValue(_displayedProgress);
    SetLabel(percentText.get(), PercentText(_displayedProgress));
}

void LoadingView::RefreshStatus() {
    SetLabel(statusText.get(), _status + std::string(static_cast<std::size_t>(_dotCount), '.'));
}

void LoadingView::ShowTip() {
    SetLabel(tipText.get(), Text(CustomLanguageKey::LoadingTipKeys[static_cast<std::size_t>(_tipIndex)]));
}

void LoadingView::OnRetryPressed() {
    // Hidden before the callback runs, so update resumes and a retry that fails at once can show
    // the panel again.
    if (auto* panel = errorPanel.get())
        panel->setActive(false);
    if (_onRetry) {
        // Runs from a copy, since the callback may call ShowError, which replaces _onRetry, or
        // close the card that owns it.
        auto retry = _onRetry;
        retry();
    }
}

void LoadingView::OnOverdueRetryPressed() {
    // Moved out first because HideOverdue empties the member. Hiding before the call lets the
    // retry show the line again.
    auto retry = std::move(_onOverdueRetry);
    HideOverdue();
    if (retry)
        retry();
}

void LoadingView::OnQuitPressed() {
    // The quit action may close the card; the world stays.
    engine::World& world = this->world();
    if (_onQuit) {
        // Once the copy runs, no member is touched again; the quit request goes out through the
        // world reference, with or without a callback.
        auto quit = _onQuit;
        quit();
    }
    world.requestQuit();
}

}  // namespace online
