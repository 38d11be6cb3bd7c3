/*
 * Resets the pending pairing code and replaces or queries it under the slot's mutex. Each reset
 * zeroes the code's bytes with libsodium and drops every wrong-attempt count.
 */
#include "domain/pairing_code_slot.hpp"

#include <sodium.h>

namespace shop {

void PendingPairingCode::clear() {
    if (code && !code->empty()) sodium_memzero(code->data(), code->size());
    code.reset();
    wrong_attempts = 0;
    wrong_by_address.clear();
}

// Destruction also wipes the code's bytes.
PairingCodeSlot::~PairingCodeSlot() { pending_.clear(); }

void PairingCodeSlot::replace(std::string code) {
    std::lock_guard lock(mutex_);
    pending_.clear();
    pending_.code = std::move(code);
}

bool PairingCodeSlot::has_pending_code() const {
    std::lock_guard lock(mutex_);
    return pending_.code.has_value();
}

}  // namespace shop
