// In-memory AccountRepository for service tests. Ids count up from next_id and
// are never reused; creates can be made to fail part way through a sequence.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "repositories/account_repository.hpp"

namespace shop::testing {

class FakeAccountRepository : public AccountRepository {
public:
    std::map<std::int64_t, Account> rows;
    std::vector<Account> created;  // every account handed to create_account that was stored
    std::int64_t next_id = 1;
    std::optional<CoreError> fail_with;  // every call fails with this when set
    // After this many successful creates, create_account fails with create_fails_with.
    std::optional<std::size_t> creates_before_failure;
    CoreError create_fails_with = CoreError::repository("disk I/O error");

    // Stores an account as if created earlier; returns its id.
    std::int64_t add(std::string name, AccountType type, bool is_active = true) {
        const auto id = next_id++;
        rows[id] = Account{id, std::move(name), type, std::nullopt, is_active};
        return id;
    }

    Result<std::int64_t> create_account(const Account& account) override {
        if (fail_with) return std::unexpected(*fail_with);
        if (creates_before_failure && created.size() >= *creates_before_failure) {
            return std::unexpected(create_fails_with);
        }
        const auto id = next_id++;
        Account stored = account;
        stored.id = id;
        rows[id] = stored;
        created.push_back(account);
        return id;
    }

    Result<std::vector<Account>> list_accounts() override {
        if (fail_with) return std::unexpected(*fail_with);
        std::vector<Account> all;
        for (const auto& [id, account] : rows) all.push_back(account);
        // Byte order of the name, as the database's binary collation sorts.
        std::stable_sort(all.begin(), all.end(),
                         [](const Account& a, const Account& b) { return a.name < b.name; });
        return all;
    }

    Result<std::optional<Account>> get_account(std::int64_t id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = rows.find(id);
        if (it == rows.end()) return std::optional<Account>{};
        return std::optional<Account>{it->second};
    }
};

}  // namespace shop::testing
