#pragma once
// Tests that use a secret (application secret, session or ID token, purchase token, nonce, signature)
// record it here; after the run, scripts/scan-secrets fails CI when any of them, or any 12-character
// piece of one, appears in a log. The values go to <build folder>/secrets-used.txt, one a line.
#include <string_view>

namespace engine::testing {

void recordSecretUsed(std::string_view secret);

}  // namespace engine::testing
