#pragma once
// A record kept as JSON text under one key of the preferences store. The record type converts to
// and from nlohmann::ordered_json (to_json/from_json found by argument-dependent lookup).
//
// Load gives a newly constructed record when the key is absent or empty, when its text is not JSON
// or is null, or when converting it fails; nothing is reported. Save writes the text only: making
// it durable is the caller's flush, so that several changes can be made durable together.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/storage/Preferences.h"

namespace online {

class PreferencesJsonStore {
  public:
    template <class T>
    static T Load(const engine::Preferences& preferences, std::string_view key) {
        const std::string text = preferences.getString(key);
        if (text.empty())
            return T{};
        const auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
        if (parsed.is_discarded() || parsed.is_null())
            return T{};
        try {
            return parsed.template get<T>();
        } catch (const std::exception&) {
            return T{};
        }
    }

    template <class T>
    static void Save(engine::Preferences& preferences, std::string_view key, const T& data) {
        preferences.set(key, nlohmann::ordered_json(data).dump());
    }
};

}  // namespace online
