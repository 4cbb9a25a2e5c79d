#pragma once
// Internals of the interop facility shared by its sources: the engine's helper classes, cached
// method ids, string conversion and exception capture. Not for use outside src/engine/java.
#include <jni.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace engine::java::detail {

// What a shared holder of a JavaObject or JavaClass points at.
struct Global {
    jobject ref = nullptr;
    std::string name;  // a class's name; for objects the name of their class, once asked
    std::once_flag nameOnce;
};

std::shared_ptr<void> makeGlobal(JNIEnv* env, jobject local, std::string name = {});
inline Global* globalOf(const std::shared_ptr<void>& holder) {
    return static_cast<Global*>(holder.get());
}
const std::string& classNameOf(JNIEnv* env, Global& object);

// The helper classes of the project's jar, looked up once when the VM is first seen.
struct Helpers {
    jclass interop = nullptr;  // com.quillory.engine.Interop
    jmethodID findMethod = nullptr;
    jmethodID findField = nullptr;
    jmethodID memberKind = nullptr;
    jmethodID arrayKind = nullptr;
    jclass string = nullptr;
    jclass klass = nullptr;
    jmethodID className = nullptr;
    jmethodID throwableText = nullptr;
    jobject loader = nullptr;  // the class loader that sees the app's classes
    jmethodID loadClass = nullptr;
    bool ready = false;
};
Helpers& helpers();
// Looks up the helpers and registers the engine's native methods; false with the reason.
bool initialiseVm(JNIEnv* env, std::string& error);
bool registerProxyNatives(JNIEnv* env, std::string& error);
bool registerMessageNatives(JNIEnv* env, std::string& error);

jstring newString(JNIEnv* env, std::string_view utf8);
std::string readString(JNIEnv* env, jstring text);
// Clears the pending exception and returns its text ("java.lang.IllegalStateException: boom").
std::string takeException(JNIEnv* env);
inline bool failed(JNIEnv* env, std::string& error) {
    if (!env->ExceptionCheck())
        return false;
    error = takeException(env);
    return true;
}

}  // namespace engine::java::detail
