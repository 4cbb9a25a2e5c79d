#pragma once
// A program started for a test (a server on a free loopback port), stopped when the test ends.
// It announces its port on standard output as "listening PORT"; the wait for that line is bounded.
// Its standard output and error are read to their end by a thread of their own, so a chatty program
// never blocks on a full pipe, and go whole into a log under the build folder, which the secret scan
// reads with every other log of the run; the test's standard error names that log.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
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
        stop();
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            pid_ = -1;
            return 0;
        }
        logFile_ = LogFolder() /
                   (std::filesystem::path(args[0]).filename().string() + "-" + std::to_string(pid_) + ".log");
        std::fprintf(stderr, "%s writes its output to %s\n", args[0].c_str(), logFile_.c_str());
        std::promise<int> port;
        std::future<int> announced = port.get_future();
        reader_ = std::thread(&ChildProcess::ReadToEnd, out[0], logFile_, std::move(port));
        if (announced.wait_for(std::chrono::seconds(15)) != std::future_status::ready)
            return 0;
        return announced.get();
    }

    // Stops the program (SIGTERM) and waits for it and for the last of its output.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (reader_.joinable())
            reader_.join();
    }

    // Waits for the program to end by itself; its wait status. Its output is all in the log then.
    int wait() {
        int status = -1;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
            pid_ = -1;
        if (reader_.joinable())
            reader_.join();
        return status;
    }

    // Where the program's output goes (empty before the first start).
    const std::filesystem::path& logFile() const { return logFile_; }

  private:
    static std::filesystem::path LogFolder() {
        std::filesystem::path folder = QUILLORY_TEST_LOG_DIR;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        return folder;
    }

    // Runs until every writer of the pipe has closed it (the program and anything it started ended).
    static void ReadToEnd(int fd, std::filesystem::path logFile, std::promise<int> port) {
        std::ofstream log(logFile, std::ios::app);
        bool told = false;
        std::string line;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(fd, buffer, sizeof buffer)) != 0) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            log.write(buffer, n);
            log.flush();
            for (ssize_t i = 0; i < n && !told; ++i) {
                if (buffer[i] != '\n') {
                    line.push_back(buffer[i]);
                    continue;
                }
                if (line.rfind("listening ", 0) == 0) {
                    port.set_value(std::atoi(line.c_str() + 10));
                    told = true;
                }
                line.clear();
            }
        }
        close(fd);
        if (!told)
            port.set_value(0);
    }

    pid_t pid_ = -1;
    std::thread reader_;
    std::filesystem::path logFile_;
};

}  // namespace engine::java::testing
