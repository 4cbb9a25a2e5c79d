#pragma once
// Which platform the game runs on, for the few rules that differ by platform (restoring purchases
// exists on Apple platforms only). The desktop build answers as an Android phone, the platform it
// stands in for; tests may set another answer.
namespace engine {

enum class RuntimePlatform { Android, IPhone, MacOS };

class Platform {
  public:
    Platform() = delete;
    static RuntimePlatform running() { return running_; }
    static void setRunning(RuntimePlatform platform) { running_ = platform; }
    static bool isIPhoneOrMacOS() {
        return running_ == RuntimePlatform::IPhone || running_ == RuntimePlatform::MacOS;
    }

  private:
    static inline RuntimePlatform running_ = RuntimePlatform::Android;
};

}  // namespace engine
