#include "support/SecretsUsed.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace engine::testing {

void recordSecretUsed(std::string_view secret) {
    if (secret.empty() || secret.find('\n') != std::string_view::npos)
        return;
    // One append of one line: lines from tests running in parallel never interleave.
    const std::string line = std::string(secret) + "\n";
    const int fd = ::open(QUILLORY_SECRETS_USED_FILE, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace engine::testing
