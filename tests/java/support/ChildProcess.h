#pragma once
// A program started for a test (a server on a free loopback port), stopped when the test ends.
// It announces its port on standard output as "listening PORT"; the wait for that line is bounded.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace engine::java::testing {

class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // Starts the program and waits up to 15 s for its port; 0 when it did not announce one.
    int start(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0)
            return 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        fd_ = out[0];
        if (rc != 0) {
            pid_ = -1;
            return 0;
        }
        std::string line;
        for (int waited = 0; waited < 150; ++waited) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c = 0;
            while (read(fd_, &c, 1) == 1 && c != '\n')
                line.push_back(c);
            if (line.rfind("listening ", 0) == 0)
                return std::stoi(line.substr(10));
            if (c != '\n')
                break;  // the program ended
            line.clear();
        }
        return 0;
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace engine::java::testing
