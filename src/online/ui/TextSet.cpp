/*
 * Keeps a label's text in step with a small recorded state. Each SetText overload stores its
 * arguments and its form in the fields before showing the result, and onEnable replays that state,
 * so a text set from code comes back when the element is enabled again. Text reaches the label
 * through Show, which does nothing while no label is found; the fields still keep the request for
 * the next enable.
 */
#include "online/ui/TextSet.h"

#include "engine/core/Object.h"
#include "engine/ui/Label.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"
#include "online/ui/ConfigCtrl.h"

namespace online {

bool TextSet::FindText() {
    if (!text)
        text = object().getComponent<engine::ui::Label>();
    return text != nullptr;
}

void TextSet::Show(const std::string& value) {
    if (FindText())
        text->text = value;
}

void TextSet::onEnable() {
    FindText();
    // SetText overwrites StrKey and addStr while still reading its string_view arguments, so it
    // must be given copies; views of the fields themselves would dangle.
    const std::string key = StrKey;
    const std::string suffix = addStr;
    if (isFormat)
        SetText(key, std::vector<std::string>(formatValue));
    else if (!suffix.empty())
        SetText(key, std::string_view(suffix));
    else if (!key.empty())
        SetText(key, UseKey);
    // This runs after the text is set, because the width is measured from the label's current
    // text.
    if (setPreferredWidth)
        SetPreferredWidth();
}

void TextSet::SetText(std::string_view textStr, bool useKey) {
    StrKey = std::string(textStr);
    UseKey = useKey;
    isFormat = false;
    addStr.clear();
    Show(useKey ? ConfigCtrl::GetStringByKey(textStr) : StrKey);
}

void TextSet::SetText(std::string_view key, std::string_view addString) {
    StrKey = std::string(key);
    addStr = std::string(addString);
    isFormat = false;
    // If addString is empty, onEnable takes the plain form instead, and this flag makes it look
    // the key up again rather than show the key itself.
    UseKey = true;
    Show(ConfigCtrl::GetStringByKey(key) + addStr);
}

void TextSet::SetText(std::string_view formatKey, std::vector<std::string> formatValues) {
    StrKey = std::string(formatKey);
    formatValue = std::move(formatValues);
    isFormat = true;
    addStr.clear();
    Show(Format(ConfigCtrl::GetStringByKey(formatKey), formatValue));
}

void TextSet::SetPreferredWidth() {
    if (!FindText()) {
        // Without a label the request is remembered and tried again on the next enable. Once the
        // width is applied the flag is cleared, so later text changes do not resize the element
        // unless asked.
        setPreferredWidth = true;
        return;
    }
    if (!textRect)
        textRect = &engine::ui::rectOf(object());
    textRect->setWidth(text->preferredWidth());
    setPreferredWidth = false;
}

// Scans once from left to right, and inserted values are not scanned again. With the single value
// "2", "{0} of {1}" becomes "2 of {1}". Doubled braces are no escape: "{{0}}" gives "{2}".
std::string TextSet::Format(std::string_view format, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '{') {
            const std::size_t close = format.find('}', i + 1);
            // Rejects "{}" and allows at most nine digits, so the number is at most 999999999 and
            // std::stoul cannot overflow.
            if (close != std::string_view::npos && close > i + 1 && close - i <= 10) {
                const std::string_view digits = format.substr(i + 1, close - i - 1);
                if (digits.find_first_not_of("0123456789") == std::string_view::npos) {
                    const std::size_t n = std::stoul(std::string(digits));
                    if (n < values.size()) {
                        out += values[n];
                        i = close;
                        continue;
                    }
                }
            }
        }
        out.push_back(format[i]);
    }
    return out;
}

// Reading stops at the first bad property, and fields read before it keep their new values. An
// absent "formatValue" leaves the current list alone, while a present one replaces it.
bool TextSet::loadProperties(const nlohmann::ordered_json& p, std::string& error) {
    namespace props = engine::ui::props;
    if (!props::readString(p, "StrKey", StrKey, error) || !props::readBool(p, "UseKey", UseKey, error) ||
        !props::readBool(p, "setPreferredWidth", setPreferredWidth, error) ||
        !props::readString(p, "addStr", addStr, error) || !props::readBool(p, "isFormat", isFormat, error))
        return false;
    if (auto it = p.find("formatValue"); it != p.end()) {
        if (!it->is_array()) {
            error = "\"formatValue\" must be an array of strings";
            return false;
        }
        formatValue.clear();
        for (const auto& v : *it) {
            if (!v.is_string()) {
                error = "\"formatValue\" must be an array of strings";
                return false;
            }
            formatValue.push_back(v.get<std::string>());
        }
    }
    return true;
}

}  // namespace online
