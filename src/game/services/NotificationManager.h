#pragma once
// The daily come-back notification. When the manager wakes it clears every shown and scheduled
// notification and registers its channel; each time the application goes to the background it
// replaces whatever was pending by one notification due `fireTime` seconds later. Coming back to the
// foreground changes nothing. Talks to the world's LocalNotifications service.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Quillory {

class NotificationManager : public engine::Component {
  public:
    std::string dailyNotificationTitle = "Hey. What's up !!!";
    std::string dailyNotificationText = "Come back. There are new levels !!!";
    std::int32_t fireTime = 86400;  // seconds
    std::string dailyNotificationChanelID = "daily_notification_chanel_id";

    // What a pause does (also called by the application-pause event).
    void OnApplicationPause(bool paused);

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;
    void onDestroy() override;

  private:
    engine::EventToken pauseToken_ = 0;
};

}  // namespace Quillory
