// The workers of the local-network server and the queues they serve. Each
// client (a paired device once its token is known, its address before that)
// has a queue of its own with a few requests running and a bounded number
// waiting, and the workers take the queues in turn, so that one device that
// floods the server waits behind itself and the other devices go on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace shop::network {

struct QueueLimits {
    std::size_t running = 4;
    std::size_t waiting = 64;
};

class RequestQueues {
public:
    // Set by the connection when the client gives the request up (an HTTP/2
    // stream reset); a request found cancelled when its turn comes is dropped.
    using Cancelled = std::shared_ptr<std::atomic<bool>>;

    RequestQueues(std::size_t workers, QueueLimits limits);
    RequestQueues(const RequestQueues&) = delete;
    RequestQueues& operator=(const RequestQueues&) = delete;
    // Drops what still waits and joins the workers once the running ones end.
    ~RequestQueues();

    // False when the client's queue is full: the caller refuses the request.
    // What `task` throws is recorded as a crash of that request.
    [[nodiscard]] bool submit(const std::string& client, Cancelled cancelled, std::function<void()> task);

private:
    struct Job {
        Cancelled cancelled;
        std::function<void()> task;
    };
    struct Queue {
        std::deque<Job> waiting;
        std::size_t running = 0;
        bool in_turn = false;  // its name is in `turns_`
    };

    void work();
    // Puts the queue in line for a worker when it has work it may start.
    void offer_turn(const std::string& client, Queue& queue);

    QueueLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, Queue> queues_;
    std::deque<std::string> turns_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace shop::network
