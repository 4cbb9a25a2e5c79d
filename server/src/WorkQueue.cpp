#include "WorkQueue.h"

#include <algorithm>

namespace server {

WorkQueue::WorkQueue(int workers, std::size_t limit) : workers_(std::max(1, workers)), limit_(limit) {
    for (int i = 0; i < workers_; ++i) {
        threads_.emplace_back([this] { run(); });
    }
}

WorkQueue::~WorkQueue() {
    stop();
}

bool WorkQueue::tryPost(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || tasks_.size() >= limit_) {
            ++refused_;
            return false;
        }
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
    return true;
}

// The thread list stays as it is once started (onWorker reads it from any thread); only the owner
// stops the queue, from a thread that is not one of its workers.
void WorkQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

std::size_t WorkQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

bool WorkQueue::onWorker() const {
    const auto self = std::this_thread::get_id();
    return std::any_of(threads_.begin(), threads_.end(),
                       [&](const std::thread& t) { return t.get_id() == self; });
}

void WorkQueue::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) {
                return;  // stopping, and nothing left to run
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
            ++busy_;
        }
        try {
            task();
        } catch (...) {
            // A task answers its own failures; one that throws anyway must not take the worker.
        }
        --busy_;
    }
}

}  // namespace server
