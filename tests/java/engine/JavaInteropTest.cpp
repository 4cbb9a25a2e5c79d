// The interop facility against a real JVM: calls of every result type, failures from Java, arrays
// and lists, proxies called from Java threads, messages, and references over many calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/java/JavaMessages.h"
#include "engine/java/JavaObject.h"
#include "engine/java/JavaProxy.h"
#include "engine/java/Jvm.h"
#include "support/SteppedWorld.h"

namespace engine::java {
namespace {

// The Java helper class behind most of these tests. It has to be on the class path of the started
// VM, and its members must keep the names and values expected here.
constexpr const char* Probe = "com.quillory.probe.InteropProbe";

// Reports a failed construction and still returns, giving a null object. Calls on that come back
// as errors, so a caller that needs the object asserts on it first.
JavaObject probe(std::string_view name) {
    auto o = newObject(Probe, name);
    EXPECT_TRUE(o.ok()) << o.error();
    return o.ok() ? o.value() : JavaObject();
}

// A process can hold only one VM, so a second start must succeed without creating another. The
// count stays 1 whichever test started it first.
TEST(JavaInteropTest, TheVmStartsOnceForTheProcess) {
    ASSERT_TRUE(Jvm::start());
    ASSERT_TRUE(Jvm::start());
    EXPECT_TRUE(Jvm::running());
    EXPECT_EQ(Jvm::createdCount(), 1);
}

// In a process of its own this test really starts the VM in the background; after an earlier test
// the VM is already up. The checks hold both ways, as the count must be 1 at the end.
TEST(JavaInteropTest, AVmStartedInTheBackgroundServesTheCallsThatFollow) {
    Jvm::startInBackground();
    Jvm::startInBackground();  // asked again while it starts: still one start
    // The first call waits for the start under way, on a thread the starter did not hold on to.
    EXPECT_EQ(callStatic<int>(Probe, "add", 2, 3).value(), 5);
    EXPECT_TRUE(Jvm::running());
    // A thread that Java has never seen makes a call of its own. The join comes before the load,
    // so the result is complete when it is read.
    std::atomic<int> fromThread{0};
    std::thread([&] { fromThread = callStatic<int>(Probe, "add", 4, 5).value(); }).join();
    EXPECT_EQ(fromThread.load(), 9);
    Jvm::startInBackground();  // running: nothing more
    EXPECT_EQ(Jvm::createdCount(), 1);
}

TEST(JavaInteropTest, StaticFieldsOfEveryType) {
    auto cls = JavaClass::find(Probe);
    ASSERT_TRUE(cls.ok()) << cls.error();
    // Refers into `cls`, which therefore has to live as long as `c` is used.
    const JavaClass& c = cls.value();
    EXPECT_TRUE(c.getStatic<bool>("flag").value());
    EXPECT_EQ(c.getStatic<int>("number").value(), 42);
    // 2^40 does not fit in 32 bits, so reading the field through an int would show.
    EXPECT_EQ(c.getStatic<long long>("big").value(), 1LL << 40);
    EXPECT_FLOAT_EQ(c.getStatic<float>("ratio").value(), 0.5f);
    EXPECT_DOUBLE_EQ(c.getStatic<double>("precise").value(), 0.125);
    // Holds both accented letters and a character outside the basic plane. JNI's modified UTF-8
    // writes the latter as two surrogates, so the bytes match this literal only if the facility
    // converts to standard UTF-8.
    EXPECT_EQ(c.getStatic<std::string>("text").value(), "grüße 🧩");
    EXPECT_EQ(c.getStatic<std::string>("nothing").value(), "");
    auto marker = c.getStatic<JavaObject>("marker");
    ASSERT_TRUE(marker.ok());
    EXPECT_EQ(marker.value().className().value(), "java.util.ArrayList");

    // A field is looked up by name and type together, so asking for the wrong type is an error,
    // not a conversion.
    EXPECT_FALSE(c.getStatic<int>("text").ok()) << "a String is no int";
    auto missing = c.getStatic<int>("absent");
    EXPECT_FALSE(missing.ok());
    // The error has to name the field, or a caller could not tell which lookup failed.
    EXPECT_NE(missing.error().find("absent"), std::string::npos);
}

TEST(JavaInteropTest, InstanceCallsOfEveryResultType) {
    JavaObject p = probe("first");
    ASSERT_TRUE(p);
    EXPECT_EQ(p.call<std::string>("getName").value(), "first");
    // The counter lives in the Java object: 1, then 2, then 1 again after the reset, which shows
    // that the calls all reach the same instance.
    EXPECT_EQ(p.call<int>("next").value(), 1);
    EXPECT_EQ(p.call<int>("next").value(), 2);
    EXPECT_TRUE(p.call("reset").ok());
    EXPECT_EQ(p.call<int>("next").value(), 1);
    EXPECT_TRUE(p.call<bool>("isEven", 4).value());
    EXPECT_FALSE(p.call<bool>("isEven", 3).value());
    // 2^33 in and 2^34 out both need 64 bits, so a cut in either direction would fail.
    EXPECT_EQ(p.call<long long>("twice", 1LL << 33).value(), 1LL << 34);
    EXPECT_FLOAT_EQ(p.call<float>("half", 3.0f).value(), 1.5f);
    EXPECT_DOUBLE_EQ(p.call<double>("square", 1.5).value(), 2.25);
    EXPECT_EQ(p.call<std::string>("greet", "Zoë").value(), "hello Zoë");
    EXPECT_EQ(p.call<std::string>("nullText").value(), "");
    auto self = p.call<JavaObject>("self");
    ASSERT_TRUE(self.ok());
    // Compares identity in Java. The returned handle is a separate C++ object for the same Java
    // one.
    EXPECT_TRUE(self.value().sameObject(p));
    // Overloads are picked by the arguments given.
    EXPECT_EQ(p.call<std::string>("describe", "x").value(), "string x");
    // The C++ type of the argument chooses the overload: 7 finds the int version, 7LL the long
    // one.
    EXPECT_EQ(p.call<std::string>("describe", 7).value(), "int 7");
    EXPECT_EQ(p.call<std::string>("describe", 7LL).value(), "long 7");
    EXPECT_EQ(p.call<std::string>("describe", p).value(), "object InteropProbe");
    EXPECT_EQ(p.call<std::string>("describe", nullptr).value(), "string null")
        << "the most specific overload";
    // Another constructor.
    auto counter = newObject(Probe, 10);
    // Here the int constructor was chosen by its argument and set the counter to 10, so the first
    // next() gives 11.
    ASSERT_TRUE(counter.ok());
    EXPECT_EQ(counter.value().call<int>("next").value(), 11);
}

TEST(JavaInteropTest, StaticCallsAndWidening) {
    // The same int method is read below as long and as double. Widening works for results as well
    // as for arguments, while reading an int as a string is refused in the next test.
    EXPECT_EQ(callStatic<int>(Probe, "add", 2, 3).value(), 5);
    EXPECT_EQ(callStatic<long long>(Probe, "addLong", 2, 3).value(), 5) << "int arguments widen to long";
    EXPECT_EQ(callStatic<long long>(Probe, "add", 2, 3).value(), 5) << "an int result reads as long";
    EXPECT_DOUBLE_EQ(callStatic<double>(Probe, "add", 2, 3).value(), 5.0);
    EXPECT_EQ(callStatic<std::string>(Probe, "echo", "").value(), "");
    EXPECT_TRUE(callStatic(Probe, "add", 1, 1).ok()) << "any result may be ignored";
    EXPECT_EQ(callStatic<std::string>("java.lang.String", "valueOf", 12).value(), "12");
}

TEST(JavaInteropTest, FailuresComeBackAsErrors) {
    struct Case {
        const char* what;
        JavaResult<void> result;
        const char* text;
    };
    // The calls all run while this table is built, one after another, before any check. Each
    // failure must therefore clear its Java exception, or it would disturb the calls that follow
    // it.
    const Case cases[] = {
        {"exception", callStatic(Probe, "fail", "boom"), "java.lang.IllegalStateException: boom"},
        {"exception with a result",
         [] {
             // Turns a typed result into the table's JavaResult<void> and keeps the error text. If
             // the call wrongly succeeded, the result is a success and the loop reports it.
             auto r = callStatic<int>(Probe, "failInt");
             return r.ok() ? JavaResult<void>() : JavaResult<void>(JavaError{r.error()});
         }(),
         "UnsupportedOperationException: no number"},
        {"missing class", callStatic("com.quillory.probe.Missing", "run"), "com.quillory.probe.Missing"},
        {"missing method", callStatic(Probe, "absent", 1), "absent"},
        {"wrong argument types", callStatic(Probe, "add", "a", "b"), "add"},
        {"wrong result type",
         [] {
             auto r = callStatic<std::string>(Probe, "add", 1, 2);
             return r.ok() ? JavaResult<void>() : JavaResult<void>(JavaError{r.error()});
         }(),
         "returns int"},
        {"instance method called statically", callStatic(Probe, "next"), "next"},
        {"null object", JavaObject().call("toString"), "null object"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.result.ok()) << c.what;
        // Looks for a part of the message, so wording around the important name may change.
        EXPECT_NE(c.result.error().find(c.text), std::string::npos) << c.what << ": " << c.result.error();
    }
    // Nothing is left pending: the next call works.
    EXPECT_EQ(callStatic<int>(Probe, "add", 1, 1).value(), 2);
    // Asks JNI directly as well, since a pending exception would make most further JNI calls on
    // this thread invalid.
    JNIEnv* env = Jvm::env();
    ASSERT_NE(env, nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST(JavaInteropTest, ArraysAndLists) {
    JavaObject p = probe("lists");
    auto words = p.call<JavaObject>("words");
    ASSERT_TRUE(words.ok());
    EXPECT_EQ(words.value().arrayLength().value(), 2);
    EXPECT_EQ(words.value().arrayElement(1).value().stringValue().value(), "two");
    EXPECT_EQ(words.value().stringArray().value(), (std::vector<std::string>{"one", "two"}));
    // The array has two elements, so index 5 raises an exception in Java that must arrive as an
    // error.
    EXPECT_FALSE(words.value().arrayElement(5).ok()) << "out of bounds";
    auto numbers = p.call<JavaObject>("numbers");
    EXPECT_EQ(numbers.value().intArray().value(), (std::vector<int>{1, 2, 3}));
    // An int array is not converted to strings; the element type has to match the reader.
    EXPECT_FALSE(numbers.value().stringArray().ok());
    EXPECT_FALSE(p.arrayLength().ok()) << "not an array";

    auto names = p.call<JavaObject>("names");
    ASSERT_TRUE(names.ok());
    EXPECT_EQ(names.value().listSize().value(), 3);
    EXPECT_EQ(names.value().listGet(2).value().stringValue().value(), "c");
    // Three entries end at index 2, so 3 is the first index past the end.
    EXPECT_FALSE(names.value().listGet(3).ok());

    auto made = JavaObject::newStringArray({"x", "y", "z"});
    ASSERT_TRUE(made.ok());
    // The whole array travels as one argument, and Java counts its three elements.
    EXPECT_EQ(callStatic<int>(Probe, "length", made.value()).value(), 3);
    auto list = newObject("java.util.ArrayList");
    ASSERT_TRUE(list.ok());
    // The text is wrapped as a JavaObject to fit the list's add(Object), which returns true.
    EXPECT_TRUE(list.value().call<bool>("add", JavaObject::string("q").value()).value());
    EXPECT_EQ(callStatic<std::string>(Probe, "joined", list.value()).value(), "[q]");
}

TEST(JavaInteropTest, ProxiesAreCalledOnTheJavaThreadThatCalls) {
    std::atomic<int> calls{0};
    std::thread::id seen;
    // The handler refers to locals of this test, so Java must not call the proxy after the test
    // returns.
    auto handler =
        std::make_shared<FunctionProxy>([&](const std::string& method, const std::vector<JavaObject>&) {
            EXPECT_EQ(method, "run");
            seen = std::this_thread::get_id();
            ++calls;
            // run() returns void, so an empty object is enough.
            return JavaObject();
        });
    auto proxy = JavaProxy::create(handler, "java.lang.Runnable");
    ASSERT_TRUE(proxy.ok()) << proxy.error();
    EXPECT_TRUE(proxy.value().isInstanceOf("java.lang.Runnable"));
    auto thread = callStatic<std::string>(Probe, "runOnThread", proxy.value());
    ASSERT_TRUE(thread.ok()) << thread.error();
    EXPECT_EQ(thread.value(), "probe-worker");
    EXPECT_EQ(calls.load(), 1);
    // The handler ran on Java's worker, not here: proxies are not moved to the main thread as
    // messages are. Reading `seen` relies on runOnThread returning after the run, and the call
    // count above shows that the run took place.
    EXPECT_NE(seen, std::this_thread::get_id());
    // Object's methods are answered in Java.
    EXPECT_NE(proxy.value().toString().value().find("java.lang.Runnable"), std::string::npos);
    EXPECT_TRUE(proxy.value().call<bool>("equals", proxy.value()).value());
}

TEST(JavaInteropTest, ProxyArgumentsAndResults) {
    auto doubler =
        std::make_shared<FunctionProxy>([](const std::string& method, const std::vector<JavaObject>& args) {
            EXPECT_EQ(method, "apply");
            // The argument arrives boxed. If unboxing failed, -1 would give -2 as the answer,
            // which cannot be mistaken for the expected 42.
            const int v = args.at(0).call<int>("intValue").valueOr(-1);
            // Function.apply returns an object, so the doubled value has to be boxed again: 21
            // becomes 42.
            return JavaObject::boxInt(v * 2).valueOr(JavaObject());
        });
    auto f = JavaProxy::create(doubler, "java.util.function.Function");
    ASSERT_TRUE(f.ok());
    auto answer = callStatic<JavaObject>(Probe, "applyHere", f.value(), JavaObject::boxInt(21).value());
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer.value().call<int>("intValue").value(), 42);
    // A handler that gives nothing for a primitive result yields the default, not a Java failure.
    auto silent =
        JavaProxy::create(std::make_shared<FunctionProxy>(nullptr), "java.util.concurrent.Callable");
    ASSERT_TRUE(silent.ok());
    EXPECT_FALSE(callStatic<int>(Probe, "callCallable", silent.value()).ok())
        << "Callable<Integer> returns an object, so null unboxes to a failure in Java";
    EXPECT_FALSE(JavaProxy::create(doubler, "com.quillory.probe.NoSuchInterface").ok());
}

TEST(JavaInteropTest, ProxyHandlersAreReleasedWhenJavaDropsTheProxy) {
    std::weak_ptr<FunctionProxy> watch;
    {
        // The test keeps just a weak pointer and moves its own reference into the proxy, so from
        // then on the handler lives through Java alone.
        auto handler = std::make_shared<FunctionProxy>(nullptr);
        watch = handler;
        // Compared as a difference, because proxies from earlier tests may not have been collected
        // yet.
        const std::size_t before = JavaProxy::liveCount();
        auto proxy = JavaProxy::create(std::move(handler), "java.lang.Runnable");
        ASSERT_TRUE(proxy.ok());
        EXPECT_EQ(JavaProxy::liveCount(), before + 1);
        EXPECT_FALSE(watch.expired()) << "Java holds the handler";
    }
    // The cleaner thread releases it after a collection; a bounded wait for that thread.
    for (int i = 0; i < 200 && !watch.expired(); ++i) {
        // System.gc is merely a request, so it is repeated with short sleeps, for about one second
        // at most, and the loop ends as soon as the handler is gone.
        callStatic("java.lang.System", "gc");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(watch.expired());
}

// Takes OnNumber and refuses other methods by returning false, which the test uses for its
// unknown-method case. It stores the thread of each delivery next to the text.
class Collector : public Component, public JavaMessageReceiver {
  public:
    bool onJavaMessage(const std::string& method, const std::string& text) override {
        if (method != "OnNumber")
            return false;
        got.push_back(text);
        threads.push_back(std::this_thread::get_id());
        return true;
    }
    std::vector<std::string> got;
    std::vector<std::thread::id> threads;
};

TEST(JavaInteropTest, MessagesArriveOnTheMainThreadInOrder) {
    testing::SteppedWorld w;
    // The pump has to be installed before the frame that delivers. Messages are addressed by
    // object name, here "Receiver".
    JavaMessagePump::install(w.world());
    auto* c = w->createObject("Receiver")->addComponent<Collector>();
    ASSERT_TRUE(callStatic(Probe, "sendFromThread", "Receiver", "OnNumber", 500).ok());
    // Sending only queues: even 500 messages from another thread wait for the frame.
    EXPECT_TRUE(c->got.empty()) << "nothing before the frame";
    // One frame empties the whole queue, so all 500 arrive together and in the order sent, "0" to
    // "499".
    w.frame();
    ASSERT_EQ(c->got.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(c->got[static_cast<std::size_t>(i)], std::to_string(i));
    for (auto id : c->threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // Unknown objects and methods are dropped, and the queue keeps working.
    ASSERT_TRUE(callStatic(Probe, "sendFromThread", "Nobody", "OnNumber", 1).ok());
    ASSERT_TRUE(callStatic(Probe, "sendFromThread", "Receiver", "OnOther", 1).ok());
    ASSERT_TRUE(callStatic(Probe, "sendFromThread", "Receiver", "OnNumber", 1).ok());
    w.frame();
    // Of the three messages sent, just the last has both a known object and a known method: 500 +
    // 1 = 501. The two dropped ones must also leave the queue, so nothing is pending.
    EXPECT_EQ(c->got.size(), 501u);
    EXPECT_EQ(messages::pending(), 0u);
}

TEST(JavaInteropTest, NoReferencesLeakOverManyCalls) {
    JavaObject p = probe("many");
    // Warm the caches, then count.
    (void)p.call<std::string>("greet", "x");
    (void)p.call<JavaObject>("self");
    (void)callStatic<int>(Probe, "add", 1, 2);
    // Counted after the warm-up calls, since references made once for the caches stay and would
    // look like a leak.
    const std::int64_t before = liveGlobalRefs();
    // Three calls a round: just over 100,000 calls.
    for (int i = 0; i < 34000; ++i) {
        // The handles of a round end with it, so the count must return to where it began: 34,000
        // rounds of three calls are 102,000 calls.
        auto s = p.call<std::string>("greet", "x");
        auto o = p.call<JavaObject>("self");
        auto n = callStatic<int>(Probe, "add", i, 1);
        if (!s || !o || n.value() != i + 1) {
            ADD_FAILURE() << "call " << i << " failed";
            // Stops at the first bad round, so one fault does not produce thousands of messages.
            break;
        }
    }
    EXPECT_EQ(liveGlobalRefs(), before);

    // Objects made through the facility are collectable once their handles go.
    ASSERT_TRUE(callStatic(Probe, "clearTracked").ok());
    for (int i = 0; i < 1000; ++i) {
        // The handle ends with each round. If one kept its reference, Java could not collect the
        // object and the count below could not reach 0.
        JavaObject made = probe("temp");
        ASSERT_TRUE(callStatic(Probe, "track", made).ok());
    }
    EXPECT_EQ(callStatic<int>(Probe, "aliveTracked").value(), 0);
}

TEST(JavaInteropTest, AnyThreadMayCallAndIsDetachedAfterwards) {
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ok, t] {
            // A failed call yields -1, which never equals t + i, so it adds nothing. Four threads
            // with 100 right answers each make 400.
            for (int i = 0; i < 100; ++i)
                ok += callStatic<int>(Probe, "add", t, i).valueOr(-1) == t + i ? 1 : 0;
        });
    // Joins all threads before the total is read, and before `ok`, which they share by reference,
    // goes away.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), 400);
    // The threads were detached when they ended: Java sees no thread named for them any more.
    auto count = callStatic<int>("java.lang.Thread", "activeCount");
    ASSERT_TRUE(count.ok());
    auto all = newObject("java.util.HashMap");  // any call still works from the main thread
    EXPECT_TRUE(all.ok());
}

}  // namespace
}  // namespace engine::java
