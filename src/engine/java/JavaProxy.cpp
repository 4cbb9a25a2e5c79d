/*
 * Links Java proxies to native handlers through a number: Java is handed an id, and a table
 * guarded by a mutex maps that id to the handler. create enters the handler and passes the id on,
 * interface calls arrive in invokeNative, and releaseNative drops the entry. Java can reach these
 * two functions only after registerProxyNatives has bound them.
 */
#include "engine/java/JavaProxy.h"

#include <mutex>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/java/JniSupport.h"
#include "engine/java/Jvm.h"

namespace engine::java {

namespace {

// Ids count up from 1 and are not reused, so a late call or release cannot hit a newer handler.
struct Registry {
    std::mutex mutex;
    std::int64_t nextId = 1;
    std::unordered_map<std::int64_t, std::shared_ptr<JavaProxy>> handlers;
};

Registry& registry() {
    static Registry* r = new Registry();  // Java may still call in while statics are destroyed
    return *r;
}

// Returns a shared copy, so a handler stays alive through a call even if its entry is released
// meanwhile; an unknown id gives null.
std::shared_ptr<JavaProxy> handlerFor(std::int64_t id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.handlers.find(id);
    return it == r.handlers.end() ? nullptr : it->second;
}

jobject JNICALL invokeNative(JNIEnv* env, jclass, jlong id, jstring method, jobjectArray args) {
    std::shared_ptr<JavaProxy> handler = handlerFor(id);
    if (!handler) {
        jclass ise = env->FindClass("java/lang/IllegalStateException");
        env->ThrowNew(ise, "The native side of this proxy is gone.");
        return nullptr;
    }
    std::vector<JavaObject> list;
    // java.lang.reflect.Proxy passes a null array for a method without arguments.
    const jsize n = args ? env->GetArrayLength(args) : 0;
    list.reserve(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        jobject a = env->GetObjectArrayElement(args, i);
        list.push_back(JavaObject::adopt(env, a));
        // Dropped on each turn, since local references would otherwise pile up until the native
        // call returns.
        env->DeleteLocalRef(a);
    }
    const std::string name = detail::readString(env, method);
    JavaObject result = handler->invoke(name, list);
    // The global reference in result ends with this function, so Java gets a local one of its own.
    return result.newLocal(env);
}

void JNICALL releaseNative(JNIEnv*, jclass, jlong id) {
    // Declared before the lock's block so that it outlives the lock; an unknown or already
    // released id is ignored.
    std::shared_ptr<JavaProxy> released;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.handlers.find(id);
        if (it == r.handlers.end())
            return;
        released = std::move(it->second);
        r.handlers.erase(it);
    }
    // The handler's destructor runs here, outside the lock.
}

}  // namespace

namespace detail {

bool registerProxyNatives(JNIEnv* env, std::string& error) {
    jclass cls = env->FindClass("com/quillory/engine/NativeProxy");
    if (!cls) {
        error = takeException(env);
        return false;
    }
    const JNINativeMethod methods[] = {
        {const_cast<char*>("invokeNative"),
         const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;"),
         reinterpret_cast<void*>(&invokeNative)},
        {const_cast<char*>("release"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&releaseNative)},
    };
    // The count must match the methods table.
    const bool ok = env->RegisterNatives(cls, methods, 2) == JNI_OK;
    if (!ok)
        error = takeException(env);
    env->DeleteLocalRef(cls);
    return ok;
}

}  // namespace detail

JavaResult<JavaObject> JavaProxy::create(std::shared_ptr<JavaProxy> handler, std::string_view interfaceName) {
    if (!handler)
        return JavaError{"A proxy needs a handler."};
    auto iface = JavaClass::find(interfaceName);
    if (!iface)
        return JavaError{iface.error()};
    auto proxyClass = JavaClass::find("com.quillory.engine.NativeProxy");
    if (!proxyClass)
        return JavaError{proxyClass.error()};
    // Both classes are resolved by now, so a failed lookup leaves no entry behind.
    Registry& r = registry();
    std::int64_t id = 0;
    {
        std::lock_guard lock(r.mutex);
        id = r.nextId++;
        r.handlers.emplace(id, std::move(handler));
    }
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    JavaObject ifaceObject = JavaObject::adopt(scope.env(), iface.value().get());
    auto proxy = proxyClass.value().callStatic<JavaObject>("create", static_cast<long long>(id), ifaceObject);
    // No Java proxy exists to release this id, so the entry is removed here.
    if (!proxy) {
        std::lock_guard lock(r.mutex);
        r.handlers.erase(id);
    }
    return proxy;
}

std::size_t JavaProxy::liveCount() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.handlers.size();
}

}  // namespace engine::java
