#pragma once
// Which platform the game runs on, for the few rules that differ by platform (restoring purchases
// exists on Apple platforms only). The desktop build answers as an Android phone, the platform it
// stands in for; the browser build answers Web (no store, no sign-in); tests may set another answer.
namespace engine {

enum class RuntimePlatform { Android, IPhone, MacOS, Web };

class Platform {
  public:
    Platform() = delete;
    static RuntimePlatform running() { return running_; }
    static void setRunning(RuntimePlatform platform) { running_ = platform; }
    // "android", "iphone", "macos" or "web".
    static const char* name() {
        switch (running_) {
            case RuntimePlatform::IPhone:
                return "iphone";
            case RuntimePlatform::MacOS:
                return "macos";
            case RuntimePlatform::Web:
                return "web";
            case RuntimePlatform::Android:
                break;
        }
        return "android";
    }
    // The store, its purchases and gift codes exist only in the installed app, not in a browser.
    static bool hasStore() { return running_ != RuntimePlatform::Web; }
    static bool isIPhoneOrMacOS() {
        return running_ == RuntimePlatform::IPhone || running_ == RuntimePlatform::MacOS;
    }

  private:
    static inline RuntimePlatform running_ = RuntimePlatform::Android;
};

}  // namespace engine
