/*
 * Turns the cloud save document into JSON and back, strict on the way in. FromJsonText guards the
 * size and parses, FromJson then fills a fresh document member by member, and the helpers check a
 * list's length before copying it. The first bad member throws, and FromJsonText turns that into
 * none plus an error text, so its caller gets a whole document or nothing. ToJson applies none of
 * these bounds, so whoever fills the lists must keep them within the limits that reading accepts.
 */
#include "online/cloudsave/GameCloudSaveData.h"

#include <exception>

namespace online {
namespace {

using json_fields::Read;

// Returns a pointer into j, valid only while j lives and is unchanged, or null when the member is
// absent or null. Exactly maxSize entries are still accepted; one more throws.
const Json* ArrayMember(const Json& j, const char* key, std::size_t maxSize) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return nullptr;
    if (!it->is_array())
        throw JsonFieldError(std::string("member '") + key + "' is not an array");
    if (it->size() > maxSize)
        throw JsonFieldError(std::string("member '") + key + "' has more than " + std::to_string(maxSize) +
                             " entries");
    return &*it;
}

// Appends to out and stops at the first bad entry by throwing. Unlike in purchased_products, a
// null entry is refused here, since it is not a string.
void ReadLedgerList(const Json& ledger, const char* key, std::vector<std::string>& out) {
    const Json* list = ArrayMember(ledger, key, GameCloudSaveData::MaxLedgerEntries);
    if (!list)
        return;
    for (const auto& e : *list) {
        if (!e.is_string())
            throw JsonFieldError(std::string("a granted_purchases.") + key + " entry is not a string");
        auto value = e.get<std::string>();
        if (value.empty() || value.size() > GameCloudSaveData::MaxLedgerEntryBytes)
            throw JsonFieldError(std::string("a granted_purchases.") + key +
                                 " entry is empty or longer than " +
                                 std::to_string(GameCloudSaveData::MaxLedgerEntryBytes) + " bytes");
        out.push_back(std::move(value));
    }
}

}  // namespace

Json GameCloudSaveData::ToJson() const {
    // Json::array() makes an empty list come out as [] instead of null, the value of a
    // default-constructed Json.
    Json stars = Json::array();
    for (const auto& s : star_data)
        stars.push_back(Json{{"level", s.level}, {"star", s.star}});
    Json products = Json::array();
    for (const auto& p : purchased_products)
        products.push_back(p);
    Json j = Json::object();
    j["version"] = version;
    j["saved_at"] = saved_at;
    j["current_level"] = current_level;
    j["target_level"] = target_level;
    j["total_coins"] = total_coins;
    j["star_data"] = std::move(stars);
    j["purchased_products"] = std::move(products);
    j["saw_count"] = saw_count;
    j["hammer_count"] = hammer_count;
    j["key_count"] = key_count;
    j["cooler_count"] = cooler_count;
    j["magnet_count"] = magnet_count;
    j["watched_tutorial"] = watched_tutorial;
    // The member names here differ from those the ledger's own to_json writes for preferences, so
    // the two forms are not interchangeable.
    j["granted_purchases"] =
        Json{{"token_hashes", granted_purchases.tokenHashes}, {"order_nos", granted_purchases.orderNos}};
    return j;
}

std::string GameCloudSaveData::ToJsonText() const {
    return CompactJson(ToJson());
}

GameCloudSaveData GameCloudSaveData::FromJson(const Json& j) {
    json_fields::RequireObject(j, "the cloud save document");
    GameCloudSaveData d;
    Read(j, "version", d.version);
    Read(j, "saved_at", d.saved_at);
    Read(j, "current_level", d.current_level);
    Read(j, "target_level", d.target_level);
    Read(j, "total_coins", d.total_coins);
    if (const Json* stars = ArrayMember(j, "star_data", MaxStarEntries)) {
        for (const auto& e : *stars) {
            if (e.is_null())
                continue;  // an empty slot holds no level
            json_fields::RequireObject(e, "a star_data entry");
            MireloCloudStarData s;
            Read(e, "level", s.level);
            Read(e, "star", s.star);
            d.star_data.push_back(s);
        }
    }
    if (const Json* products = ArrayMember(j, "purchased_products", MaxProducts)) {
        for (const auto& e : *products) {
            // A null product becomes an empty string, so the entries after it keep their
            // positions, whereas a null star entry is dropped.
            if (e.is_null()) {
                d.purchased_products.emplace_back();
                continue;
            }
            if (!e.is_string())
                throw JsonFieldError("a purchased_products entry is not a string");
            auto id = e.get<std::string>();
            if (id.size() > MaxProductIdBytes)
                throw JsonFieldError("a purchased_products entry is longer than " +
                                     std::to_string(MaxProductIdBytes) + " bytes");
            d.purchased_products.push_back(std::move(id));
        }
    }
    Read(j, "saw_count", d.saw_count);
    Read(j, "hammer_count", d.hammer_count);
    Read(j, "key_count", d.key_count);
    Read(j, "cooler_count", d.cooler_count);
    Read(j, "magnet_count", d.magnet_count);
    Read(j, "watched_tutorial", d.watched_tutorial);
    if (auto it = j.find("granted_purchases"); it != j.end() && !it->is_null()) {
        json_fields::RequireObject(*it, "granted_purchases");
        ReadLedgerList(*it, "token_hashes", d.granted_purchases.tokenHashes);
        ReadLedgerList(*it, "order_nos", d.granted_purchases.orderNos);
    }
    return d;
}

std::optional<GameCloudSaveData> GameCloudSaveData::FromJsonText(std::string_view text, std::string& error) {
    error.clear();
    // An empty text leaves error empty, which is how a caller tells no document from an unreadable
    // one.
    if (text.empty())
        return std::nullopt;
    // Checked before parsing, so the parser never works on an oversized text: 1 << 20 is 1,048,576
    // bytes, and a text of exactly that size still passes.
    if (text.size() > MaxTextBytes) {
        error = "the document is longer than " + std::to_string(MaxTextBytes) + " bytes";
        return std::nullopt;
    }
    try {
        return FromJson(ParseJsonBounded(text));
    } catch (const std::exception& e) {
        error = ParserMessage(e);
        return std::nullopt;
    }
}

}  // namespace online
