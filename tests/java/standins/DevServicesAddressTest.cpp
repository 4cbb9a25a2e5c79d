// The desktop stand-ins call the development services at the address the stack was started with,
// so a second stack on other ports never signs in against the first one's identity provider.
#if defined(QUILLORY_DEVSERVICES_EXE) && defined(QUILLORY_SERVER_EXE) && defined(QUILLORY_LEGAL_DIR)
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "engine/java/JavaObject.h"
#include "engine/java/Jvm.h"
#include "java/support/ChildProcess.h"
#include "java/support/LoopbackServices.h"

namespace engine::java::testing {
namespace {

// Its own process (each test runs alone), so the stand-ins' classes are first loaded here, after
// the environment is set, as in a game started by scripts/run-online.
TEST(DevServicesAddressTest, TheStandInsUseTheAddressFromTheEnvironment) {
    char pattern[] = "/tmp/quillory-devaddr-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    ChildProcess devservices;
    const std::string devUrl = StartDevServices(devservices, folder, "address-test-client");
    ASSERT_FALSE(devUrl.empty()) << "the development services did not start";
    ASSERT_EQ(::setenv("QUILLORY_DEVSERVICES_URL", (devUrl + "/").c_str(), 1), 0);
    std::string error;
    ASSERT_TRUE(Jvm::start(&error)) << error;
    EXPECT_EQ(callStatic<std::string>("com.quillory.desktop.DevServices", "baseUrl").valueOr(""), devUrl);
    // And a call through it reaches these services: their account list.
    auto answer = callStatic<std::string>("com.quillory.probe.DevServicesProbe", "status", "/idp/accounts");
    EXPECT_EQ(answer.valueOr(""), "200");
    devservices.stop();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace engine::java::testing
#endif
