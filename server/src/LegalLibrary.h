#pragma once
// The legal documents shown at sign-in, read from a folder: one sub-folder per locale ("en",
// "de", "pt-BR", ...), one JSON file per document. The policy set id is a digest over every
// document of every locale, so it changes whenever any document changes.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace server {

class LegalLibrary {
  public:
    /// Loads the folder; an empty or missing folder gives an empty library (no consent needed).
    bool load(const std::string& folder, const std::string& defaultLocale, std::string& error);

    const std::string& policySetId() const { return policySetId_; }
    bool empty() const { return byLocale_.empty(); }
    /// The documents of the best locale for `locale`: exact, then its language, then the default.
    nlohmann::ordered_json bundle(const std::string& locale, bool requireReconsent) const;

  private:
    std::map<std::string, std::vector<nlohmann::ordered_json>> byLocale_;  // lower-case locale
    std::string defaultLocale_;
    std::string policySetId_;
};

}  // namespace server
