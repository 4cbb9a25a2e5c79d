// JSON of the wire records: members in the order of the fields, one per field.
#include "online/server/AuthRecords.h"
#include "online/server/CloudSaveRecords.h"
#include "online/server/LegalRecords.h"
#include "online/server/RechargeRecords.h"

namespace online {

using json_fields::Read;
using json_fields::RequireObject;

// Members are written even when empty. SanitizeJson masks "id_token" and "nonce" by name, as it
// does "purchase_token" in the recharge requests, so renaming one here would put its value in the
// log.
Json GoogleAuthRequest::ToJson() const {
    Json j = Json::object();
    j["id_token"] = id_token;
    j["nonce"] = nonce;
    j["display_name"] = display_name;
    j["accepted_terms"] = accepted_terms;
    return j;
}

AuthResponseData AuthResponseData::FromJson(const Json& j) {
    // Must come before the reads: a lookup in an array or a string finds nothing, so without this
    // check such an answer would pass as a record full of defaults. The same holds for each
    // FromJson below.
    RequireObject(j, "AuthResponseData");
    AuthResponseData d;
    Read(j, "token", d.token);
    Read(j, "user_id", d.user_id);
    Read(j, "display_name", d.display_name);
    Read(j, "expires_at", d.expires_at);
    Read(j, "expires_in", d.expires_in);
    Read(j, "is_new_user", d.is_new_user);
    return d;
}

Json RechargeCreateRequest::ToJson() const {
    Json j = Json::object();
    j["product_id"] = product_id;
    return j;
}

// An answer without "order_no" still parses and gives an empty string, so the caller has to check
// for that.
RechargeCreateResponseData RechargeCreateResponseData::FromJson(const Json& j) {
    RequireObject(j, "RechargeCreateResponseData");
    RechargeCreateResponseData d;
    Read(j, "order_no", d.order_no);
    return d;
}

Json RechargeSubmitRequest::ToJson() const {
    Json j = Json::object();
    j["order_no"] = order_no;
    j["product_id"] = product_id;
    j["purchase_token"] = purchase_token;
    j["order_id"] = order_id;
    return j;
}

RechargeSubmitResponseData RechargeSubmitResponseData::FromJson(const Json& j) {
    RequireObject(j, "RechargeSubmitResponseData");
    RechargeSubmitResponseData d;
    Read(j, "verified", d.verified);
    Read(j, "status", d.status);
    Read(j, "is_first_purchase", d.is_first_purchase);
    // This picks the Json overload, which keeps an object, array or number unchanged; a missing
    // reward becomes null rather than an error.
    Read(j, "reward", d.reward);
    return d;
}

Json RechargeRecoverRequest::ToJson() const {
    Json j = Json::object();
    j["product_id"] = product_id;
    j["purchase_token"] = purchase_token;
    j["order_id"] = order_id;
    j["client_trace_id"] = client_trace_id;
    return j;
}

RechargeRecoverResponseData RechargeRecoverResponseData::FromJson(const Json& j) {
    RequireObject(j, "RechargeRecoverResponseData");
    RechargeRecoverResponseData d;
    Read(j, "verified", d.verified);
    Read(j, "order_no", d.order_no);
    Read(j, "status", d.status);
    Read(j, "is_first_purchase", d.is_first_purchase);
    Read(j, "recovery_mode", d.recovery_mode);
    Read(j, "reward", d.reward);
    return d;
}

RechargeQueryResponseData RechargeQueryResponseData::FromJson(const Json& j) {
    RequireObject(j, "RechargeQueryResponseData");
    RechargeQueryResponseData d;
    Read(j, "verified", d.verified);
    Read(j, "status", d.status);
    Read(j, "is_first_purchase", d.is_first_purchase);
    Read(j, "grant_status", d.grant_status);
    // Read as int32: 3000000000 fails the whole answer instead of wrapping to -1294967296, and 1.0
    // fails because it is not an integer.
    Read(j, "acknowledgement_state", d.acknowledgement_state);
    Read(j, "consumption_state", d.consumption_state);
    Read(j, "can_retry", d.can_retry);
    Read(j, "reward", d.reward);
    return d;
}

Json CloudSaveRequest::ToJson() const {
    Json j = Json::object();
    j["key"] = key;
    j["value"] = value;
    return j;
}

CloudSaveLoadData CloudSaveLoadData::FromJson(const Json& j) {
    RequireObject(j, "CloudSaveLoadData");
    CloudSaveLoadData d;
    Read(j, "value", d.value);
    Read(j, "updated_at", d.updated_at);
    return d;
}

Json RedeemRequest::ToJson() const {
    Json j = Json::object();
    j["code"] = code;
    return j;
}

RedeemResponseData RedeemResponseData::FromJson(const Json& j) {
    RequireObject(j, "RedeemResponseData");
    RedeemResponseData d;
    Read(j, "reward", d.reward);
    return d;
}

// A wrong type in one run is not contained: the exception leaves through ReadArray and the
// enclosing records, so "bold": 1 in a single run fails the whole bundle.
LoginLegalInlineRunData LoginLegalInlineRunData::FromJson(const Json& j) {
    RequireObject(j, "LoginLegalInlineRunData");
    LoginLegalInlineRunData d;
    Read(j, "text", d.text);
    Read(j, "bold", d.bold);
    Read(j, "italic", d.italic);
    Read(j, "underline", d.underline);
    Read(j, "link", d.link);
    return d;
}

Json LoginLegalInlineRunData::ToJson() const {
    Json j = Json::object();
    j["text"] = text;
    j["bold"] = bold;
    j["italic"] = italic;
    j["underline"] = underline;
    j["link"] = link;
    return j;
}

LoginLegalListItemData LoginLegalListItemData::FromJson(const Json& j) {
    RequireObject(j, "LoginLegalListItemData");
    LoginLegalListItemData d;
    Read(j, "text", d.text);
    // Missing or null leaves runs absent, [] gives an empty list, and [null, {}] gives two slots,
    // the first empty and the second a run with default values.
    json_fields::ReadArray(j, "runs", d.runs);
    return d;
}

Json LoginLegalListItemData::ToJson() const {
    Json j = Json::object();
    j["text"] = text;
    // An absent list is written as null rather than left out; ReadArray takes null as absent, so
    // the difference from [] survives a round trip.
    j["runs"] = json_fields::WriteArray(runs);
    return j;
}

LoginLegalBlockData LoginLegalBlockData::FromJson(const Json& j) {
    RequireObject(j, "LoginLegalBlockData");
    LoginLegalBlockData d;
    Read(j, "type", d.type);
    Read(j, "level", d.level);
    Read(j, "ordered", d.ordered);
    Read(j, "text", d.text);
    json_fields::ReadArray(j, "runs", d.runs);
    // Items hold runs, and runs hold no further records, so the types fix how deep this reading
    // goes, whatever the depth of the input.
    json_fields::ReadArray(j, "items", d.items);
    return d;
}

// Writes the same members for each type of block: one read from {"type":"divider"} comes out with
// level 1, empty text and null lists.
Json LoginLegalBlockData::ToJson() const {
    Json j = Json::object();
    j["type"] = type;
    j["level"] = level;
    j["ordered"] = ordered;
    j["text"] = text;
    j["runs"] = json_fields::WriteArray(runs);
    j["items"] = json_fields::WriteArray(items);
    return j;
}

LoginLegalDocumentData LoginLegalDocumentData::FromJson(const Json& j) {
    RequireObject(j, "LoginLegalDocumentData");
    LoginLegalDocumentData d;
    Read(j, "document_type", d.document_type);
    Read(j, "document_id", d.document_id);
    Read(j, "title", d.title);
    Read(j, "version", d.version);
    Read(j, "effective_at", d.effective_at);
    Read(j, "checksum", d.checksum);
    Read(j, "raw_text", d.raw_text);
    json_fields::ReadArray(j, "blocks", d.blocks);
    return d;
}

// Reading this output back gives an equal record, though not the server's own text: members it
// left out now appear with their defaults, and unknown ones are gone.
Json LoginLegalDocumentData::ToJson() const {
    Json j = Json::object();
    j["document_type"] = document_type;
    j["document_id"] = document_id;
    j["title"] = title;
    j["version"] = version;
    j["effective_at"] = effective_at;
    j["checksum"] = checksum;
    j["raw_text"] = raw_text;
    j["blocks"] = json_fields::WriteArray(blocks);
    return j;
}

LoginLegalBundleResponseData LoginLegalBundleResponseData::FromJson(const Json& j) {
    RequireObject(j, "LoginLegalBundleResponseData");
    LoginLegalBundleResponseData d;
    Read(j, "policy_set_id", d.policy_set_id);
    // Both flags default to true, so an answer that leaves one out asks for the checkbox or the
    // renewed consent rather than skipping it.
    Read(j, "require_checkbox", d.require_checkbox);
    Read(j, "require_reconsent", d.require_reconsent);
    json_fields::ReadArray(j, "documents", d.documents);
    // Read independently of the documents array; neither fills in for the other. Missing or null
    // leaves the field absent, while {} gives a document that is present with empty strings.
    json_fields::ReadObject(j, "terms_of_service", d.terms_of_service);
    json_fields::ReadObject(j, "privacy_policy", d.privacy_policy);
    return d;
}

}  // namespace online
