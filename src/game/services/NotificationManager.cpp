/*
 * Listens to the world's pause event from waking until destruction and turns each pause into
 * exactly one scheduled notification. The texts, the delay and the channel id are read from the
 * fields at the moment of the pause, but the channel itself is registered once on waking, so a
 * channel id changed after that would name an unregistered channel.
 */
#include "game/services/NotificationManager.h"

#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/notifications/LocalNotifications.h"
#include "engine/ui/Properties.h"

namespace Quillory {

void NotificationManager::awake() {
    auto& service = world().services().get<engine::LocalNotifications>();
    service.cancelAllDisplayed();
    service.cancelAllScheduled();
    service.registerChannel(
        {dailyNotificationChanelID, "Daily Notification Channel", "Generic Notifications", 3});
    pauseToken_ = world().applicationPause.add([this](bool paused) { OnApplicationPause(paused); }, this);
}

void NotificationManager::onDestroy() {
    // The handler captures this, so it must not outlive the component.
    world().applicationPause.remove(pauseToken_);
}

void NotificationManager::OnApplicationPause(bool paused) {
    if (!paused)
        return;
    auto& service = world().services().get<engine::LocalNotifications>();
    // Clearing comes before scheduling; otherwise repeated pauses would pile up notifications, and
    // the new one would be cancelled if the order were reversed.
    service.cancelAllDisplayed();
    service.cancelAllScheduled();
    engine::ScheduledNotification n;
    n.channelId = dailyNotificationChanelID;
    n.title = dailyNotificationTitle;
    n.text = dailyNotificationText;
    n.smallIcon = "icon";
    n.largeIcon = "icon";
    // An absolute time in Unix seconds: a pause at 1000 with the default delay is due at 87400.
    n.fireAt = engine::unixTimeSeconds() + fireTime;
    service.schedule(n);
}

bool NotificationManager::loadProperties(const nlohmann::ordered_json& p, std::string& error) {
    namespace props = engine::ui::props;
    int seconds = fireTime;
    if (!props::readString(p, "dailyNotificationTitle", dailyNotificationTitle, error) ||
        !props::readString(p, "dailyNotificationText", dailyNotificationText, error) ||
        !props::readInt(p, "fireTime", seconds, error) ||
        !props::readString(p, "dailyNotificationChanelID", dailyNotificationChanelID, error))
        return false;
    // Stored only after all four reads have succeeded, so a failed load leaves the delay as it
    // was.
    fireTime = seconds;
    return true;
}

}  // namespace Quillory
