// The one pending pairing code of this primary, shared by the window's
// command that makes it and the local-network handler that consumes it.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace shop {

// After this many wrong offers in all the code is void, so a million codes
// cannot be walked through from the network.
inline constexpr int max_wrong_pairing_attempts = 20;
// An address that has offered this many wrong codes is refused for the rest
// of the code's life, unheard: one sender can neither guess the code nor,
// by voiding it, keep the owner from pairing.
inline constexpr int max_wrong_pairing_attempts_per_address = 5;

struct PendingPairingCode {
    std::optional<std::string> code;
    int wrong_attempts = 0;
    // By sender address; no more entries than wrong_attempts.
    std::map<std::string, int, std::less<>> wrong_by_address;

    // Wipes the code's bytes before letting it go.
    void clear();
};

class PairingCodeSlot {
public:
    PairingCodeSlot() = default;
    PairingCodeSlot(const PairingCodeSlot&) = delete;
    PairingCodeSlot& operator=(const PairingCodeSlot&) = delete;
    ~PairingCodeSlot();

    // Any earlier code is gone, and with it its count of wrong attempts.
    void replace(std::string code);

    bool has_pending_code() const;

    // Runs `use` on the pending code under the slot's lock. The pairing
    // handler keeps the lock for the comparison, the removal and the log line
    // of a refused attempt, so two offers of one code cannot both succeed.
    template <typename F>
    decltype(auto) with_pending(F&& use) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(use)(pending_);
    }

private:
    mutable std::mutex mutex_;
    PendingPairingCode pending_;
};

}  // namespace shop
