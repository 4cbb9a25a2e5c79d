#pragma once
// A fixed set of worker threads taking tasks from a bounded queue. A full queue refuses at once
// instead of making the caller wait: the caller answers "busy" while the workers catch up.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class WorkQueue {
  public:
    /// `workers` threads (at least one); at most `limit` tasks waiting, beside those running.
    WorkQueue(int workers, std::size_t limit);
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    /// False, and the task dropped, when the queue is full or stopping.
    bool tryPost(std::function<void()> task);
    /// Runs what is queued to its end, then joins the workers.
    void stop();

    std::size_t waiting() const;
    /// True on one of this queue's worker threads.
    bool onWorker() const;
    int busy() const { return busy_.load(); }
    int workers() const { return workers_; }
    std::size_t limit() const { return limit_; }
    /// Tasks refused because the queue was full, since the start.
    std::uint64_t refused() const { return refused_.load(); }

  private:
    void run();

    const int workers_;
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::atomic<int> busy_{0};
    std::atomic<std::uint64_t> refused_{0};
    std::vector<std::thread> threads_;
};

}  // namespace server
