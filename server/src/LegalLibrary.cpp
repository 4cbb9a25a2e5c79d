/*
 * Reads JSON documents from disk into an in-memory map keyed by normalised locale, then answers
 * lookups from that map without touching the disk again. Loading checks each document, copies
 * selected fields into a fresh object and feeds its content into one digest, from which the policy
 * set id is cut. A lookup picks one locale's list and wraps it with that id and the consent flags.
 * Loading resets the state first and has to come before lookups; nothing here locks, so the two
 * must not overlap.
 */
#include "LegalLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Crypto.h"

namespace server {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Gives folder names and requested locales one spelling, so "pt_BR" and "pt-BR" both become the
// key "pt-br".
std::string normaliseLocale(std::string locale) {
    std::replace(locale.begin(), locale.end(), '_', '-');
    std::transform(locale.begin(), locale.end(), locale.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return locale;
}

// The type checks run before get<std::string>(), which would throw on a block whose type is not a
// string.
bool validBlock(const ordered_json& block) {
    static const std::vector<std::string> kTypes = {"paragraph", "heading", "list", "divider", "quote"};
    return block.is_object() && block.contains("type") && block["type"].is_string() &&
           std::find(kTypes.begin(), kTypes.end(), block["type"].get<std::string>()) != kTypes.end();
}

}  // namespace

bool LegalLibrary::load(const std::string& folder, const std::string& defaultLocale, std::string& error) {
    byLocale_.clear();
    defaultLocale_ = normaliseLocale(defaultLocale);
    policySetId_.clear();
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        return true;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no defined order. Sorting makes the digest repeatable and fixes the
    // order of documents that share a rank below.
    std::sort(files.begin(), files.end());
    std::string digestInput;
    for (const auto& path : files) {
        // The immediate parent folder names the locale, so "legal/pt_BR/terms.json" is filed under
        // "pt-br".
        const std::string locale = normaliseLocale(path.parent_path().filename().string());
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // With exceptions turned off, bad JSON yields a discarded value that is not an object, so
        // an empty or broken file ends in the error below.
        ordered_json doc = ordered_json::parse(text.str(), nullptr, false);
        if (!doc.is_object() || !doc.contains("document_type") || !doc["document_type"].is_string()) {
            error = "legal document is not a JSON object with a document_type: " + path.string();
            return false;
        }
        if (doc.contains("blocks")) {
            if (!doc["blocks"].is_array() ||
                !std::all_of(doc["blocks"].begin(), doc["blocks"].end(), validBlock)) {
                error = "legal document has malformed blocks: " + path.string();
                return false;
            }
        }
        ordered_json out;
        out["document_type"] = doc["document_type"];
        // Without an id of its own, "terms.json" under "de" becomes "terms_de".
        out["document_id"] = doc.value("document_id", path.stem().string() + "_" + locale);
        out["title"] = doc.value("title", "");
        out["version"] = doc.value("version", "");
        out["effective_at"] = doc.value("effective_at", "");
        // Hashing the re-serialised JSON means whitespace edits keep the checksum, while reordered
        // keys change it because ordered_json preserves their order.
        const std::string content = doc.dump();
        out["checksum"] = sha256Hex(content);
        out["raw_text"] = doc.value("raw_text", "");
        out["blocks"] = doc.contains("blocks") ? doc["blocks"] : ordered_json::array();
        // The relative path with forward slashes keeps the digest independent of where the folder
        // lives, yet renaming or moving a document within it still changes the id.
        digestInput += path.lexically_relative(folder).generic_string() + "\n" + content + "\n";
        byLocale_[locale].push_back(std::move(out));
    }
    // The two documents the sign-in screen links to come first, terms before privacy.
    auto rank = [](const ordered_json& d) {
        const auto type = d["document_type"].get<std::string>();
        return type == "terms_of_service" ? 0 : type == "privacy_policy" ? 1 : 2;
    };
    for (auto& [locale, documents] : byLocale_) {
        std::stable_sort(documents.begin(), documents.end(),
                         [&](const ordered_json& a, const ordered_json& b) { return rank(a) < rank(b); });
    }
    if (!byLocale_.empty()) {
        policySetId_ = "ps_" + sha256Hex(digestInput).substr(0, 16);
    }
    return true;
}

ordered_json LegalLibrary::bundle(const std::string& locale, bool requireReconsent) const {
    const std::vector<ordered_json>* documents = nullptr;
    const std::string wanted = normaliseLocale(locale);
    if (auto it = byLocale_.find(wanted); it != byLocale_.end()) {
        documents = &it->second;
    } else if (auto dash = wanted.find('-');
               dash != std::string::npos && byLocale_.count(wanted.substr(0, dash))) {
        // Only the part before the first dash is tried: "de-at" falls back to "de", and
        // "zh-hant-tw" to "zh", not "zh-hant".
        documents = &byLocale_.at(wanted.substr(0, dash));
    } else if (auto fallback = byLocale_.find(defaultLocale_); fallback != byLocale_.end()) {
        documents = &fallback->second;
    } else if (!byLocale_.empty()) {
        // When the default locale has no documents either, the first locale in key order is used,
        // so a non-empty library does not answer with an empty list.
        documents = &byLocale_.begin()->second;
    }
    ordered_json data;
    data["policy_set_id"] = policySetId_;
    data["require_checkbox"] = !byLocale_.empty();
    data["require_reconsent"] = requireReconsent;
    data["documents"] = ordered_json::array();
    if (documents) {
        for (const auto& document : *documents) {
            data["documents"].push_back(document);
        }
    }
    return data;
}

}  // namespace server
