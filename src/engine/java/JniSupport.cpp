/*
 * Holds the JNI groundwork for the other interop code: counted global references, a process-wide
 * Helpers table of classes and method ids, string conversion and exception capture. initialiseVm
 * fills the table and must succeed before code relies on its entries. Strings cross as UTF-16 and
 * are converted here, and takeException turns a pending Java exception into text for the callers'
 * error results.
 */
#include "engine/java/JniSupport.h"

#include <atomic>

#include "engine/java/Jvm.h"
#include "engine/ui/Utf8.h"

namespace engine::java {

namespace {
// Atomic because the last copy of a holder may go on any thread. Only makeGlobal's references are
// counted; those kept in Helpers are not.
std::atomic<std::int64_t> globals{0};
}

std::int64_t liveGlobalRefs() {
    return globals.load();
}

namespace detail {

// A null reference gives an empty holder, which stands for Java's null. The local reference stays
// the caller's to delete.
std::shared_ptr<void> makeGlobal(JNIEnv* env, jobject local, std::string name) {
    if (!local)
        return {};
    auto* g = new Global();
    g->ref = env->NewGlobalRef(local);
    g->name = std::move(name);
    ++globals;
    return std::shared_ptr<void>(g, [](void* p) {
        auto* held = static_cast<Global*>(p);
        // Released on whatever thread drops the last copy; that thread is attached if need be.
        if (JNIEnv* e = Jvm::env())
            e->DeleteGlobalRef(held->ref);
        --globals;
        delete held;
    });
}

// Asks Java once per holder, even with several threads, and keeps the answer; if getName throws,
// the name stays as it was. Meant for objects: for a holder of a class, GetObjectClass would yield
// java.lang.Class and replace the stored name. The returned reference lives as long as the
// holder's Global.
const std::string& classNameOf(JNIEnv* env, Global& object) {
    std::call_once(object.nameOnce, [&] {
        const Helpers& h = helpers();
        jclass cls = env->GetObjectClass(object.ref);
        auto text = static_cast<jstring>(env->CallObjectMethod(cls, h.className));
        if (env->ExceptionCheck())
            env->ExceptionClear();
        else
            object.name = readString(env, text);
        env->DeleteLocalRef(text);
        env->DeleteLocalRef(cls);
    });
    return object.name;
}

Helpers& helpers() {
    // Never destroyed, so it can still be used while statics are torn down.
    static Helpers* h = new Helpers();
    return *h;
}

namespace {

// On failure the Java exception stays pending, for the caller to collect with takeException.
jclass globalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (!local)
        return nullptr;
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

}  // namespace

// Takes no lock itself. After a success, later calls return at once; after a failure ready stays
// false and the next call starts over.
bool initialiseVm(JNIEnv* env, std::string& error) {
    Helpers& h = helpers();
    if (h.ready)
        return true;
    h.string = globalClass(env, "java/lang/String");
    h.klass = globalClass(env, "java/lang/Class");
    jclass throwable = env->FindClass("java/lang/Throwable");
    if (!h.string || !h.klass || !throwable) {
        error = takeException(env);
        return false;
    }
    h.className = env->GetMethodID(h.klass, "getName", "()Ljava/lang/String;");
    // Until this id is set, takeException can only give its fixed text.
    h.throwableText = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
    env->DeleteLocalRef(throwable);

    // The loader of the app's classes: the thread that sees the VM first has it as its context
    // loader (on Android the main thread, whose FindClass alone would only see the system classes).
    jclass threadClass = env->FindClass("java/lang/Thread");
    jmethodID current = env->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;");
    jmethodID contextLoader =
        env->GetMethodID(threadClass, "getContextClassLoader", "()Ljava/lang/ClassLoader;");
    jobject thread = env->CallStaticObjectMethod(threadClass, current);
    jobject loader = env->CallObjectMethod(thread, contextLoader);
    // A thread may have no context loader; loader and loadClass then stay null and setup goes on.
    if (loader) {
        h.loader = env->NewGlobalRef(loader);
        jclass loaderClass = env->FindClass("java/lang/ClassLoader");
        h.loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        env->DeleteLocalRef(loaderClass);
    }
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(thread);
    env->DeleteLocalRef(threadClass);
    if (failed(env, error))
        return false;

    // The global reference also keeps the class loaded, which the method ids below need to stay
    // valid.
    h.interop = globalClass(env, "com/quillory/engine/Interop");
    if (!h.interop) {
        error = takeException(env);
        return false;
    }
    h.findMethod = env->GetStaticMethodID(h.interop, "findMethod",
                                          "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;[Ljava/lang/"
                                          "Class;Z)Ljava/lang/reflect/Executable;");
    h.findField = env->GetStaticMethodID(h.interop, "findField",
                                         "(Ljava/lang/Class;Ljava/lang/String;Z)Ljava/lang/reflect/Field;");
    h.memberKind = env->GetStaticMethodID(h.interop, "memberKind", "(Ljava/lang/reflect/Member;)C");
    h.arrayKind = env->GetStaticMethodID(h.interop, "arrayKind", "(Ljava/lang/Object;)C");
    if (failed(env, error))
        return false;
    if (!registerProxyNatives(env, error) || !registerMessageNatives(env, error))
        return false;
    // Set last, so ready implies that the lookups and both native registrations succeeded.
    h.ready = true;
    return true;
}

// Decodes to UTF-16 by hand because JNI's NewStringUTF expects modified UTF-8, which encodes zero
// characters and those above U+FFFF differently. A malformed byte becomes U+FFFD rather than
// failing the call.
jstring newString(JNIEnv* env, std::string_view utf8) {
    std::u16string units;
    // Enough for any input, as no sequence yields more units than it has bytes.
    units.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            len = 2;
        } else if ((c >> 4) == 0xE) {
            len = 3;
        } else if ((c >> 3) == 0x1E) {
            len = 4;
        }
        if (len > 1) {
            bool valid = i + len <= utf8.size();
            // Keeps the payload bits of the lead byte. For C3 A9, len is 2 and the mask 0x1F, so v
            // starts at 3 and becomes (3 << 6) | 0x29 = 0xE9.
            char32_t v = c & (0x7F >> len);
            for (std::size_t k = 1; valid && k < len; ++k) {
                const auto cc = static_cast<unsigned char>(utf8[i + k]);
                valid = (cc & 0xC0) == 0x80;
                v = (v << 6) | (cc & 0x3F);
            }
            if (valid)
                cp = v;
            else
                len = 1;
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            // Four bytes can encode values past Unicode's end: F4 90 80 80 gives 0x110000 and is
            // replaced.
            units.push_back(cp > 0x10FFFF ? u'\uFFFD' : static_cast<char16_t>(cp));
        }
        i += len;
    }
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

// The reverse of newString; a null string reads as empty. GetStringRegion copies the units, so
// there is no buffer to release.
std::string readString(JNIEnv* env, jstring text) {
    std::string out;
    if (!text)
        return out;
    const jsize n = env->GetStringLength(text);
    std::u16string units(static_cast<std::size_t>(n), u'\0');
    env->GetStringRegion(text, 0, n, reinterpret_cast<jchar*>(units.data()));
    out.reserve(units.size());
    auto put = [&out](char32_t cp) { ui::utf8::append(out, cp); };
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Joins the pair again: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            put(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            put(0xFFFD);
        } else {
            put(u);
        }
    }
    return out;
}

std::string takeException(JNIEnv* env) {
    jthrowable ex = env->ExceptionOccurred();
    // Also reached when a JNI call reports failure without throwing.
    if (!ex)
        return "Java call failed.";
    // Must come before toString is called, as JNI forbids such calls while an exception is
    // pending.
    env->ExceptionClear();
    std::string text = "Java exception.";
    const Helpers& h = helpers();
    if (h.throwableText) {
        auto s = static_cast<jstring>(env->CallObjectMethod(ex, h.throwableText));
        // toString may itself throw; that exception is dropped and the fixed text stays.
        if (env->ExceptionCheck())
            env->ExceptionClear();
        else if (s)
            text = readString(env, s);
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(ex);
    return text;
}

}  // namespace detail
}  // namespace engine::java
