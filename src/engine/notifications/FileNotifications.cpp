/*
 * Keeps notification channels and scheduled notifications in memory and mirrors them to a JSON
 * file. The constructor runs load(), which checks and parses the file and splits its entries by
 * time into shown_ and pending_. After that, a change to the channels or the schedule edits the
 * lists and then calls save(), which rewrites the file from channels_, pending_ and lastId_.
 * shown_ is not written, so it lasts only as long as the object.
 */
#include "engine/notifications/FileNotifications.h"

#include <fmt/format.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/storage/DamagedFile.h"

namespace engine {

namespace {

Json toJson(const ScheduledNotification& n) {
    return Json{{"id", n.id},        {"channelId", n.channelId}, {"title", n.title},
                {"text", n.text},    {"smallIcon", n.smallIcon}, {"largeIcon", n.largeIcon},
                {"fireAt", n.fireAt}};
}

// Every member is read on its own: a missing or mistyped one keeps its default, and a number outside
// its type is refused, never cast.
std::string text(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

template <class T>
T integer(const Json& j, const char* key, T fallback, std::int64_t lo, std::int64_t hi) {
    auto it = j.find(key);
    if (it == j.end())
        return fallback;
    return static_cast<T>(jsonInteger(*it, lo, hi).value_or(fallback));
}

ScheduledNotification fromJson(const Json& j) {
    ScheduledNotification n;
    n.id = integer(j, "id", 0, 0, std::numeric_limits<int>::max());
    n.channelId = text(j, "channelId");
    n.title = text(j, "title");
    n.text = text(j, "text");
    n.smallIcon = text(j, "smallIcon");
    n.largeIcon = text(j, "largeIcon");
    n.fireAt = integer(j, "fireAt", std::int64_t{0}, std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max());
    return n;
}

}  // namespace

FileNotifications::FileNotifications(std::filesystem::path file, std::int64_t now) : file_(std::move(file)) {
    load(now);
}

void FileNotifications::load(std::int64_t now) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file_, ec);
    // A missing file, as on a first run, is no error: the lists stay empty and nothing is set
    // aside.
    if (ec)
        return;
    std::string error;
    std::optional<Json> parsed;
    // Checked before reading, so an oversized file is not pulled into memory; exactly 1048576
    // bytes is still accepted.
    if (bytes > MaxFileBytes) {
        error = fmt::format("{} bytes, more than {}", bytes, MaxFileBytes);
    } else {
        std::ifstream in(file_, std::ios::binary);
        if (!in)
            return;
        std::stringstream ss;
        ss << in.rdbuf();
        parsed = parseJson(ss.str(), error);
        // Valid JSON such as [] has no members to look up; dropping it here sends it down the same
        // path as a parse error.
        if (parsed && !parsed->is_object()) {
            error = fmt::format("the schedule must be an object, found {}", parsed->type_name());
            parsed.reset();
        }
    }
    if (!parsed) {
        log::error("FileNotifications: unreadable schedule set aside. path={} error={}", file_.string(),
                   error);
        setAsideDamaged(file_);
        return;
    }
    const Json& j = *parsed;
    lastId_ = integer(j, "lastId", 0, 0, std::numeric_limits<int>::max());
    auto list = [&j](const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_array() ? *it : Json::array();
    };
    for (const Json& c : list("channels"))
        if (c.is_object())
            channels_.push_back({text(c, "id"), text(c, "name"), text(c, "description"),
                                 integer(c, "importance", 3, MinImportance, MaxImportance)});
    for (const Json& n : list("scheduled")) {
        if (!n.is_object())
            continue;
        // An entry due exactly now counts as shown: with now at 1000, fireAt 1000 goes to shown_
        // and 1001 to pending_. A missing fireAt reads as 0, so it is due for any now of 0 or
        // later.
        ScheduledNotification s = fromJson(n);
        (s.fireAt <= now ? shown_ : pending_).push_back(s);
    }
    for (const auto& s : shown_)
        log::info("FileNotifications: due while closed. title={} text={}", s.title, s.text);
    // Takes the due entries out of the file, so that the next start does not report them again.
    if (!shown_.empty())
        save();
}

bool FileNotifications::save() const {
    Json j{{"lastId", lastId_}, {"channels", Json::array()}, {"scheduled", Json::array()}};
    for (const auto& c : channels_)
        j["channels"].push_back(
            {{"id", c.id}, {"name", c.name}, {"description", c.description}, {"importance", c.importance}});
    for (const auto& n : pending_)
        j["scheduled"].push_back(toJson(n));
    std::error_code ec;
    if (file_.has_parent_path())
        std::filesystem::create_directories(file_.parent_path(), ec);
    // Placed beside the target, so the rename stays within one folder and does not have to cross
    // file systems.
    const auto tmp = std::filesystem::path(file_.string() + ".tmp");
    {
        // The inner block closes the stream before the rename, which Windows can refuse for an
        // open file.
        std::ofstream out(tmp, std::ios::trunc);
        out << j.dump(2);
        // Buffered output can fail as late as the flush, so the stream is tested after it; on
        // failure the old schedule is still in place.
        out.flush();
        if (!out) {
            log::error("FileNotifications: cannot write the schedule. path={}", tmp.string());
            return false;
        }
    }
    std::filesystem::rename(tmp, file_, ec);
    if (ec) {
        log::error("FileNotifications: cannot replace the schedule. path={} error={}", file_.string(),
                   ec.message());
        return false;
    }
    return true;
}

void FileNotifications::registerChannel(const NotificationChannel& channel) {
    // Registering an id again replaces the earlier entry and moves it to the end of the list.
    std::erase_if(channels_, [&](const auto& c) { return c.id == channel.id; });
    channels_.push_back(channel);
    save();
}

int FileNotifications::schedule(const ScheduledNotification& notification) {
    // An id set by the caller is overwritten below; the returned one is what counts.
    ScheduledNotification n = notification;
    // Ids count up and start again at 1 rather than overflow.
    lastId_ = lastId_ >= std::numeric_limits<int>::max() ? 1 : lastId_ + 1;
    n.id = lastId_;
    pending_.push_back(n);
    save();
    return n.id;
}

void FileNotifications::cancelAllScheduled() {
    // lastId_ is kept, so ids go on counting from the last one given out.
    pending_.clear();
    save();
}

}  // namespace engine
