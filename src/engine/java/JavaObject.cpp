/*
 * Calls Java methods and constructors, reads static fields and wraps Java objects through JNI,
 * choosing an overload by the kinds of the arguments at run time. toArg turns C++ values into
 * tagged arguments; invoke finds the member, checks that its type fits what the caller wants,
 * makes the call and converts the result. Finding a member goes through helper methods on the Java
 * side, so the outcome is kept in a cache that threads share under a mutex. Local references live
 * in a LocalScope, and objects handed to callers are held by global ones. Failures, Java
 * exceptions included, come back as a JavaError.
 */
#include "engine/java/JavaObject.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/java/JniSupport.h"
#include "engine/java/Jvm.h"

namespace engine::java {

namespace detail {

Arg toArg(bool v) {
    Arg a;
    a.kind = Kind::Bool;
    a.value.z = v ? JNI_TRUE : JNI_FALSE;
    return a;
}
Arg toArg(int v) {
    Arg a;
    a.kind = Kind::Int;
    a.value.i = v;
    return a;
}
// long is 32 or 64 bits wide depending on the platform, so it is widened and travels as a Java
// long on both.
Arg toArg(long v) {
    return toArg(static_cast<long long>(v));
}
Arg toArg(long long v) {
    Arg a;
    a.kind = Kind::Long;
    a.value.j = v;
    return a;
}
Arg toArg(float v) {
    Arg a;
    a.kind = Kind::Float;
    a.value.f = v;
    return a;
}
Arg toArg(double v) {
    Arg a;
    a.kind = Kind::Double;
    a.value.d = v;
    return a;
}
// A string_view cannot be built from a null pointer, so null becomes a Java null and not an empty
// string.
Arg toArg(const char* v) {
    return v ? toArg(std::string_view(v)) : toArg(nullptr);
}
Arg toArg(std::string_view v) {
    Arg a;
    a.kind = Kind::String;
    a.text = std::string(v);
    return a;
}
Arg toArg(const std::string& v) {
    return toArg(std::string_view(v));
}
// A null object becomes a null argument, so an Arg of kind Object made here has a reference behind
// it; invoke and resolveMethod use globalOf(...)->ref for that kind without a check.
Arg toArg(const JavaObject& v) {
    if (v.isNull())
        return toArg(nullptr);
    Arg a;
    a.kind = Kind::Object;
    a.object = v.holder();
    return a;
}
Arg toArg(std::nullptr_t) {
    return Arg{};
}

namespace {

struct Member {
    jmethodID method = nullptr;
    jfieldID field = nullptr;
    Kind kind = Kind::Void;  // what the method returns or the field holds
};

// members holds methods and static fields together. The key of a field starts with 'F' and that of
// a method with '0' plus the target's number, which keeps a field and a method of one name apart.
struct Caches {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<void>> classes;
    std::unordered_map<std::string, Member> members;
};

Caches& caches() {
    static Caches* c = new Caches();  // never destroyed: the VM outlives the process's statics
    return *c;
}

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Void:
            return "void";
        case Kind::Bool:
            return "boolean";
        case Kind::Byte:
            return "byte";
        case Kind::Char:
            return "char";
        case Kind::Short:
            return "short";
        case Kind::Int:
            return "int";
        case Kind::Long:
            return "long";
        case Kind::Float:
            return "float";
        case Kind::Double:
            return "double";
        case Kind::String:
            return "String";
        case Kind::Null:
            return "null";
        case Kind::Object:
            return "object";
    }
    return "?";
}

// want is what the C++ caller asked for, have what Java delivers. Numbers may widen but not
// narrow: a short for a double passes by way of Double, Long and Int, while a long for an int or a
// float is refused. Void accepts everything because the result is dropped. A String arrives from
// Java as an Object, so its real class is tested once the value is there.
bool fits(Kind want, Kind have) {
    switch (want) {
        case Kind::Void:
            return true;
        case Kind::Bool:
            return have == Kind::Bool;
        case Kind::Int:
            return have == Kind::Int || have == Kind::Short || have == Kind::Byte || have == Kind::Char;
        case Kind::Long:
            return have == Kind::Long || fits(Kind::Int, have);
        case Kind::Float:
            return have == Kind::Float || fits(Kind::Int, have);
        case Kind::Double:
            return have == Kind::Double || have == Kind::Float || fits(Kind::Long, have);
        case Kind::String:
        case Kind::Object:
            return have == Kind::Object;
        default:
            return false;
    }
}

// For error texts, such as "a.B.run(int, String)". It names kinds and not values, so the contents
// of arguments stay out of the messages.
std::string describe(std::string_view cls, std::string_view method, const std::vector<Arg>& args) {
    std::string s = std::string(cls) + "." + std::string(method) + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        s += (i ? ", " : "") + std::string(kindName(args[i].kind));
    return s + ")";
}

bool lookup(const std::string& key, Member& out) {
    Caches& c = caches();
    std::lock_guard lock(c.mutex);
    auto it = c.members.find(key);
    if (it == c.members.end())
        return false;
    out = it->second;
    return true;
}

void remember(const std::string& key, const Member& m) {
    Caches& c = caches();
    std::lock_guard lock(c.mutex);
    // emplace keeps the entry that is there: when two threads resolve one member at the same time,
    // the second result is dropped.
    c.members.emplace(key, m);
}

// Asks the Java helper for the method that fits. It gets one character per argument and, for the
// object arguments alone, their runtime classes in order: (int, object, String, object) gives four
// characters and an array of two classes. The characters come straight from Kind, so Kind and the
// helper must agree on them.
JavaResult<Member> resolveMethod(JNIEnv* env, jclass cls, std::string_view clsName, std::string_view method,
                                 const std::vector<Arg>& args, bool isStatic) {
    const Helpers& h = helpers();
    if (!h.ready)
        return JavaError{"The engine's Java helpers are not loaded."};
    std::string kinds;
    int objects = 0;
    for (const Arg& a : args) {
        kinds.push_back(static_cast<char>(a.kind));
        objects += a.kind == Kind::Object ? 1 : 0;
    }
    jobjectArray types = env->NewObjectArray(objects, h.klass, nullptr);
    int k = 0;
    for (const Arg& a : args)
        if (a.kind == Kind::Object) {
            jclass c = env->GetObjectClass(globalOf(a.object)->ref);
            env->SetObjectArrayElement(types, k++, c);
            env->DeleteLocalRef(c);
        }
    jstring name = newString(env, method);
    jstring kindText = newString(env, kinds);
    jobject found = env->CallStaticObjectMethod(h.interop, h.findMethod, cls, name, kindText, types,
                                                isStatic ? JNI_TRUE : JNI_FALSE);
    std::string error;
    // Checked before further JNI calls, as most of them must not be made while an exception is
    // pending. A null without an exception means no method matched.
    if (failed(env, error))
        return JavaError{error};
    if (!found)
        return JavaError{"No Java method " + describe(clsName, method, args) + "."};
    Member m;
    m.method = env->FromReflectedMethod(found);
    // The helper answers with the same character codes, here for the return type.
    m.kind = static_cast<Kind>(env->CallStaticCharMethod(h.interop, h.memberKind, found));
    if (failed(env, error))
        return JavaError{error};
    return m;
}

std::string memberKey(JNIEnv* env, Target target, std::string_view clsName, std::string_view method,
                      const std::vector<Arg>& args) {
    std::string key;
    key.reserve(clsName.size() + method.size() + 8 + args.size());
    key.push_back(static_cast<char>('0' + static_cast<int>(target)));
    key.append(clsName).push_back('#');
    key.append(method).push_back('(');
    for (const Arg& a : args) {
        key.push_back(static_cast<char>(a.kind));
        if (a.kind == Kind::Object)
            key.append(classNameOf(env, *globalOf(a.object))).push_back(';');
    }
    return key;
}

}  // namespace

// The holder is the object itself for an instance call, and the class for a static call or a
// constructor. want is compared with the Java return type before the call is made, so a mismatch
// is reported without the method having run.
JavaResult<Value> invoke(Target target, const std::shared_ptr<void>& holder, std::string_view method,
                         std::vector<Arg>& args, Kind want) {
    // Room for local references: 16 plus two per argument, so three arguments give 22.
    LocalScope scope(16 + static_cast<int>(args.size()) * 2);
    if (!scope)
        return JavaError{scope.error()};
    JNIEnv* env = scope.env();
    Global* g = globalOf(holder);
    if (!g)
        return JavaError{target == Target::Instance
                             ? "Java call " + std::string(method) + " on a null object."
                             : std::string("Java class is missing.")};
    jclass cls = target == Target::Instance ? nullptr : static_cast<jclass>(g->ref);
    // For an instance the name is that of the object's runtime class, so a subclass gets its own
    // cache entries.
    const std::string& clsName = target == Target::Instance ? classNameOf(env, *g) : g->name;
    const std::string key = memberKey(env, target, clsName, method, args);
    Member m;
    if (!lookup(key, m)) {
        jclass owner = cls ? cls : env->GetObjectClass(g->ref);
        auto resolved = resolveMethod(env, owner, clsName, method, args, target == Target::Static);
        if (!resolved)
            return JavaError{resolved.error()};
        m = resolved.value();
        remember(key, m);
    }
    // Set after the cache step, so it holds for a cached member as well. The result of a
    // constructor is the new object, whatever kind the helper reported.
    if (target == Target::Constructor)
        m.kind = Kind::Object;
    if (!fits(want, m.kind))
        return JavaError{"Java method " + describe(clsName, method, args) + " returns " + kindName(m.kind) +
                         ", not " + kindName(want) + "."};

    std::vector<jvalue> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        switch (args[i].kind) {
            case Kind::String:
                values[i].l = newString(env, args[i].text);
                break;
            case Kind::Object:
                values[i].l = globalOf(args[i].object)->ref;
                break;
            case Kind::Null:
                values[i].l = nullptr;
                break;
            default:
                values[i] = args[i].value;
                break;
        }
    }
    const jvalue* v = values.data();
    Value out;
    jobject result = nullptr;
    const bool isStatic = target == Target::Static;
    jobject self = g->ref;
    // JNI requires the Call function that matches the method's real return type, so the switch
    // goes by m.kind and not by want. Integer kinds and char land in out.i, float and double in
    // out.d.
    switch (m.kind) {
        case Kind::Void:
            isStatic ? env->CallStaticVoidMethodA(cls, m.method, v) : env->CallVoidMethodA(self, m.method, v);
            break;
        case Kind::Bool:
            out.b = (isStatic ? env->CallStaticBooleanMethodA(cls, m.method, v)
                              : env->CallBooleanMethodA(self, m.method, v)) == JNI_TRUE;
            break;
        case Kind::Byte:
            out.i = isStatic ? env->CallStaticByteMethodA(cls, m.method, v)
                             : env->CallByteMethodA(self, m.method, v);
            break;
        case Kind::Char:
            out.i = isStatic ? env->CallStaticCharMethodA(cls, m.method, v)
                             : env->CallCharMethodA(self, m.method, v);
            break;
        case Kind::Short:
            out.i = isStatic ? env->CallStaticShortMethodA(cls, m.method, v)
                             : env->CallShortMethodA(self, m.method, v);
            break;
        case Kind::Int:
            out.i = isStatic ? env->CallStaticIntMethodA(cls, m.method, v)
                             : env->CallIntMethodA(self, m.method, v);
            break;
        case Kind::Long:
            out.i = isStatic ? env->CallStaticLongMethodA(cls, m.method, v)
                             : env->CallLongMethodA(self, m.method, v);
            break;
        case Kind::Float:
            out.d = isStatic ? env->CallStaticFloatMethodA(cls, m.method, v)
                             : env->CallFloatMethodA(self, m.method, v);
            break;
        case Kind::Double:
            out.d = isStatic ? env->CallStaticDoubleMethodA(cls, m.method, v)
                             : env->CallDoubleMethodA(self, m.method, v);
            break;
        default:
            if (target == Target::Constructor)
                result = env->NewObjectA(cls, m.method, v);
            else
                result = isStatic ? env->CallStaticObjectMethodA(cls, m.method, v)
                                  : env->CallObjectMethodA(self, m.method, v);
            break;
    }
    std::string error;
    // After a Java exception the returned value means nothing, so this comes before any use of it.
    if (failed(env, error))
        return JavaError{error};
    // An integer result was stored in out.i; a caller who wants a float or double gets it moved
    // over, so a Java int 7 becomes 7.0. A wanted long needs no such step, as it shares out.i.
    if (want == Kind::Float || want == Kind::Double)
        if (m.kind != Kind::Float && m.kind != Kind::Double)
            out.d = static_cast<double>(out.i);
    if (want == Kind::String) {
        // fits lets any object through for String, so the class is tested before the cast to
        // jstring. A null passes this test.
        if (result && !env->IsInstanceOf(result, helpers().string))
            return JavaError{"Java method " + describe(clsName, method, args) + " did not return a String."};
        out.s = readString(env, static_cast<jstring>(result));
    } else if (want == Kind::Object) {
        out.object = makeGlobal(env, result);
    }
    return out;
}

JavaResult<Value> readStatic(const std::shared_ptr<void>& classHolder, std::string_view field, Kind want) {
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    JNIEnv* env = scope.env();
    Global* g = globalOf(classHolder);
    if (!g)
        return JavaError{"Java class is missing."};
    auto cls = static_cast<jclass>(g->ref);
    const std::string key = "F" + g->name + "#" + std::string(field);
    Member m;
    std::string error;
    if (!lookup(key, m)) {
        const Helpers& h = helpers();
        if (!h.ready)
            return JavaError{"The engine's Java helpers are not loaded."};
        jstring name = newString(env, field);
        jobject found = env->CallStaticObjectMethod(h.interop, h.findField, cls, name, JNI_TRUE);
        if (failed(env, error))
            return JavaError{error};
        if (!found)
            return JavaError{"No static Java field " + g->name + "." + std::string(field) + "."};
        m.field = env->FromReflectedField(found);
        m.kind = static_cast<Kind>(env->CallStaticCharMethod(h.interop, h.memberKind, found));
        if (failed(env, error))
            return JavaError{error};
        remember(key, m);
    }
    // fits accepts Void for method results that are dropped; a field read has nothing but its
    // value to give, so Void is refused here.
    if (!fits(want, m.kind) || want == Kind::Void)
        return JavaError{"Java field " + g->name + "." + std::string(field) + " holds " + kindName(m.kind) +
                         ", not " + kindName(want) + "."};
    Value out;
    switch (m.kind) {
        case Kind::Bool:
            out.b = env->GetStaticBooleanField(cls, m.field) == JNI_TRUE;
            break;
        case Kind::Byte:
            out.i = env->GetStaticByteField(cls, m.field);
            break;
        case Kind::Char:
            out.i = env->GetStaticCharField(cls, m.field);
            break;
        case Kind::Short:
            out.i = env->GetStaticShortField(cls, m.field);
            break;
        case Kind::Int:
            out.i = env->GetStaticIntField(cls, m.field);
            break;
        case Kind::Long:
            out.i = env->GetStaticLongField(cls, m.field);
            break;
        case Kind::Float:
            out.d = env->GetStaticFloatField(cls, m.field);
            break;
        case Kind::Double:
            out.d = env->GetStaticDoubleField(cls, m.field);
            break;
        // want is String or Object here, as the check above has refused the rest.
        default: {
            jobject value = env->GetStaticObjectField(cls, m.field);
            if (want == Kind::String) {
                if (value && !env->IsInstanceOf(value, helpers().string))
                    return JavaError{"Java field " + g->name + "." + std::string(field) +
                                     " is not a String."};
                out.s = readString(env, static_cast<jstring>(value));
            } else {
                out.object = makeGlobal(env, value);
            }
            break;
        }
    }
    if (failed(env, error))
        return JavaError{error};
    if ((want == Kind::Float || want == Kind::Double) && m.kind != Kind::Float && m.kind != Kind::Double)
        out.d = static_cast<double>(out.i);
    return out;
}

}  // namespace detail

using detail::globalOf;

JavaObject JavaObject::adopt(JNIEnv* env, jobject ref) {
    return fromHolder(detail::makeGlobal(env, ref));
}

// The reference is borrowed: it stays valid while its holder lives, and the caller must not delete
// it.
jobject JavaObject::get() const {
    const detail::Global* g = globalOf(ref_);
    return g ? g->ref : nullptr;
}

JavaResult<std::string> JavaObject::className() const {
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    if (isNull())
        return JavaError{"The Java object is null."};
    return detail::classNameOf(scope.env(), *globalOf(ref_));
}

// A null gives the text "null" here, while stringValue gives an empty string for it.
JavaResult<std::string> JavaObject::toString() const {
    if (isNull())
        return std::string("null");
    return call<std::string>("toString");
}

JavaResult<std::string> JavaObject::stringValue() const {
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    if (isNull())
        return std::string();
    // JNI does not check the cast to jstring below, so another kind of object must be turned away
    // first.
    if (!scope.env()->IsInstanceOf(get(), detail::helpers().string))
        return JavaError{"The Java object is not a String."};
    return detail::readString(scope.env(), static_cast<jstring>(get()));
}

bool JavaObject::isInstanceOf(std::string_view className) const {
    auto cls = JavaClass::find(className);
    LocalScope scope;
    // JNI's IsInstanceOf is true for a null reference, so null is ruled out first. An unknown
    // class gives false and no error.
    return cls && scope && !isNull() && scope.env()->IsInstanceOf(get(), cls.value().get()) == JNI_TRUE;
}

bool JavaObject::sameObject(const JavaObject& other) const {
    LocalScope scope;
    // Two global references to one object can differ as pointers, so JNI has to compare them. Two
    // nulls count as the same.
    return scope && scope.env()->IsSameObject(get(), other.get()) == JNI_TRUE;
}

namespace {

// The array's element kind ('L' objects, 'I' ints, ...), or an error when it is not an array.
JavaResult<char> arrayKindOf(JNIEnv* env, jobject array) {
    const detail::Helpers& h = detail::helpers();
    if (!array)
        return JavaError{"The Java array is null."};
    if (!h.ready)
        return JavaError{"The engine's Java helpers are not loaded."};
    const jchar kind = env->CallStaticCharMethod(h.interop, h.arrayKind, array);
    std::string error;
    if (detail::failed(env, error))
        return JavaError{error};
    if (kind == '0')
        return JavaError{"The Java object is not an array."};
    return static_cast<char>(kind);
}

}  // namespace

JavaResult<int> JavaObject::arrayLength() const {
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    auto kind = arrayKindOf(scope.env(), get());
    if (!kind)
        return JavaError{kind.error()};
    return static_cast<int>(scope.env()->GetArrayLength(static_cast<jarray>(get())));
}

JavaResult<JavaObject> JavaObject::arrayElement(int index) const {
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    JNIEnv* env = scope.env();
    auto kind = arrayKindOf(env, get());
    if (!kind)
        return JavaError{kind.error()};
    if (kind.value() != 'L')
        return JavaError{"The Java array holds primitives."};
    // The index is not tested here: a bad one makes Java throw ArrayIndexOutOfBoundsException,
    // which the check below turns into an error.
    jobject element = env->GetObjectArrayElement(static_cast<jobjectArray>(get()), index);
    std::string error;
    if (detail::failed(env, error))
        return JavaError{error};
    return adopt(env, element);
}

JavaResult<std::vector<std::string>> JavaObject::stringArray() const {
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    JNIEnv* env = scope.env();
    auto kind = arrayKindOf(env, get());
    if (!kind)
        return JavaError{kind.error()};
    if (kind.value() != 'L')
        return JavaError{"The Java array holds primitives."};
    auto array = static_cast<jobjectArray>(get());
    std::vector<std::string> out;
    const jsize n = env->GetArrayLength(array);
    for (jsize i = 0; i < n; ++i) {
        jobject e = env->GetObjectArrayElement(array, i);
        if (e && !env->IsInstanceOf(e, detail::helpers().string))
            return JavaError{"The Java array holds something other than strings."};
        out.push_back(detail::readString(env, static_cast<jstring>(e)));
        // Without this a long array would add one local reference per element until the scope
        // ends.
        env->DeleteLocalRef(e);
    }
    return out;
}

JavaResult<std::vector<int>> JavaObject::intArray() const {
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    JNIEnv* env = scope.env();
    auto kind = arrayKindOf(env, get());
    if (!kind)
        return JavaError{kind.error()};
    if (kind.value() != 'I')
        return JavaError{"The Java array does not hold ints."};
    auto array = static_cast<jintArray>(get());
    std::vector<jint> values(static_cast<std::size_t>(env->GetArrayLength(array)));
    env->GetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return std::vector<int>(values.begin(), values.end());
}

JavaResult<JavaObject> JavaObject::string(std::string_view text) {
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    return adopt(scope.env(), detail::newString(scope.env(), text));
}

JavaResult<JavaObject> JavaObject::newStringArray(const std::vector<std::string>& items) {
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    JNIEnv* env = scope.env();
    if (!detail::helpers().string)
        return JavaError{"The engine's Java helpers are not loaded."};
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(items.size()), detail::helpers().string, nullptr);
    std::string error;
    if (detail::failed(env, error))
        return JavaError{error};
    for (std::size_t i = 0; i < items.size(); ++i) {
        jstring s = detail::newString(env, items[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), s);
        env->DeleteLocalRef(s);
    }
    return adopt(env, array);
}

JavaResult<JavaObject> JavaObject::boxInt(int v) {
    // The int argument selects valueOf(int) over the overloads that take a String.
    return java::callStatic<JavaObject>("java.lang.Integer", "valueOf", v);
}

JavaResult<JavaObject> JavaObject::boxBool(bool v) {
    return java::callStatic<JavaObject>("java.lang.Boolean", "valueOf", v);
}

// Looks in the cache, then asks FindClass, then the engine's class loader. A name that is not
// found is not remembered, so it is tried again on the next call.
JavaResult<JavaClass> JavaClass::find(std::string_view name) {
    using detail::caches;
    {
        auto& c = caches();
        // Held for the lookup alone: the JNI calls further down can run Java code, and code that
        // came back here would block on the same mutex.
        std::lock_guard lock(c.mutex);
        auto it = c.classes.find(std::string(name));
        if (it != c.classes.end()) {
            JavaClass cls;
            cls.ref_ = it->second;
            return cls;
        }
    }
    LocalScope scope;
    if (!scope)
        return JavaError{scope.error()};
    JNIEnv* env = scope.env();
    std::string slashed(name);
    // FindClass takes java/lang/Integer, where the loader below takes java.lang.Integer.
    std::replace(slashed.begin(), slashed.end(), '.', '/');
    jclass found = env->FindClass(slashed.c_str());
    if (!found) {
        // The failed FindClass left an exception pending, which must go before the loader is
        // called. On a thread that was started in native code FindClass may see just the system's
        // classes, so the application's own can need the loader.
        env->ExceptionClear();
        const detail::Helpers& h = detail::helpers();
        if (h.loader) {
            jstring dotted = detail::newString(env, name);
            found = static_cast<jclass>(env->CallObjectMethod(h.loader, h.loadClass, dotted));
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
                found = nullptr;
            }
        }
    }
    if (!found)
        return JavaError{"No Java class " + std::string(name) + "."};
    JavaClass cls;
    cls.ref_ = detail::makeGlobal(env, found, std::string(name));
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    // Another thread may have added the class meanwhile. emplace then keeps the first entry and
    // this call returns that one, so callers share one global reference.
    auto [it, added] = c.classes.emplace(std::string(name), cls.ref_);
    cls.ref_ = it->second;
    return cls;
}

jclass JavaClass::get() const {
    const detail::Global* g = globalOf(ref_);
    return g ? static_cast<jclass>(g->ref) : nullptr;
}

const std::string& JavaClass::name() const {
    // A static, so that a reference can be returned for an empty JavaClass.
    static const std::string none;
    const detail::Global* g = globalOf(ref_);
    return g ? g->name : none;
}

}  // namespace engine::java
