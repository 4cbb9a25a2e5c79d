#include "engine/notifications/FileNotifications.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine {

namespace {

Json toJson(const ScheduledNotification& n) {
    return Json{{"id", n.id},        {"channelId", n.channelId}, {"title", n.title},
                {"text", n.text},    {"smallIcon", n.smallIcon}, {"largeIcon", n.largeIcon},
                {"fireAt", n.fireAt}};
}

ScheduledNotification fromJson(const Json& j) {
    ScheduledNotification n;
    n.id = j.value("id", 0);
    n.channelId = j.value("channelId", "");
    n.title = j.value("title", "");
    n.text = j.value("text", "");
    n.smallIcon = j.value("smallIcon", "");
    n.largeIcon = j.value("largeIcon", "");
    n.fireAt = j.value("fireAt", std::int64_t{0});
    return n;
}

}  // namespace

FileNotifications::FileNotifications(std::filesystem::path file, std::int64_t now) : file_(std::move(file)) {
    load(now);
}

void FileNotifications::load(std::int64_t now) {
    std::ifstream in(file_);
    if (!in)
        return;
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        const Json j = Json::parse(ss.str());
        lastId_ = j.value("lastId", 0);
        for (const Json& c : j.value("channels", Json::array()))
            channels_.push_back({c.value("id", ""), c.value("name", ""), c.value("description", ""),
                                 c.value("importance", 3)});
        for (const Json& n : j.value("scheduled", Json::array())) {
            ScheduledNotification s = fromJson(n);
            (s.fireAt <= now ? shown_ : pending_).push_back(s);
        }
    } catch (const Json::exception& e) {
        log::error("FileNotifications: unreadable schedule ignored. path={} error={}", file_.string(),
                   e.what());
        return;
    }
    for (const auto& s : shown_)
        log::info("FileNotifications: due while closed. title={} text={}", s.title, s.text);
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
    const auto tmp = std::filesystem::path(file_.string() + ".tmp");
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << j.dump(2);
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
    std::erase_if(channels_, [&](const auto& c) { return c.id == channel.id; });
    channels_.push_back(channel);
    save();
}

int FileNotifications::schedule(const ScheduledNotification& notification) {
    ScheduledNotification n = notification;
    n.id = ++lastId_;
    pending_.push_back(n);
    save();
    return n.id;
}

void FileNotifications::cancelAllScheduled() {
    pending_.clear();
    save();
}

}  // namespace engine
