// The in-memory debug log that the debug overlay and bug reports read: the
// newest entries only, never written to disk. No PIN, token or pairing code
// may be put into a message.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "domain/diagnostic_records.hpp"

namespace shop {

enum class DebugLevel { Info, Warn };

std::string_view to_text(DebugLevel level);

class DebugLog {
public:
    static constexpr std::size_t default_capacity = 200;

    explicit DebugLog(std::size_t capacity = default_capacity) : capacity_(capacity) {}
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // The oldest entry makes room once the log is full. The number is drawn
    // before the lock, so racing pushes may land out of number order; the log
    // keeps the order of arrival.
    void push(DebugLevel level, std::string message, std::string source = "network");

    // Oldest first.
    [[nodiscard]] std::vector<DebugLogEntry> snapshot() const;

private:
    const std::size_t capacity_;
    std::atomic<std::uint64_t> next_seq_{0};
    // The innermost lock of the program: nothing else is taken while it is held.
    mutable std::mutex mutex_;
    std::deque<DebugLogEntry> entries_;
};

}  // namespace shop
