#include "engine/java/Jvm.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/java/JniSupport.h"
#include "engine/system/SystemInfo.h"

#ifndef QUILLORY_JAVA_JAR
#define QUILLORY_JAVA_JAR ""
#endif

namespace engine::java {

namespace {

struct VmState {
    std::mutex mutex;
    JavaVM* vm = nullptr;
    std::atomic<JavaVM*> ready{nullptr};  // the VM once known, read without the lock
    bool desktop = false;
    DesktopJvmOptions options;
    int created = 0;
    std::string startError;  // set once a start failed; a JVM is not tried twice
    std::thread starter;     // the start on a thread of its own, once asked
};

VmState& state() {
    static VmState* s = new VmState();  // outlives every static that may still release references
    return *s;
}

// Detaches a thread that the facility attached, when the thread ends.
struct Attachment {
    JavaVM* vm = nullptr;
    ~Attachment() {
        if (vm)
            vm->DetachCurrentThread();
    }
};
thread_local Attachment attachment;

bool createDesktopVm(VmState& s, std::string& error) {
    if (s.vm)
        return true;
    if (!s.startError.empty()) {
        error = s.startError;
        return false;
    }
    JavaVM* existing = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&existing, 1, &count) == JNI_OK && count > 0) {
        s.vm = existing;
        JNIEnv* env = nullptr;
        if (existing->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK)
            detail::initialiseVm(env, error);
        return true;
    }
    std::vector<std::string> texts;
    const std::string classPath = s.options.classPath.empty() ? Jvm::projectJar() : s.options.classPath;
    texts.push_back("-Djava.class.path=" + classPath);
    // The JVM keeps its hands off the process's signals (sanitizers, the window system) except the
    // ones it needs for itself; no shared-memory performance files in the temporary folder.
    texts.emplace_back("-Xrs");
    texts.emplace_back("-XX:-UsePerfData");
    texts.emplace_back("-XX:+UseSerialGC");
    // The stand-ins do little work: the quick compiler alone serves them, without the optimising
    // one's threads taking the processor (while the first frames are drawn) and its memory.
    texts.emplace_back("-XX:TieredStopAtLevel=1");
    texts.emplace_back("-Xmx256m");
    texts.emplace_back("-XX:+DisableAttachMechanism");
    texts.push_back("-Dquillory.applicationId=" + std::string(SystemInfo::applicationIdentifier()));
    for (const auto& [name, value] : s.options.systemProperties)
        texts.push_back("-D" + name + "=" + value);
    for (const auto& o : s.options.options)
        texts.push_back(o);
    std::vector<JavaVMOption> options(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        options[i].optionString = texts[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    const jint rc = JNI_CreateJavaVM(&s.vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK) {
        s.vm = nullptr;
        s.startError = "Java could not be started (JNI_CreateJavaVM returned " + std::to_string(rc) + ").";
        error = s.startError;
        log::error("Jvm: {}", s.startError);
        return false;
    }
    ++s.created;
    if (!detail::initialiseVm(env, error)) {
        log::error("Jvm: the engine's Java helpers are missing. classPath={} error={}", classPath, error);
        return true;  // the VM runs; calls that need the helpers report it
    }
    log::info("Jvm: started. classPath={}", classPath);
    return true;
}

JavaVM* runningVm(std::string* error) {
    VmState& s = state();
    // The acquire load pairs with the release stores, so a thread that sees the pointer also sees
    // what was written before it was published. Until then callers queue on the mutex, and only
    // one of them starts the VM.
    if (JavaVM* vm = s.ready.load(std::memory_order_acquire))
        return vm;
    std::lock_guard lock(s.mutex);
    if (s.vm)
        return s.vm;
    std::string reason = "Java is not available.";
    if (s.desktop && createDesktopVm(s, reason)) {
        s.ready.store(s.vm, std::memory_order_release);
        return s.vm;
    }
    if (error)
        *error = reason;
    return nullptr;
}

}  // namespace

void Jvm::enableDesktop(DesktopJvmOptions options) {
    VmState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.vm || s.created)
        return;  // options only count before the start
    s.desktop = true;
    s.options = std::move(options);
}

bool Jvm::desktopEnabled() {
    VmState& s = state();
    std::lock_guard lock(s.mutex);
    return s.desktop;
}

bool Jvm::start(std::string* error) {
    return env(error) != nullptr;
}

void Jvm::startInBackground() {
    VmState& s = state();
    // A process that ends while the VM is being created waits for it first.
    struct Join {
        ~Join() {
            if (state().starter.joinable())
                state().starter.join();
        }
    };
    static Join join;
    std::lock_guard lock(s.mutex);
    if (s.vm || !s.desktop || !s.startError.empty() || s.starter.joinable())
        return;
    s.starter = std::thread([] {
        VmState& vs = state();
        JavaVM* created = nullptr;
        {
            std::lock_guard startLock(vs.mutex);
            const bool before = vs.vm != nullptr;
            std::string error;
            if (createDesktopVm(vs, error)) {
                vs.ready.store(vs.vm, std::memory_order_release);
                if (!before)
                    created = vs.vm;
            }
        }
        // The thread that created the VM is attached to it; it ends here, so it lets go.
        if (created)
            created->DetachCurrentThread();
    });
}

void Jvm::adopt(JavaVM* vm) {
    VmState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.vm || !vm)
        return;
    s.vm = vm;
    // Published before initialiseVm(), so a nested Jvm::env() takes the lock-free path while the
    // mutex is held.
    s.ready.store(vm, std::memory_order_release);
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) {
        std::string error;
        if (!detail::initialiseVm(env, error))
            log::error("Jvm: the engine's Java helpers are missing. error={}", error);
    }
}

bool Jvm::running() {
    VmState& s = state();
    std::lock_guard lock(s.mutex);
    return s.vm != nullptr;
}

JNIEnv* Jvm::env(std::string* error) {
    JavaVM* vm = runningVm(error);
    if (!vm)
        return nullptr;
    JNIEnv* env = nullptr;
    const jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (rc == JNI_OK)
        return env;
    if (rc != JNI_EDETACHED) {
        if (error)
            *error = "Java environment unavailable on this thread.";
        return nullptr;
    }
    JavaVMAttachArgs args{};
    args.version = JNI_VERSION_1_6;
    args.name = const_cast<char*>("engine-native");
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        if (error)
            *error = "This thread could not be attached to Java.";
        return nullptr;
    }
    // Set only for a thread attached here; a thread Java already knew returned above and is not
    // detached by this code.
    attachment.vm = vm;
    return env;
}

int Jvm::createdCount() {
    VmState& s = state();
    std::lock_guard lock(s.mutex);
    return s.created;
}

const char* Jvm::applicationId() {
    return engine::SystemInfo::ApplicationIdentifier.data();
}

const char* Jvm::projectJar() {
    return QUILLORY_JAVA_JAR;
}

LocalScope::LocalScope(int capacity) {
    env_ = Jvm::env(&error_);
    if (!env_)
        return;
    if (env_->PushLocalFrame(capacity) != JNI_OK) {
        error_ = detail::takeException(env_);
        // With env_ null the scope tests false, and pushed_ stays false, so the destructor does
        // not pop a frame that was never pushed.
        env_ = nullptr;
        return;
    }
    pushed_ = true;
}

// Passing nullptr carries no reference out of the frame: an object needed after the scope must be
// held by a global reference made before this runs.
LocalScope::~LocalScope() {
    if (pushed_)
        env_->PopLocalFrame(nullptr);
}

}  // namespace engine::java
