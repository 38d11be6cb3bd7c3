// Storage of the chart of accounts, as the services see it. Implemented over
// SQLite by account_repo. Accounts are never changed or deleted once created.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/error.hpp"
#include "domain/records.hpp"

namespace shop {

class AccountRepository {
public:
    virtual ~AccountRepository() = default;

    // The account's id is ignored; returns the new id.
    virtual Result<std::int64_t> create_account(const Account& account) = 0;

    // Every account, active or not, ordered by name byte by byte; each carries its id.
    virtual Result<std::vector<Account>> list_accounts() = 0;

    // None when no account has that id.
    virtual Result<std::optional<Account>> get_account(std::int64_t id) = 0;
};

}  // namespace shop
