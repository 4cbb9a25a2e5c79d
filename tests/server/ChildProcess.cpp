/*
 * Runs programs as child processes with fork and execv and collects what they print through a
 * pipe. ChildProcess is for a long-running child: construct it, call waitListening to learn its
 * port, then signal it and wait for its exit; the destructor kills and reaps a child that is still
 * unreaped. runProgram is for a child that ends by itself, and returns once its output is drained
 * and its exit status collected. Both build their argument list with the same helper before
 * forking.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace servertest {

namespace {

// The pointers borrow from program and args, so both must outlive the result. execv needs the
// closing null pointer and does not modify the strings, which is why the const_cast is acceptable.
std::vector<char*> argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> out;
    out.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) {
        out.push_back(const_cast<char*>(arg.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& logFile) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return;
    }
    // Built before the fork, so the child allocates no memory between fork and exec.
    auto arguments = argv(program, args);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        // If the log cannot be opened, the child simply keeps the standard error it inherited.
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (log >= 0) {
            ::dup2(log, STDERR_FILENO);
        }
        ::close(pipeFds[0]);
        ::execv(program.c_str(), arguments.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // With the parent's write end closed above, a read here reports end of file once the child is
    // gone.
    stdout_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
    // Once a child is reaped its pid may be given to another process, so reaped_ guards the kill
    // here and in signal().
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) {
        ::close(stdout_);
    }
}

unsigned short ChildProcess::waitListening(std::chrono::milliseconds limit) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{stdout_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time-out is kept at 1 ms or more, because a negative value would make poll wait
        // without limit.
        if (::poll(&fd, 1, static_cast<int>(std::max<std::int64_t>(1, left.count()))) <= 0) {
            continue;
        }
        char buffer[256];
        const auto n = ::read(stdout_, buffer, sizeof buffer);
        if (n <= 0) {
            return 0;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // A read may carry part of a line or several, so text keeps the incomplete rest for the
        // next round. Other lines are skipped.
        for (auto newline = text.find('\n'); newline != std::string::npos; newline = text.find('\n')) {
            const std::string line = text.substr(0, newline);
            text.erase(0, newline + 1);
            // The prefix is ten characters long: "listening 8080" leaves "8080" for stoi.
            if (line.rfind("listening ", 0) == 0) {
                return static_cast<unsigned short>(std::stoi(line.substr(10)));
            }
        }
    }
    return 0;
}

void ChildProcess::signal(int number) {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, number);
    }
}

int ChildProcess::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Set only on success. After a time-out the child still counts as running, so signal()
            // and the destructor still reach it.
            reaped_ = true;
            return status;
        }
        // Polling a child's exit has no event to wait on short of a signal handler; 5 ms steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

int runProgram(const std::string& program, const std::vector<std::string>& args, std::string& output) {
    // Passing one string for both streams is what tells the overload below to merge them.
    return runProgram(program, args, output, output);
}

int runProgram(const std::string& program, const std::vector<std::string>& args, std::string& output,
               std::string& errors) {
    const bool apart = &output != &errors;
    // Standard error goes to a file when kept apart, so neither stream can fill up and stall the other.
    char errorFile[] = "/tmp/quillory-stderr-XXXXXX";
    const int errorFd = apart ? ::mkstemp(errorFile) : -1;
    if (apart && errorFd < 0) {
        return -1;
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return -1;
    }
    auto arguments = argv(program, args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(apart ? errorFd : pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::execv(program.c_str(), arguments.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    // The pipe is drained before waitpid; a child with more output than the pipe holds would
    // otherwise block on writing and never exit.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (apart) {
        ::lseek(errorFd, 0, SEEK_SET);
        // The child wrote through the same open file, so the shared offset stood at its end; hence
        // the rewind above.
        while ((n = ::read(errorFd, buffer, sizeof buffer)) > 0) {
            errors.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(errorFd);
        ::unlink(errorFile);
    }
    // A program that could not be started gives 127, and one ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace servertest
