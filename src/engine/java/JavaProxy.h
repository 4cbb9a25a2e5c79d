#pragma once
// A native object that implements a Java interface (java.lang.reflect.Proxy with the engine's
// native invocation handler, com.quillory.engine.NativeProxy).
//
// Contracts:
// - invoke() runs on whatever Java thread calls the interface method, at once; code that must run
//   on the main thread queues its work from there.
// - The Java proxy keeps its handler alive: the handler is released when Java has collected the
//   proxy (its destructor then runs on Java's cleaner thread), or when the process ends.
// - Object's own methods (equals, hashCode, toString) are answered on the Java side.
// - A method whose handler returns null gives null, or the primitive default for a method with a
//   primitive result.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/java/JavaObject.h"

namespace engine::java {

class JavaProxy {
  public:
    virtual ~JavaProxy() = default;

    // `args` are the call's arguments, primitives boxed (java.lang.Integer, ...); null ones are null.
    virtual JavaObject invoke(const std::string& method, const std::vector<JavaObject>& args) = 0;

    // A Java object implementing `interfaceName` whose calls reach `handler`.
    static JavaResult<JavaObject> create(std::shared_ptr<JavaProxy> handler, std::string_view interfaceName);
    // Handlers that Java still holds.
    static std::size_t liveCount();
};

// A handler that forwards every call to one function.
class FunctionProxy final : public JavaProxy {
  public:
    using Function = std::function<JavaObject(const std::string&, const std::vector<JavaObject>&)>;
    explicit FunctionProxy(Function f) : f_(std::move(f)) {}
    JavaObject invoke(const std::string& method, const std::vector<JavaObject>& args) override {
        return f_ ? f_(method, args) : JavaObject();
    }

  private:
    Function f_;
};

}  // namespace engine::java
