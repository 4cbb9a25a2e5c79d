#pragma once
// A world hooked up to Java, with the fake development services on a free loopback port behind
// the desktop stand-ins, and helpers that wait (boundedly) for answers from Java threads.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/java/DesktopSheets.h"
#include "engine/java/JavaMessages.h"
#include "engine/java/JavaObject.h"
#include "engine/java/JavaProxy.h"
#include "engine/java/Jvm.h"
#include "support/SteppedWorld.h"

namespace engine::java::testing {

// What Java listeners reported, from whichever thread they ran on.
class Reports {
  public:
    struct Entry {
        std::string method;
        std::vector<JavaObject> args;
        std::thread::id thread;
    };
    // The proxy shares the reports, so a late call from Java never reaches a finished test's locals.
    std::shared_ptr<JavaProxy> proxy() {
        return std::make_shared<FunctionProxy>(
            [s = state_](const std::string& m, const std::vector<JavaObject>& a) {
                std::lock_guard lock(s->mutex);
                s->entries.push_back({m, a, std::this_thread::get_id()});
                s->cv.notify_all();
                return JavaObject();
            });
    }
    // Waits up to five seconds for at least n reports.
    bool waitFor(std::size_t n) {
        std::unique_lock lock(state_->mutex);
        return state_->cv.wait_for(lock, std::chrono::seconds(5),
                                   [&] { return state_->entries.size() >= n; });
    }
    Entry at(std::size_t i) {
        std::lock_guard lock(state_->mutex);
        return state_->entries.at(i);
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<Entry> entries;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class StandInFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Jvm::start(&error)) << error;
        attachWorld(world.world());
        auto port = callStatic<int>("com.quillory.probe.FakeDevServices", "start");
        ASSERT_TRUE(port.ok()) << port.error();
        baseUrl = "http://127.0.0.1:" + std::to_string(port.value());
        ASSERT_TRUE(callStatic("com.quillory.desktop.DevServices", "setBaseUrl", baseUrl).ok());
        ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "clear").ok());
        ASSERT_TRUE(callStatic("com.tessivane.gp.googleauth.GoogleCredentialBridge", "forget").ok());
    }
    void TearDown() override { (void)callStatic("com.quillory.probe.FakeDevServices", "stop"); }

    DesktopSheetHost& sheets() { return DesktopSheetHost::ensure(world.world()); }

    // Steps frames until the condition holds; a bounded wait for Java's threads.
    bool frameUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            world.frame();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    static JavaObject activity() {
        return getStatic<JavaObject>("com.quillory.engine.EnginePlayer", "currentActivity")
            .valueOr(JavaObject());
    }

    engine::testing::SteppedWorld world;
    std::string baseUrl;
    std::string error;
};

}  // namespace engine::java::testing
