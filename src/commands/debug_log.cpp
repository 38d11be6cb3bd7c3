// The bounded debug log.
#include "commands/debug_log.hpp"

#include <utility>

namespace shop {

// Reached only for a value outside the enum, such as one made by a cast.
std::string_view to_text(DebugLevel level) {
    switch (level) {
        case DebugLevel::Info: return "info";
        case DebugLevel::Warn: return "warn";
    }
    return "info";
}

void DebugLog::push(DebugLevel level, std::string message, std::string source) {
    DebugLogEntry entry{next_seq_.fetch_add(1), std::string(to_text(level)), std::move(source), std::move(message)};
    const std::lock_guard lock(mutex_);
    // With capacity zero every entry is dropped, though its number was already drawn.
    if (capacity_ == 0) return;
    while (entries_.size() >= capacity_) entries_.pop_front();
    entries_.push_back(std::move(entry));
}

// The copy is made under the lock, so callers read it without holding the lock.
std::vector<DebugLogEntry> DebugLog::snapshot() const {
    const std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

}  // namespace shop
