#pragma once
// The one Java virtual machine of the process and the threads that talk to it.
//
// Implemented:
// - Android: the platform's VM is adopted (adopt(), from JNI_OnLoad); nothing is started.
// - Desktop: the VM is started through JNI_CreateJavaVM, once per process, on the first call that
//   needs it, and only after enableDesktop(): a process that never enables it (a headless test, a
//   tool) never starts Java, and its Java calls fail with "Java is not available.".
// - Threads: a thread that calls into Java is attached on its first call and detached when it ends.
// - The engine's native methods (proxies, messages) are registered on the VM when it is first seen.
// Not implemented: destroying the VM (a JVM cannot be started again in the same process anyway).
#include <jni.h>

#include <string>
#include <vector>

namespace engine::java {

struct DesktopJvmOptions {
    // The class path; empty: the project's jar of this build.
    std::string classPath;
    // "-Dname=value" settings for the Java side (service addresses, the application id).
    std::vector<std::pair<std::string, std::string>> systemProperties;
    // Further JVM options, as given on a java command line.
    std::vector<std::string> options;
};

class Jvm {
  public:
    // The engine's player class; its static field "currentActivity" is the activity the game runs in.
    static constexpr const char* PlayerClass = "com.quillory.engine.EnginePlayer";

    // Allows the desktop VM to start (with these options) when Java is first needed.
    static void enableDesktop(DesktopJvmOptions options = {});
    static bool desktopEnabled();
    // Starts the desktop VM now; false with the reason when it cannot run.
    static bool start(std::string* error = nullptr);
    // Starts the enabled desktop VM on a thread of its own, while the caller goes on (opening the
    // window); a call into Java meanwhile waits for that start. Nothing when there is no desktop VM
    // to start, or it runs or is starting already. The process waits for the start at its end.
    static void startInBackground();
    // Android: the VM the platform loaded us into.
    static void adopt(JavaVM* vm);
    static bool running();
    // The calling thread's environment, attaching the thread (and starting the desktop VM) when
    // needed; null without a VM, with the reason in `error`.
    static JNIEnv* env(std::string* error = nullptr);
    // How many times this process created a VM (0 or 1).
    static int createdCount();
    // The application id the desktop stand-ins report as the package name.
    static const char* applicationId();
    // The project's jar of this build.
    static const char* projectJar();
};

// An attached environment for the length of a scope, with a local frame so that every local
// reference made inside it is released on leaving it.
class LocalScope {
  public:
    explicit LocalScope(int capacity = 16);
    ~LocalScope();
    LocalScope(const LocalScope&) = delete;
    LocalScope& operator=(const LocalScope&) = delete;

    JNIEnv* env() const { return env_; }
    explicit operator bool() const { return env_ != nullptr; }
    const std::string& error() const { return error_; }

  private:
    JNIEnv* env_ = nullptr;
    bool pushed_ = false;
    std::string error_;
};

}  // namespace engine::java
