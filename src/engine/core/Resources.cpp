/*
 * Serves packaged text and JSON by path, looking at in-memory overrides before the disk. A JSON
 * request goes through text(), which returns a matching override or else reads the file that
 * locate() picks. Failures come back as an empty optional, leaving the caller to decide how much a
 * missing resource matters. Nothing is cached, so a file is read and parsed again on each request.
 */
#include "engine/core/Resources.h"

#include <fstream>
#include <sstream>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

Resources::Resources(fs::path root) : root_(std::move(root)) {}

void Resources::setRoot(fs::path root) {
    root_ = std::move(root);
}

fs::path Resources::packagedRoot() {
#ifdef QUILLORY_DEFAULT_RESOURCE_DIR
    return fs::path(QUILLORY_DEFAULT_RESOURCE_DIR);
#else
    return fs::path("resources");
#endif
}

std::optional<fs::path> Resources::locate(std::string_view path) const {
    if (path.empty())
        return std::nullopt;
    const fs::path rel(path);
    // Resource paths stay inside the resource folder.
    if (rel.is_absolute())
        return std::nullopt;
    for (const auto& part : rel)
        if (part == "..")
            return std::nullopt;
    // The extension is appended, not swapped in, so "v1.2" is tried as v1.2, v1.2.json and
    // v1.2.txt, in that order; a folder with a matching name is passed over.
    for (const char* ext : {"", ".json", ".txt"}) {
        fs::path p = root_ / rel;
        if (*ext)
            p += ext;
        std::error_code ec;
        if (fs::is_regular_file(p, ec))
            return p;
    }
    return std::nullopt;
}

bool Resources::exists(std::string_view path) const {
    return overrides_.count(std::string(path)) > 0 || locate(path).has_value();
}

std::optional<std::string> Resources::text(std::string_view path) const {
    // Overrides match the exact string, before the path rules and extensions of locate() apply:
    // one added as "a.json" does not answer a request for "a".
    if (auto it = overrides_.find(path); it != overrides_.end())
        return it->second;
    auto file = locate(path);
    if (!file)
        return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<Json> Resources::json(std::string_view path, std::string& error) const {
    auto t = text(path);
    if (!t) {
        error = fmt::format("resource not found: {}", path);
        return std::nullopt;
    }
    std::string why;
    if (auto j = parseJson(*t, why))
        return j;
    error = fmt::format("malformed JSON in {}: {}", path, why);
    return std::nullopt;
}

std::optional<Json> Resources::json(std::string_view path) const {
    std::string error;
    auto j = json(path, error);
    // exists() separates a resource that is present but unusable, which is logged, from a missing
    // one, which stays silent.
    if (!j && exists(path))
        log::error("Resources: {}", error);
    return j;
}

void Resources::addOverride(std::string path, std::string text) {
    overrides_[std::move(path)] = std::move(text);
}

void Resources::removeOverride(std::string_view path) {
    if (auto it = overrides_.find(path); it != overrides_.end())
        overrides_.erase(it);
}

}  // namespace engine
