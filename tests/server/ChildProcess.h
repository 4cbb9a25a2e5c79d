#pragma once
// Starts a program of ours as a child process, reads the "listening PORT" line it prints once it
// accepts connections, and stops or kills it; every wait is bounded.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace servertest {

class ChildProcess {
  public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& logFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// The port from the "listening PORT" line; 0 when the child exited or stayed silent.
    unsigned short waitListening(std::chrono::milliseconds limit = std::chrono::seconds(10));
    void signal(int number);
    /// Waits for the exit; the raw wait status, or -1 when it did not end within `limit`.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(10));

  private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    bool reaped_ = false;
};

/// Runs a program to its end; its exit code and what it printed.
int runProgram(const std::string& program, const std::vector<std::string>& args, std::string& output);
/// The same with standard output and standard error apart.
int runProgram(const std::string& program, const std::vector<std::string>& args, std::string& output,
               std::string& errors);

}  // namespace servertest
