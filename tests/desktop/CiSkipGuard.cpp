// In CI the desktop tests always have a display (Xvfb), so a desktop test that skips there has not
// tested anything: the run fails, whatever made it skip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class CiSkipGuard : public ::testing::EmptyTestEventListener {
  public:
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
        const char* ci = std::getenv("CI");
        if (!ci || !*ci || unit.skipped_test_count() == 0)
            return;
        std::fprintf(stderr, "CI: %d desktop test(s) skipped; in CI every desktop test must run\n",
                     unit.skipped_test_count());
        std::fflush(nullptr);
        std::_Exit(1);
    }
};

[[maybe_unused]] const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CiSkipGuard);
    return true;
}();

}  // namespace
