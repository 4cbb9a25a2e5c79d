#pragma once
// The full-screen card shown while the online layer starts: a title, a status line with animated
// dots, a progress bar whose percentage glides towards its target, rotating tips, and an error panel
// with Retry and Quit for a start-up that cannot go on. One card at a time, opened and closed through
// the static operations; a card opened again after a close is a new one, starting from 0.
//
// The view asset "UI/LoadingView" names its parts by path below the card's root: "progressBar" (a
// Slider), "errorPanel", "retryButton" and "quitButton" (Buttons), and optionally the texts; a text
// not named there is looked up at its usual places ("Card/StatusText", then "Content/StatusText", ...).
// Missing parts are skipped; the card still keeps its state.
//
// A start-up whose answer is late shows a Retry on the card itself ("overduePanel" with its
// "overdueText" and "overdueRetryButton", in place of the tip) while the bar, the dots and the status
// go on, so the player sees it is still trying and may start over before the call gives up.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {
class Button;
class Label;
class Slider;
}  // namespace engine::ui

namespace online {

class LoadingView : public engine::Component {
  public:
    static constexpr const char* AssetPath = "UI/LoadingView";
    static constexpr int SortingOrder = 3000;
    static constexpr float DotInterval = 0.35f;
    static constexpr float TipInterval = 2.2f;
    static constexpr float MinGlideSpeed = 0.18f;
    static constexpr float GlideFactor = 1.8f;

    // The open card, or none.
    static LoadingView* Instance() { return _instance; }
    // Opens the card on the online view layer of the current world when none is open (none when its
    // asset cannot be loaded); an open card is returned as it is, with its progress.
    static LoadingView* OpenView();
    static void CloseView();
    // Makes "LoadingView" known to view assets (idempotent; OpenView does it).
    static void RegisterComponent();

    // 0 or below starts the bar over at once; otherwise the target only grows (above 1 counts as 1).
    void SetProgress(float progress);
    // The status without its dots: `text` trimmed, or the default status when that leaves nothing.
    void SetStatusText(std::string_view text);
    // Stops the bar, the dots and the tips and shows the panel with `message` (the default error
    // message when empty).
    void ShowError(std::string_view message, std::function<void()> onRetry, std::function<void()> onQuit);

    // Shows the late-answer line and its Retry in place of the tip; the card keeps moving. A press
    // hides them and invokes `onRetry`.
    void ShowOverdue(std::string_view message, std::function<void()> onRetry);
    void HideOverdue();
    bool OverdueShowing() const;

    // The percentage for a shown value: value x 100 to the nearest whole number, halves to even.
    static std::string PercentText(float shown);

    float TargetProgress() const { return _targetProgress; }
    float DisplayedProgress() const { return _displayedProgress; }
    int DotCount() const { return _dotCount; }
    int TipIndex() const { return _tipIndex; }
    const std::string& Status() const { return _status; }
    bool ErrorShowing() const;

    engine::Ref<engine::ui::Slider> progressBar;
    engine::Ref<engine::ui::Label> loadingText, statusText, percentText, tipText;
    engine::Ref<engine::Object> errorPanel;
    engine::Ref<engine::ui::Label> errorText, errorTipText;
    engine::Ref<engine::ui::Button> retryButton, quitButton;
    engine::Ref<engine::Object> overduePanel;
    engine::Ref<engine::ui::Label> overdueText;
    engine::Ref<engine::ui::Button> overdueRetryButton;

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

  private:
    void FindTexts();
    engine::ui::Label* FindText(std::initializer_list<const char*> paths) const;
    void RefreshBar();
    void RefreshStatus();
    void ShowTip();
    void OnRetryPressed();
    void OnQuitPressed();
    void OnOverdueRetryPressed();

    static engine::Object* myView;
    static LoadingView* _instance;

    std::function<void()> _onRetry;
    std::function<void()> _onQuit;
    std::function<void()> _onOverdueRetry;
    float _targetProgress = 0.0f;
    float _displayedProgress = 0.0f;
    float _dotTimer = 0.0f;
    float _tipTimer = 0.0f;
    int _dotCount = 0;
    int _tipIndex = 0;
    std::string _status;

    // Paths of the parts named in the asset, resolved when the card wakes.
    std::string progressBarPath_, errorPanelPath_, retryButtonPath_, quitButtonPath_, overduePanelPath_,
        overdueTextPath_, overdueRetryButtonPath_;
    std::string loadingTextPath_, statusTextPath_, percentTextPath_, tipTextPath_, errorTextPath_,
        errorTipTextPath_;
};

}  // namespace online
