#pragma once
// Packaged resources by path, relative to the resource folder and without an extension, such as
// "Levels/Level_1" (found as resources/Levels/Level_1.json). A missing resource is absent, never a
// crash; a malformed JSON resource is logged as an error (naming the file) and is absent too.
// Overrides added in code win over files (tests, generated content).
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

using Json = nlohmann::ordered_json;

class Resources {
  public:
    explicit Resources(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    void setRoot(std::filesystem::path root);

    // The file a path names, trying the path as given, then with ".json" and ".txt".
    std::optional<std::filesystem::path> locate(std::string_view path) const;
    bool exists(std::string_view path) const;
    std::optional<std::string> text(std::string_view path) const;
    // Parsed JSON; absent when missing or malformed (the latter logged with the file and the error).
    std::optional<Json> json(std::string_view path) const;
    // Like json(), but says why it is absent instead of logging.
    std::optional<Json> json(std::string_view path, std::string& error) const;

    void addOverride(std::string path, std::string text);
    void removeOverride(std::string_view path);
    void clearOverrides() { overrides_.clear(); }

    // The folder of the build's packaged resources.
    static std::filesystem::path packagedRoot();

  private:
    std::filesystem::path root_;
    std::map<std::string, std::string, std::less<>> overrides_;
};

}  // namespace engine
