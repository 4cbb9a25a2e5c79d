#pragma once
// The development switch: off in every shipped build, turned on for a developer's desktop run
// (`quillory --dev`). Paths that hand out goods without a payment (the store's local grant) run only
// while it is on.
namespace online {

class DevelopmentSwitch {
  public:
    DevelopmentSwitch() = delete;
    static bool enabled() { return enabled_; }
    static void setEnabled(bool on) { enabled_ = on; }

  private:
    static inline bool enabled_ = false;
};

}  // namespace online
