#pragma once
// The device's local-notification service: channels, scheduling, cancelling. Times are Unix seconds.
//
// Backends: RecordingNotifications (headless default; records every call) and FileNotifications
// (desktop: keeps the schedule in a file, and at the next start reports as shown every notification
// that fell due while the game was closed).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3;  // default importance
};

struct ScheduledNotification {
    int id = 0;
    std::string channelId;
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    std::int64_t fireAt = 0;
};

class LocalNotifications {
  public:
    virtual ~LocalNotifications() = default;
    virtual void registerChannel(const NotificationChannel& channel) = 0;
    // Schedules a notification and returns its id.
    virtual int schedule(const ScheduledNotification& notification) = 0;
    virtual void cancelAllScheduled() = 0;
    virtual void cancelAllDisplayed() = 0;
    virtual std::vector<ScheduledNotification> scheduled() const = 0;

    static std::unique_ptr<LocalNotifications> createDefault();
};

class RecordingNotifications final : public LocalNotifications {
  public:
    void registerChannel(const NotificationChannel& channel) override {
        channels.push_back(channel);
        calls.push_back("registerChannel:" + channel.id);
    }
    int schedule(const ScheduledNotification& n) override {
        pending.push_back(n);
        pending.back().id = ++lastId;
        calls.push_back("schedule:" + n.channelId);
        return lastId;
    }
    void cancelAllScheduled() override {
        pending.clear();
        calls.push_back("cancelAllScheduled");
    }
    void cancelAllDisplayed() override { calls.push_back("cancelAllDisplayed"); }
    std::vector<ScheduledNotification> scheduled() const override { return pending; }

    std::vector<NotificationChannel> channels;
    std::vector<ScheduledNotification> pending;
    std::vector<std::string> calls;
    int lastId = 0;
};

inline std::unique_ptr<LocalNotifications> LocalNotifications::createDefault() {
    return std::make_unique<RecordingNotifications>();
}

}  // namespace engine
