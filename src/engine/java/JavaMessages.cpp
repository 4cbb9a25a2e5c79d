/*
 * Moves text messages from whatever thread Java sends on to the frame of an engine world. The
 * registered native copies the strings into a process-wide queue guarded by a mutex; a world's
 * pump empties that queue at the start of a frame and passes the messages to the receivers on the
 * named objects. Until registerMessageNatives has succeeded, Java's send has no native code behind
 * it from here.
 */
#include "engine/java/JavaMessages.h"

#include <deque>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/java/JniSupport.h"

namespace engine::java {

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<JavaMessage> items;
};

Queue& queue() {
    static Queue* q = new Queue();  // Java threads may still send while statics are destroyed
    return *q;
}

void JNICALL sendNative(JNIEnv* env, jclass, jstring objectName, jstring method, jstring text) {
    // The strings are copied now because the jstring references end when this native call returns.
    messages::post({detail::readString(env, objectName), detail::readString(env, method),
                    detail::readString(env, text)});
}

}  // namespace

namespace detail {

bool registerMessageNatives(JNIEnv* env, std::string& error) {
    jclass cls = env->FindClass("com/quillory/engine/EngineMessages");
    if (!cls) {
        error = takeException(env);
        return false;
    }
    // The signature must match Java's declaration, three strings in and void out, or
    // RegisterNatives fails.
    const JNINativeMethod methods[] = {
        {const_cast<char*>("send"),
         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&sendNative)},
    };
    const bool ok = env->RegisterNatives(cls, methods, 1) == JNI_OK;
    if (!ok)
        error = takeException(env);
    env->DeleteLocalRef(cls);
    return ok;
}

}  // namespace detail

namespace messages {

void post(JavaMessage message) {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    q.items.push_back(std::move(message));
}

std::size_t pending() {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    return q.items.size();
}

std::vector<JavaMessage> takeAll() {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    // Moved out under one lock, so a sender waits for the move and not for the handlers.
    std::vector<JavaMessage> out(std::make_move_iterator(q.items.begin()),
                                 std::make_move_iterator(q.items.end()));
    q.items.clear();
    return out;
}

}  // namespace messages

JavaMessagePump::JavaMessagePump(World& world) : world_(world) {
    order = 50;  // after the platform's events, before the components' frame
    world_.addFrameHook(this);
}

JavaMessagePump::~JavaMessagePump() {
    // The world was given this pointer as a hook, so it must be taken back before the pump is
    // gone.
    world_.removeFrameHook(this);
}

JavaMessagePump& JavaMessagePump::install(World& world) {
    if (auto* pump = world.services().find<JavaMessagePump>())
        return *pump;
    return world.services().set<JavaMessagePump>(std::make_unique<JavaMessagePump>(world));
}

void JavaMessagePump::beginFrame(World& world) {
    (void)world;
    // Messages sent while these are handled wait for the next frame.
    for (const JavaMessage& m : messages::takeAll())
        deliver(m);
}

bool JavaMessagePump::deliver(const JavaMessage& message) {
    Object* target = world_.find(message.objectName);
    if (!target || !target->activeInHierarchy()) {
        log::warning("JavaMessages: no active object for a message. object={} method={}", message.objectName,
                     message.method);
        return false;
    }
    bool taken = false;
    const auto components = target->components();  // a handler may add components
    for (const auto& c : components) {
        // An earlier handler may have destroyed or disabled this one.
        if (c->destroyed() || !c->isActiveAndEnabled())
            continue;
        // The call stands left of ||, so a later receiver still gets the message after an earlier
        // one took it.
        if (auto* receiver = dynamic_cast<JavaMessageReceiver*>(c.get()))
            taken = receiver->onJavaMessage(message.method, message.text) || taken;
        // A handler may destroy its own object; the remaining components then get nothing.
        if (target->destroyed())
            break;
    }
    if (!taken)
        log::warning("JavaMessages: message not handled. object={} method={}", message.objectName,
                     message.method);
    else
        ++delivered_;
    return taken;
}

}  // namespace engine::java
