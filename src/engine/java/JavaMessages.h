#pragma once
// Text messages from Java to named engine objects: Java calls
// com.quillory.engine.EngineMessages.send(objectName, methodName, text) on any thread; the engine
// queues the message and, at the start of the next frame on the main thread, hands it to every
// component of the named object that is a JavaMessageReceiver, in the order the messages were sent.
//
// - The queue belongs to the process (Java knows no worlds); the world whose pump runs first takes
//   the messages. A message for an object that is absent or inactive is dropped with a warning.
// - Message texts are not logged: they may carry credentials.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace engine::java {

struct JavaMessage {
    std::string objectName;
    std::string method;
    std::string text;
};

// Implemented by components that take messages from Java.
class JavaMessageReceiver {
  public:
    virtual ~JavaMessageReceiver() = default;
    // Returns false when this receiver has no handler of that name.
    virtual bool onJavaMessage(const std::string& method, const std::string& text) = 0;
};

namespace messages {
// Queues a message (any thread); what Java's send does.
void post(JavaMessage message);
std::size_t pending();
std::vector<JavaMessage> takeAll();
}  // namespace messages

// Delivers the queued messages to one world's objects at the start of each of its frames.
class JavaMessagePump final : public World::FrameHook {
  public:
    explicit JavaMessagePump(World& world);
    ~JavaMessagePump() override;
    JavaMessagePump(const JavaMessagePump&) = delete;
    JavaMessagePump& operator=(const JavaMessagePump&) = delete;

    // The world's pump, installed on first use.
    static JavaMessagePump& install(World& world);

    void beginFrame(World& world) override;
    // Delivers one message now; false when nobody took it.
    bool deliver(const JavaMessage& message);
    int delivered() const { return delivered_; }

  private:
    World& world_;
    int delivered_ = 0;
};

}  // namespace engine::java
