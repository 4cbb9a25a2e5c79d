/*
 * Prepares URLs, headers and bodies for the log so that credentials appear only as a short digest,
 * a prefix or a fixed mark. SanitizeJson parses a body and masks its tree, or falls back to a text
 * scan when parsing fails. Both ways use the same member names and MaskCredential, and trimming
 * comes last. The functions keep no state, and lengths are counted in UTF-8 code points.
 */
#include "online/server/GameServerLog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>

#include "online/server/JsonFields.h"
#include "online/support/Crypto.h"

namespace online {
namespace {

// Redactor::Collect in GameServerApi.cpp spells out the same four names, so a change here needs
// the same change there.
constexpr std::array<std::string_view, 4> MaskedMembers = {"id_token", "token", "purchase_token", "nonce"};

// The size check comes first because std::equal would otherwise read past the end of a shorter b.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool IsMaskedMember(std::string_view name) {
    return std::any_of(MaskedMembers.begin(), MaskedMembers.end(),
                       [&](std::string_view m) { return EqualsIgnoreCase(m, name); });
}

// Characters are counted as code points, so a cut never splits one.
std::size_t CodePoints(std::string_view s) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the two bytes of "é"
    // count as one.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

// Cuts where character n + 1 starts: for "aéb" and n = 2 it returns the three bytes of "aé". A
// shorter text comes back whole.
std::string_view FirstCodePoints(std::string_view s, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n)
                return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

// Works in place. A credential member is replaced whole, whatever its type: the number 123 is
// masked through its JSON text "123", and null becomes "<empty>".
void MaskTree(Json& node) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (IsMaskedMember(it.key())) {
                if (it->is_null())
                    *it = "<empty>";
                else
                    *it = GameServerLog::MaskCredential(it->is_string() ? it->get<std::string>()
                                                                        : CompactJson(*it));
            } else {
                MaskTree(*it);
            }
        }
    } else if (node.is_array()) {
        for (auto& e : node)
            MaskTree(e);
    }
}

// Reads a JSON string starting at the quote at `at`; returns the index after its closing quote (or
// the end of the text for an unterminated one) and its raw content.
std::size_t ScanString(std::string_view text, std::size_t at, std::string_view& content) {
    // A backslash skips the character after it, so an escaped quote does not end the string. A
    // backslash at the very end moves i one past the text, which is why the results are clamped to
    // its size.
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != '"')
        i += text[i] == '\\' ? 2 : 1;
    const std::size_t end = std::min(i, text.size());
    content = text.substr(at + 1, end - at - 1);
    return std::min(end + 1, text.size());
}

std::size_t SkipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

// For text that does not parse (a body cut half-way, say): the string values of credential members
// are masked wherever they can be recognised, so a broken body cannot carry a credential into the log.
std::string MaskUnparsed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out.push_back(text[i++]);
            continue;
        }
        // A cut body such as {"token":"abcdef is still masked: the value runs to the end of the
        // text, and a closing quote is added after the mask.
        std::string_view name;
        const std::size_t afterName = ScanString(text, i, name);
        out.append(text.substr(i, afterName - i));
        i = afterName;
        if (!IsMaskedMember(name))
            continue;
        // Without a colon the string was a value that merely equals a member name, so scanning
        // resumes right after it.
        std::size_t j = SkipSpace(text, i);
        if (j >= text.size() || text[j] != ':')
            continue;
        j = SkipSpace(text, j + 1);
        if (j >= text.size() || text[j] != '"')
            continue;
        std::string_view value;
        const std::size_t afterValue = ScanString(text, j, value);
        out.append(text.substr(i, j - i));
        out.append("\"").append(GameServerLog::MaskCredential(value)).append("\"");
        i = afterValue;
    }
    return out;
}

}  // namespace

std::string GameServerLog::TrimForLog(std::string_view value) {
    if (value.empty())
        return {};
    if (CodePoints(value) <= MaxLogFieldLength)
        return std::string(value);
    // The marker is added to the limit, so a trimmed field is slightly longer than
    // MaxLogFieldLength.
    return std::string(FirstCodePoints(value, MaxLogFieldLength)) + "...<truncated>";
}

std::string GameServerLog::MaskMiddle(std::string_view value, int keepPrefixLength) {
    if (value.empty())
        return "<empty>";
    // A negative prefix counts as 0. "abcdefgh" with a prefix of 6 gives "abcdef...(8)".
    const std::size_t n = keepPrefixLength < 0 ? 0 : static_cast<std::size_t>(keepPrefixLength);
    const std::size_t length = CodePoints(value);
    if (length <= n)
        return std::string(value);
    return std::string(FirstCodePoints(value, n)) + "...(" + std::to_string(length) + ")";
}

std::string GameServerLog::TokenFingerprint(std::string_view token) {
    if (token.empty())
        return "<empty>";
    const std::string digest = crypto::Sha256(token);
    // A digest too short to cut, as from a failed hash, yields a fixed word and nothing of the
    // token.
    if (digest.size() < 6)
        return "<token>";
    return "sha256:" + crypto::Hex(digest.substr(0, 6));
}

std::string GameServerLog::MaskCredential(std::string_view value) {
    if (value.empty())
        return "<empty>";
    return TokenFingerprint(value) + "(" + std::to_string(CodePoints(value)) + ")";
}

std::string GameServerLog::HeaderSummary(const NetworkHeaders& headers) {
    if (headers.empty())
        return "{}";
    std::string out = "{";
    bool first = true;
    // The empty check comes before the names, so an empty "Authorization" shows as "<empty>" and
    // not as a hidden token.
    for (const auto& [key, value] : headers) {
        if (!first)
            out += ", ";
        first = false;
        out += key;
        out += '=';
        if (value.empty())
            out += "<empty>";
        else if (EqualsIgnoreCase(key, "Authorization"))
            out += "Bearer <redacted>";
        else if (EqualsIgnoreCase(key, "X-Sign"))
            out += MaskMiddle(value, 6);
        else
            out += TrimForLog(value);
    }
    out += "}";
    // The fields are trimmed singly and the summary again as a whole, so a long one may lose its
    // closing brace.
    return TrimForLog(out);
}

std::string GameServerLog::SanitizeJson(std::string_view text) {
    if (text.empty())
        return "<empty>";
    Json parsed;
    try {
        parsed = ParseJsonBounded(text);
    } catch (const std::exception&) {
        return TrimForLog(MaskUnparsed(text));
    }
    // Masking must precede trimming: a cut could break the JSON before its credential members were
    // found.
    MaskTree(parsed);
    return TrimForLog(CompactJson(parsed));
}

}  // namespace online
