// The clean-up rules of the legal documents' text, case by case, and their cost on hostile text.
#include <gtest/gtest.h>

#include <string>

#include "online/application/login/LegalText.h"

namespace online {
namespace {

// One row of a test table. `in` goes to the function under test and the result must equal `out` in
// full. `name` is streamed only when a row fails, since the loop would otherwise not say which one
// it was.
struct Case {
    const char* name;
    std::string in;
    std::string out;
};

TEST(LegalTextTest, DecodesReferencesOnceAndKeepsWhatIsNotOne) {
    // References are decoded in one pass: "&amp;lt;" gives "&" for its first five characters, and
    // the "lt;" after them is not joined to that "&" for another round. U+D800, zero and 0x110000
    // (one past the last code point, 0x10FFFF) each give U+FFFD, bytes EF BF BD. The literal
    // before "b" is split because b is a hex digit and would be read into the \xA0 escape.
    const Case cases[] = {
        {"named", "Terms &amp; Conditions &lt;v2&gt; &quot;x&quot; &apos;y&apos;",
         "Terms & Conditions <v2> \"x\" 'y'"},
        {"decoded once", "&amp;lt;", "&lt;"},
        {"decimal and hex", "&#65;&#x42;&#X43; &#x1F600;", "ABC \xF0\x9F\x98\x80"},
        {"no-break space", "a&nbsp;b",
         "a\xC2\xA0"
         "b"},
        {"unknown name kept", "&bogus; &amp", "&bogus; &amp"},
        {"no semicolon kept", "&#65 & ;", "&#65 & ;"},
        {"surrogate and zero replaced", "&#xD800;&#0;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"too large replaced", "&#x110000;", "\xEF\xBF\xBD"},
        {"ampersand run", "&&amp;;", "&&;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LegalText::DecodeHtmlEntities(c.in), c.out) << c.name;
}

TEST(LegalTextTest, InlineTextIsDecodedWithPlainSpacesAndEscapingStopsTags) {
    // The no-break space occurs twice, once as a reference and once as its raw bytes C2 A0, and
    // both become ordinary spaces.
    EXPECT_EQ(LegalText::NormalizeInlineText("a&nbsp;b\xC2\xA0"
                                             "c &amp;"),
              "a b c &");
    // Escaping rewrites the two angle brackets and leaves "&" alone, so text that already holds
    // "&lt;" passes through unchanged.
    EXPECT_EQ(LegalText::EscapeRichText("<b>1 < 2</b> & >"), "&lt;b&gt;1 &lt; 2&lt;/b&gt; & &gt;");
    EXPECT_EQ(LegalText::EscapeRichText(LegalText::NormalizeInlineText("&lt;color=#FF0000&gt;")),
              "&lt;color=#FF0000&gt;")
        << "a decoded tag is escaped again before it reaches the rich text";
}

TEST(LegalTextTest, NormalisesDocumentTextToPlainParagraphs) {
    // References are decoded before tags are looked for: "&lt;p&gt;A&lt;/p&gt;B" becomes
    // "<p>A</p>B" and then "A\nB". In "A</p>\n<p>B" the closing tag gives one break and the source
    // newline the other, which makes the blank line.
    const Case cases[] = {
        {"empty", "", ""},
        {"blank", " \t\n &nbsp; ", ""},
        {"end of paragraph", "A</p>\n<p>B", "A\n\nB"},
        {"line-break tag", "A<br>B", "A\nB"},
        {"line-break forms", "A< BR />B<br/>C<Br  >D", "A\nB\nC\nD"},
        {"list items", "<ul><li>one</li><LI>two</li></ul>", "- one\n\n- two"},
        {"block ends", "x</div>y</H2>z</ section >w", "x\ny\nz\nw"},
        {"other tags removed", "<b>bold</b> and <a href=\"u\">link</a> <span class=x>s</span>",
         "bold and link s"},
        {"decoded tags count as tags", "&lt;p&gt;A&lt;/p&gt;B", "A\nB"},
        {"empty brackets kept", "a <> b", "a <> b"},
        {"unclosed bracket kept", "1 < 2 and 3", "1 < 2 and 3"},
        {"closing word not a block", "a</span>b</pre>c", "abc"},
        {"carriage returns", "a\r\nb\rc", "a\nb\nc"},
        {"spaces around breaks", "a \t\n\t b", "a\nb"},
        {"many breaks to one blank line", "a\n\n\n\n \n\nb", "a\n\nb"},
        {"trimmed", "  \n a \n  ", "a"},
        {"break tag inside another tag", "<a <br>x", "<a\nx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LegalText::NormalizeLegalText(c.in), c.out) << c.name;
}

TEST(LegalTextTest, SanitisesTitlesToOneLine) {
    // Titles go the other way round from document text: tags are removed first and references
    // decoded after, so "&lt;2026&gt;" survives as "<2026>". A lone no-break space is kept, but a
    // run of two or more white-space characters becomes one plain space. The bytes must be matched
    // as whole characters, as U+00A9 shares its lead byte C2 with U+00A0.
    const Case cases[] = {
        {"tags dropped", "<b>Terms</b> of <i>Service</i>", "Terms of Service"},
        {"references after tags", "Privacy &amp; Cookies &lt;2026&gt;", "Privacy & Cookies <2026>"},
        {"line breaks", "Terms\r\nof\nService", "Terms of Service"},
        {"runs of white space", "  Terms \t  of    Service  ", "Terms of Service"},
        {"no-break spaces decoded then collapsed", "Terms&nbsp;&nbsp;of Service", "Terms of Service"},
        {"a run mixing kinds of space", "Terms \u00a0\u2003\u3000of\u2028\u2029Service", "Terms of Service"},
        {"one no-break space kept", "Terms&#160;of Service", "Terms\u00a0of Service"},
        {"Unicode spaces trimmed", "\u00a0\u2009 Terms of Service\u202f\u205f\u1680\xc2\x85",
         "Terms of Service"},
        {"only white space", " &nbsp;\u3000\t", ""},
        {"other characters of those lead bytes kept", "\u00a9 \u2014\u2010\u3001",
         "\u00a9 \u2014\u2010\u3001"},
        {"empty brackets dropped", "A<>B", "AB"},
        {"unclosed bracket kept", "A < B", "A < B"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LegalText::SanitizeDisplayText(c.in), c.out) << c.name;
}

// Text built to make a backtracking matcher take quadratic or worse time: the rules still run in one
// pass each, so a large hostile document is cleaned at once rather than freezing the screen.
TEST(LegalTextTest, HostileTextIsCleanedInOnePass) {
    // Compared as booleans so that a failure does not print the whole text.
    const std::string openers(100000, '<');
    // None of the "<" has a ">" to close it, so the text must come back unchanged. Rescanning to
    // the end from each one would take about 5,000,000,000 steps.
    EXPECT_TRUE(LegalText::NormalizeLegalText(openers) == openers);
    EXPECT_TRUE(LegalText::SanitizeDisplayText(openers) == openers);

    // The run is 40,000 characters long and touches no line break, so document text keeps it whole
    // while a title shrinks it to one space.
    std::string spaces = "a";
    for (int i = 0; i < 20000; ++i)
        spaces += " \t";
    spaces += "b";
    EXPECT_TRUE(LegalText::NormalizeLegalText(spaces) == spaces);
    EXPECT_EQ(LegalText::SanitizeDisplayText(spaces), "a b");

    // Every "<" but the last sees the one ">" at the end and holds another "<": only the last is a
    // line break, which the trimming then drops.
    std::string tags, kept;
    for (int i = 0; i < 20000; ++i)
        tags += "< br";
    // "< br" is four characters, so this drops the last opener and leaves 19,999 of them as the
    // expected result.
    kept = tags.substr(0, tags.size() - 4);
    tags += ">";
    EXPECT_TRUE(LegalText::NormalizeLegalText(tags) == kept);
    const std::string amps(100000, '&');
    EXPECT_TRUE(LegalText::DecodeHtmlEntities(amps) == amps);
}

}  // namespace
}  // namespace online
