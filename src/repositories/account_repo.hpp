// The chart of accounts stored in the accounts table.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "repositories/account_repository.hpp"

namespace shop {

// Each method borrows the shared connection through with_connection for its statements. The class
// keeps no state besides that connection.
class AccountRepo final : public AccountRepository {
public:
    explicit AccountRepo(db::SharedConnection connection) : connection_(std::move(connection)) {}

    Result<std::int64_t> create_account(const Account& account) override;
    Result<std::vector<Account>> list_accounts() override;
    Result<std::optional<Account>> get_account(std::int64_t id) override;

private:
    db::SharedConnection connection_;
};

}  // namespace shop
