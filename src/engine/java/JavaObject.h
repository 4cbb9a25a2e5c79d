#pragma once
// Java classes and objects reached by name: constructors, static and instance calls, static field
// reads, strings, arrays and java.util.List access.
//
// - A JavaObject holds a global reference, shared by its copies and released when the last copy
//   goes (on any thread). A default JavaObject is Java's null.
// - Methods are found by name and by the arguments given (bool, int, long long, float, double,
//   strings, JavaObject, nullptr), as Java would pick the overload; the answer is cached per class,
//   so a repeated call costs one JNI call.
// - The result type is asked for as a template argument: void, bool, int, long long, float, double,
//   std::string (a null string reads as "") or JavaObject. A Java exception, a missing class or
//   method or an unfitting result type comes back as a failed JavaResult with its text; no exception
//   is ever left pending.
// - Every call runs inside its own local frame, so no local reference outlives it.
#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/java/JavaResult.h"

namespace engine::java {

class JavaObject;

namespace detail {

enum class Kind : char {
    Void = 'V',
    Bool = 'Z',
    Byte = 'B',
    Char = 'C',
    Short = 'S',
    Int = 'I',
    Long = 'J',
    Float = 'F',
    Double = 'D',
    String = 'T',  // a java.lang.String argument
    Null = 'N',    // a null reference argument
    Object = 'L',
};

struct Arg {
    Kind kind = Kind::Null;
    jvalue value{};
    std::string text;              // Kind::String
    std::shared_ptr<void> object;  // Kind::Object (the holder of a JavaObject)
};

Arg toArg(bool v);
Arg toArg(int v);
Arg toArg(long v);
Arg toArg(long long v);
Arg toArg(float v);
Arg toArg(double v);
Arg toArg(const char* v);
Arg toArg(std::string_view v);
Arg toArg(const std::string& v);
Arg toArg(const JavaObject& v);
Arg toArg(std::nullptr_t);

// What the caller wants back.
struct Value {
    bool b = false;
    std::int64_t i = 0;
    double d = 0.0;
    std::string s;
    std::shared_ptr<void> object;
};

enum class Target { Static, Instance, Constructor };

template <class R>
constexpr Kind wanted() {
    if constexpr (std::is_void_v<R>)
        return Kind::Void;
    else if constexpr (std::is_same_v<R, bool>)
        return Kind::Bool;
    else if constexpr (std::is_same_v<R, int>)
        return Kind::Int;
    else if constexpr (std::is_same_v<R, long long>)
        return Kind::Long;
    else if constexpr (std::is_same_v<R, float>)
        return Kind::Float;
    else if constexpr (std::is_same_v<R, double>)
        return Kind::Double;
    else if constexpr (std::is_same_v<R, std::string>)
        return Kind::String;
    else {
        static_assert(std::is_same_v<R, JavaObject>,
                      "results are void, bool, int, long long, float, "
                      "double, std::string or JavaObject");
        return Kind::Object;
    }
}

// `holder` is the class (static calls, constructors) or the object (instance calls).
JavaResult<Value> invoke(Target target, const std::shared_ptr<void>& holder, std::string_view method,
                         std::vector<Arg>& args, Kind want);
JavaResult<Value> readStatic(const std::shared_ptr<void>& classHolder, std::string_view field, Kind want);

template <class R>
JavaResult<R> convert(JavaResult<Value>&& v);

}  // namespace detail

class JavaObject {
  public:
    JavaObject() = default;
    // Takes a new global reference to `ref` (a local or global reference; null gives Java's null).
    static JavaObject adopt(JNIEnv* env, jobject ref);

    jobject get() const;
    bool isNull() const { return get() == nullptr; }
    explicit operator bool() const { return !isNull(); }
    // A new local reference, for handing the object to JNI code.
    jobject newLocal(JNIEnv* env) const { return isNull() ? nullptr : env->NewLocalRef(get()); }

    template <class R = void, class... A>
    JavaResult<R> call(std::string_view method, const A&... args) const {
        std::vector<detail::Arg> list{detail::toArg(args)...};
        return detail::convert<R>(
            detail::invoke(detail::Target::Instance, ref_, method, list, detail::wanted<R>()));
    }

    // The fully qualified name of the object's class ("java.util.ArrayList").
    JavaResult<std::string> className() const;
    // String.valueOf(this).
    JavaResult<std::string> toString() const;
    // The text of a java.lang.String object.
    JavaResult<std::string> stringValue() const;
    bool isInstanceOf(std::string_view className) const;
    bool sameObject(const JavaObject& other) const;

    // java.util.List access.
    JavaResult<int> listSize() const { return call<int>("size"); }
    JavaResult<JavaObject> listGet(int index) const { return call<JavaObject>("get", index); }

    // Arrays.
    JavaResult<int> arrayLength() const;
    JavaResult<JavaObject> arrayElement(int index) const;
    JavaResult<std::vector<std::string>> stringArray() const;
    JavaResult<std::vector<int>> intArray() const;

    // Java objects from native values.
    static JavaResult<JavaObject> string(std::string_view text);
    static JavaResult<JavaObject> newStringArray(const std::vector<std::string>& items);
    static JavaResult<JavaObject> boxInt(int v);
    static JavaResult<JavaObject> boxBool(bool v);

    const std::shared_ptr<void>& holder() const { return ref_; }
    static JavaObject fromHolder(std::shared_ptr<void> holder) {
        JavaObject o;
        o.ref_ = std::move(holder);
        return o;
    }

  private:
    std::shared_ptr<void> ref_;
};

class JavaClass {
  public:
    JavaClass() = default;
    // The class by its Java name ("java.util.ArrayList", "a.b.Outer$Inner"); found classes are kept.
    static JavaResult<JavaClass> find(std::string_view name);

    jclass get() const;
    const std::string& name() const;

    template <class... A>
    JavaResult<JavaObject> construct(const A&... args) const {
        std::vector<detail::Arg> list{detail::toArg(args)...};
        return detail::convert<JavaObject>(
            detail::invoke(detail::Target::Constructor, ref_, "<init>", list, detail::Kind::Object));
    }
    template <class R = void, class... A>
    JavaResult<R> callStatic(std::string_view method, const A&... args) const {
        std::vector<detail::Arg> list{detail::toArg(args)...};
        return detail::convert<R>(
            detail::invoke(detail::Target::Static, ref_, method, list, detail::wanted<R>()));
    }
    template <class R>
    JavaResult<R> getStatic(std::string_view field) const {
        return detail::convert<R>(detail::readStatic(ref_, field, detail::wanted<R>()));
    }

  private:
    std::shared_ptr<void> ref_;
};

// Shorthands for a single call on a class by name.
template <class... A>
JavaResult<JavaObject> newObject(std::string_view className, const A&... args) {
    auto cls = JavaClass::find(className);
    if (!cls)
        return JavaError{cls.error()};
    return cls.value().construct(args...);
}
template <class R = void, class... A>
JavaResult<R> callStatic(std::string_view className, std::string_view method, const A&... args) {
    auto cls = JavaClass::find(className);
    if (!cls)
        return JavaError{cls.error()};
    return cls.value().template callStatic<R>(method, args...);
}
template <class R>
JavaResult<R> getStatic(std::string_view className, std::string_view field) {
    auto cls = JavaClass::find(className);
    if (!cls)
        return JavaError{cls.error()};
    return cls.value().template getStatic<R>(field);
}

// Global references the facility holds right now (objects, classes, cached lookups).
std::int64_t liveGlobalRefs();

namespace detail {
template <class R>
JavaResult<R> convert(JavaResult<Value>&& v) {
    if (!v)
        return JavaError{v.error()};
    Value& x = v.value();
    if constexpr (std::is_void_v<R>)
        return {};
    else if constexpr (std::is_same_v<R, bool>)
        return x.b;
    else if constexpr (std::is_same_v<R, int>)
        return static_cast<int>(x.i);
    else if constexpr (std::is_same_v<R, long long>)
        return static_cast<long long>(x.i);
    else if constexpr (std::is_same_v<R, float>)
        return static_cast<float>(x.d);
    else if constexpr (std::is_same_v<R, double>)
        return x.d;
    else if constexpr (std::is_same_v<R, std::string>)
        return std::move(x.s);
    else
        return JavaObject::fromHolder(std::move(x.object));
}
}  // namespace detail

}  // namespace engine::java
