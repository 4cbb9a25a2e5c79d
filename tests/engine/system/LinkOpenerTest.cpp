/*
 * Runs a table of URLs through both the static check and a recording opener, which must agree on
 * each one. Allowed links must be recorded unchanged and refused ones must leave no trace.
 */
#include <gtest/gtest.h>

#include "engine/system/LinkOpener.h"

namespace engine {
namespace {

TEST(LinkOpener, OnlyWebAndMailLinksAreHandedOn) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The scheme matches in any letter case, a web link needs "//" after the colon, "mailto:"
    // needs an address, and a space or line break causes refusal.
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"HTTP://example.org", true},
        {"mailto:help@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.org", false},
        {"https:", false},
        {"https:example.org", false},
        {"mailto:", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
        {"", false},
    };
    RecordingLinkOpener opener;
    std::size_t opened = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(LinkOpener::isAllowedUrl(c.url), c.allowed) << c.url;
        EXPECT_EQ(opener.openUrl(c.url), c.allowed) << c.url;
        if (c.allowed) {
            // The expected count rises inside the assertion, so each allowed link must add exactly
            // one record.
            ASSERT_EQ(opener.opened().size(), ++opened);
            EXPECT_EQ(opener.opened().back(), c.url);
        }
    }
    EXPECT_EQ(opener.opened().size(), opened) << "refused links are not recorded";
}

}  // namespace
}  // namespace engine
