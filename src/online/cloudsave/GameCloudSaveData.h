#pragma once
// The saved progress document kept on the game server under the cloud-save key, and its JSON form.
//
// Written as one object with the members in the order of the fields below, numbers as JSON numbers,
// "star_data" as an array of {"level", "star"} objects and "purchased_products" as an array of
// strings; then the two members this client adds: "watched_tutorial" (1 once the first level's
// tutorial was seen; merged as the larger) and "granted_purchases", the granted-purchase ledger
// ({"token_hashes": [...], "order_nos": [...]}, see GrantedPurchaseLedger; merged as the union, and
// always taken in the same snapshot as the coins it protects). Reading accepts missing (or null)
// members, which keep their defaults, and ignores unknown ones, so older readers skip the two. The text comes
// from the server and is not trusted: a member of the wrong type, a number outside 32 bits (64 for
// "saved_at"), a list longer than its bound or a text longer than MaxTextBytes makes the whole document
// unreadable rather than being coerced or cut.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/commerce/GrantedPurchaseLedger.h"
#include "online/server/JsonFields.h"

namespace online {

struct MireloCloudStarData {
    std::int32_t level = 0;
    std::int32_t star = 0;

    bool operator==(const MireloCloudStarData&) const = default;
};

struct GameCloudSaveData {
    static constexpr std::size_t MaxStarEntries = 4096;
    static constexpr std::size_t MaxProducts = 256;
    static constexpr std::size_t MaxProductIdBytes = 128;
    static constexpr std::size_t MaxTextBytes = 1 << 20;
    static constexpr std::size_t MaxLedgerEntries = GrantedPurchaseLedger::Limit;
    static constexpr std::size_t MaxLedgerEntryBytes = 128;

    std::int32_t version = 1;
    std::int64_t saved_at = 0;  // Unix seconds (UTC)
    std::int32_t current_level = 0;
    std::int32_t target_level = 0;
    std::int32_t total_coins = 0;
    std::vector<MireloCloudStarData> star_data;
    std::vector<std::string> purchased_products;
    std::int32_t saw_count = 0;
    std::int32_t hammer_count = 0;
    std::int32_t key_count = 0;
    std::int32_t cooler_count = 0;
    std::int32_t magnet_count = 0;
    std::int32_t watched_tutorial = 0;
    GrantedPurchaseLedger granted_purchases;

    bool operator==(const GameCloudSaveData&) const = default;

    Json ToJson() const;
    std::string ToJsonText() const;
    // Throws JsonFieldError (or the parser's exception) when the value is not a readable document.
    static GameCloudSaveData FromJson(const Json& j);
    // None for an empty text; none with `error` set when the text cannot be read.
    static std::optional<GameCloudSaveData> FromJsonText(std::string_view text, std::string& error);
};

}  // namespace online
