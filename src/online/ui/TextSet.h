#pragma once
// A label that fills itself from the online text table when it becomes active: the format form when
// isFormat, else the suffix form when addStr is set, else the plain form when StrKey is set; then,
// when setPreferredWidth, the element takes the text's preferred width.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine::ui {
class Label;
class UiRect;
}  // namespace engine::ui

namespace online {

class TextSet : public engine::Component {
  public:
    std::string StrKey;
    bool UseKey = false;
    engine::ui::Label* text = nullptr;  // found on the same element when not set
    bool setPreferredWidth = false;
    engine::ui::UiRect* textRect = nullptr;  // found when needed
    std::string addStr;
    bool isFormat = false;
    std::vector<std::string> formatValue;

    // Plain form: the table's text of `textStr` when useKey, else `textStr` itself.
    void SetText(std::string_view textStr, bool useKey);
    // Suffix form: the table's text of `key`, then `addString`.
    void SetText(std::string_view key, std::string_view addString);
    void SetText(std::string_view key, const char* addString) { SetText(key, std::string_view(addString)); }
    // Format form: the table's text of `formatKey` with each {n} replaced by formatValues[n].
    void SetText(std::string_view formatKey, std::vector<std::string> formatValues);
    void SetPreferredWidth();

    // "{0} of {1}" with its placeholders filled; a placeholder without a value stays as written.
    static std::string Format(std::string_view format, const std::vector<std::string>& values);

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void onEnable() override;

  private:
    bool FindText();
    void Show(const std::string& value);
};

}  // namespace online
