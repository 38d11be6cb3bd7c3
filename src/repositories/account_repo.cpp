// The account repository's statements and its row reader.
#include "repositories/account_repo.hpp"

#include "db/stored_text.hpp"

namespace shop {

namespace {

// Columns: id, name, type, parent_id, is_active.
Result<Account> read_account(const db::Row& row) {
    // Each column is read in SELECT order, and the first failed read or parse is returned as the
    // row's error.
    auto id = row.integer(0);
    if (!id) return std::unexpected(id.error());
    auto name = row.text(1);
    if (!name) return std::unexpected(name.error());
    auto type_text = row.text(2);
    if (!type_text) return std::unexpected(type_text.error());
    // A type text that the parser does not know fails the whole row instead of producing an
    // account.
    auto account_type = db::parse_account_type(*type_text);
    if (!account_type) return std::unexpected(account_type.error());
    // A NULL parent_id is read as no parent, not as an error.
    auto parent_id = row.optional_integer(3);
    if (!parent_id) return std::unexpected(parent_id.error());
    auto is_active = row.flag(4);
    if (!is_active) return std::unexpected(is_active.error());
    return Account{*id, std::move(*name), *account_type, *parent_id, *is_active};
}

}  // namespace

Result<std::int64_t> AccountRepo::create_account(const Account& account) {
    return connection_.with_connection([&](db::Connection& connection) -> Result<std::int64_t> {
        // The placeholders ?1 to ?4 bind in the order of the list below. The type is stored as its
        // text form, which read_account parses back.
        auto inserted = connection.execute(
            "INSERT INTO accounts (name, type, parent_id, is_active) VALUES (?1, ?2, ?3, ?4)",
            {account.name, to_text(account.account_type), account.parent_id, account.is_active});
        if (!inserted) return std::unexpected(inserted.error());
        // Read under the same lock, so no other insert can come in between.
        return connection.last_insert_rowid();
    });
}

Result<std::vector<Account>> AccountRepo::list_accounts() {
    return connection_.with_connection([](db::Connection& connection) {
        // Rows come back sorted by name, and a row that fails to read fails the whole list.
        return db::query_rows_sql(connection,
                                  "SELECT id, name, type, parent_id, is_active FROM accounts ORDER BY name", {},
                                  read_account);
    });
}

Result<std::optional<Account>> AccountRepo::get_account(std::int64_t id) {
    return connection_.with_connection([id](db::Connection& connection) {
        // The result is an optional, so no account with this id is not treated as a failure here.
        return db::query_optional_row_sql(
            connection, "SELECT id, name, type, parent_id, is_active FROM accounts WHERE id = ?1", {id},
            read_account);
    });
}

}  // namespace shop
