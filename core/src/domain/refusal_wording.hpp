// Who words a refusal of a rule that is checked twice: the service on what
// the page asked for, then storage on what it re-reads inside the write's
// transaction. The rule is the same; only the sentence differs, since the
// second one has to say that something changed since the page loaded.
#pragma once

namespace shop {

enum class RefusalWording {
    Request,  // the service, before the write
    Recheck,  // storage, inside the write's transaction
};

}  // namespace shop
