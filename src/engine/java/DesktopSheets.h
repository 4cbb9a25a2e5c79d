#pragma once
// The sheets of the desktop stand-ins, drawn in the game window with the engine's UI toolkit:
// the purchase sheet of the development store and the account chooser of the development
// identity provider. Java asks for them with a message to the object "DesktopStandInSheets"
// ("ShowPurchaseSheet", "ShowAccountChooser", with the sheet's JSON), and the player's choice goes
// back to Java (com.quillory.desktop.DesktopSheets.answer) from the main thread.
//
// One sheet shows at a time, above everything else; a sheet asked for while another shows
// replaces it and the replaced one is answered "cancel". Desktop runs only: a device has the
// platform's own sheets.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/java/JavaMessages.h"

namespace engine {
class Object;
}

namespace engine::ui {
class Button;
}

namespace engine::java {

class DesktopSheetHost final : public Component, public JavaMessageReceiver {
  public:
    static constexpr const char* ObjectName = "DesktopStandInSheets";
    static constexpr int SortingOrder = 32000;

    // The host on its persistent object, made when there is none.
    static DesktopSheetHost& ensure(World& world);

    bool onJavaMessage(const std::string& method, const std::string& text) override;

    bool showing() const { return sheet_.get() != nullptr; }
    const std::string& kind() const { return kind_; }
    // The buttons of the sheet that shows, by their label ("Buy", "Cancel", an account's name).
    ui::Button* button(const std::string& label) const;
    std::vector<std::string> buttonLabels() const;
    // Answers the sheet that shows and closes it; what a press on one of its buttons does.
    void choose(const std::string& choice);

  protected:
    void onDestroy() override;

  private:
    void showPurchase(const nlohmann::json& sheet);
    void showAccounts(const nlohmann::json& sheet);
    Object* openCard(float height);
    void addButton(Object* parent, const std::string& label, const std::string& choice, float y, float x,
                   float width, bool primary);
    void close();

    Ref<Object> sheet_;
    std::string kind_;
    std::string request_;
    std::vector<std::pair<std::string, Ref<ui::Button>>> buttons_;
};

// Hooks a world up to Java: the message pump, and on the desktop the stand-ins' sheets.
void attachWorld(World& world);

}  // namespace engine::java
