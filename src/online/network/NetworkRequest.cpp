/*
 * Finds a header by walking the list in order, so the first of several equal names wins.
 */
#include "online/network/NetworkRequest.h"

#include <algorithm>
#include <cctype>

namespace online {

const std::string* NetworkRequest::FindHeader(std::string_view name) const {
    for (const auto& [key, value] : Headers) {
        // Sizes are compared first because std::equal reads as many characters of name as key has.
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
            return &value;
    }
    return nullptr;
}

}  // namespace online
