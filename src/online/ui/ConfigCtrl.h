#pragma once
// The English text of every online message, by key. The table is fixed and filled once.
#include <map>
#include <string>
#include <string_view>

namespace online {

class ConfigCtrl {
  public:
    ConfigCtrl() = delete;

    // "" for an empty key, the table's text for a known key, and the key itself otherwise (so a
    // missing entry shows as its key rather than as nothing).
    static std::string GetStringByKey(std::string_view key);

    static const std::map<std::string, std::string, std::less<>>& TextByKey();
};

}  // namespace online
