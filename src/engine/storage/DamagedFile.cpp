/*
 * Renames an unreadable file to a timestamped name beside it, so that its bytes stay on disk, and
 * reports the outcome through the log and the returned path.
 */
#include "engine/storage/DamagedFile.h"

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace engine {

std::optional<std::filesystem::path> setAsideDamaged(const std::filesystem::path& file, std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    const std::string stamp = fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", utc.tm_year + 1900,
                                          utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    const std::string base = file.string() + ".damaged-" + stamp;
    std::filesystem::path target = base;
    std::error_code ec;
    // The bare name counts as the first, so numbering starts at 2: with base and base-2 both
    // taken, the loop stops at base-3.
    for (int n = 2; std::filesystem::exists(target, ec) && n < 1000; ++n)
        target = fmt::format("{}-{}", base, n);
    std::filesystem::rename(file, target, ec);
    if (ec) {
        log::error("Storage: a damaged file cannot be moved aside. path={} error={}", file.string(),
                   ec.message());
        return std::nullopt;
    }
    log::warning("Storage: a damaged file was moved aside. path={} keptAs={}", file.string(),
                 target.string());
    return target;
}

}  // namespace engine
