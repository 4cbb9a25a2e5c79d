#pragma once
// Desktop notifications: the schedule lives in a JSON file (written whole to a temporary file and
// renamed, so a crash never leaves it half-written). Opening the store moves every notification whose
// time has come into shownAtStart() — the desktop has no notification tray of its own, so the app
// presents them when it starts — and keeps the rest scheduled. A file that cannot be read is moved
// aside under a dated name and the schedule starts empty.
#include <cstdint>
#include <filesystem>

#include "engine/notifications/LocalNotifications.h"

namespace engine {

class FileNotifications final : public LocalNotifications {
  public:
    // A schedule file larger than this is damaged (the schedule holds a handful of entries).
    static constexpr std::uintmax_t MaxFileBytes = 1 << 20;
    // Channel importances run from none to the highest the platform knows.
    static constexpr int MinImportance = 0;
    static constexpr int MaxImportance = 5;

    // `now` is the Unix time of the start (engine::unixTimeSeconds() in the app).
    FileNotifications(std::filesystem::path file, std::int64_t now);

    void registerChannel(const NotificationChannel& channel) override;
    int schedule(const ScheduledNotification& notification) override;
    void cancelAllScheduled() override;
    void cancelAllDisplayed() override { shown_.clear(); }
    std::vector<ScheduledNotification> scheduled() const override { return pending_; }

    const std::vector<ScheduledNotification>& shownAtStart() const { return shown_; }

  private:
    void load(std::int64_t now);
    bool save() const;

    std::filesystem::path file_;
    std::vector<NotificationChannel> channels_;
    std::vector<ScheduledNotification> pending_;
    std::vector<ScheduledNotification> shown_;
    int lastId_ = 0;
};

}  // namespace engine
