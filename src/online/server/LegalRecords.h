#pragma once
// The legal documents of "/api/v1/legal/login-bundle". Arrays and documents that the server left
// out stay absent (std::nullopt), since an absent list and an empty one are told apart; null entries
// of an array are kept as empty slots.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "online/server/JsonFields.h"

namespace online {

struct LoginLegalInlineRunData {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string link;
    static LoginLegalInlineRunData FromJson(const Json& j);
    Json ToJson() const;
};

using LegalRuns = std::optional<std::vector<std::optional<LoginLegalInlineRunData>>>;

struct LoginLegalListItemData {
    std::string text;
    LegalRuns runs;
    static LoginLegalListItemData FromJson(const Json& j);
    Json ToJson() const;
};

struct LoginLegalBlockData {
    std::string type;  // "paragraph", "heading", "list", "divider" or "quote"
    std::int32_t level = 1;
    bool ordered = false;
    std::string text;
    LegalRuns runs;
    std::optional<std::vector<std::optional<LoginLegalListItemData>>> items;
    static LoginLegalBlockData FromJson(const Json& j);
    Json ToJson() const;
};

struct LoginLegalDocumentData {
    std::string document_type;
    std::string document_id;
    std::string title;
    std::string version;
    std::string effective_at;
    std::string checksum;
    std::string raw_text;
    std::optional<std::vector<std::optional<LoginLegalBlockData>>> blocks;
    static LoginLegalDocumentData FromJson(const Json& j);
    Json ToJson() const;
};

using LegalDocuments = std::optional<std::vector<std::optional<LoginLegalDocumentData>>>;

struct LoginLegalBundleResponseData {
    std::string policy_set_id;
    bool require_checkbox = true;
    bool require_reconsent = true;
    LegalDocuments documents;
    std::optional<LoginLegalDocumentData> terms_of_service;
    std::optional<LoginLegalDocumentData> privacy_policy;
    static LoginLegalBundleResponseData FromJson(const Json& j);
};

}  // namespace online
