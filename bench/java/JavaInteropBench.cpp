// The cost of crossing into Java: one static call, one instance call with a string result, and a
// proxy round trip (native code calls Java, which calls a native proxy, which answers).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/java/JavaObject.h"
#include "engine/java/JavaProxy.h"
#include "engine/java/Jvm.h"

namespace {

using engine::java::JavaClass;
using engine::java::JavaObject;

constexpr const char* Probe = "com.quillory.probe.InteropProbe";

// Only these benchmarks start the JVM, on their first run.
bool startJvm(benchmark::State& state) {
    static const bool started = [] {
        engine::java::DesktopJvmOptions options;
        options.classPath = QUILLORY_JAVA_CLASS_PATH;
        engine::java::Jvm::enableDesktop(options);
        return engine::java::Jvm::start();
    }();
    if (!started)
        state.SkipWithError("Java is not available");
    return started;
}

void BM_JavaStaticCall(benchmark::State& state) {
    if (!startJvm(state))
        return;
    const JavaClass probe = JavaClass::find(Probe).value();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(probe.callStatic<int>("add", ++i, 1).value());
}
BENCHMARK(BM_JavaStaticCall);

void BM_JavaInstanceCallStringResult(benchmark::State& state) {
    if (!startJvm(state))
        return;
    const JavaObject p = engine::java::newObject(Probe, "benchmark").value();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.call<std::string>("getName").value());
}
BENCHMARK(BM_JavaInstanceCallStringResult);

void BM_JavaProxyRoundTrip(benchmark::State& state) {
    if (!startJvm(state))
        return;
    auto echo = std::make_shared<engine::java::FunctionProxy>(
        [](const std::string&, const std::vector<JavaObject>& args) { return args.at(0); });
    const JavaObject f = engine::java::JavaProxy::create(echo, "java.util.function.Function").value();
    const JavaObject value = JavaObject::boxInt(7).value();
    const JavaClass probe = JavaClass::find(Probe).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(probe.callStatic<JavaObject>("applyHere", f, value).value());
}
BENCHMARK(BM_JavaProxyRoundTrip);

}  // namespace
