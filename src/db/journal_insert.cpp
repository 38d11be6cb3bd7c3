// insert_journal_entry: the entry row, then one row per line.
#include "db/journal_insert.hpp"

namespace shop::db {

Result<std::int64_t> insert_journal_entry(Connection& connection, const JournalEntry& entry,
                                          const std::vector<JournalLine>& lines) {
    if (auto balanced = validate_journal_lines(lines); !balanced) return std::unexpected(balanced.error());
    // Outside a transaction a failing line would leave the entry and the lines
    // before it stored: an unbalanced entry in the ledger.
    if (!connection.in_transaction()) {
        return repository_error("a journal entry can only be stored inside a transaction");
    }

    const SqlValue source_id = source_type_has_document(entry.source_type) ? SqlValue(entry.source_id)
                                                                            : SqlValue(nullptr);
    auto inserted = connection.execute(
        "INSERT INTO journal_entries (entry_date, memo, currency, source_type, source_id, created_by) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        {entry.entry_date, entry.memo, to_text(entry.currency), to_text(entry.source_type), source_id,
         entry.created_by});
    if (!inserted) return std::unexpected(inserted.error());
    const std::int64_t entry_id = connection.last_insert_rowid();

    for (const auto& line : lines) {
        auto line_inserted = connection.execute(
            "INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES (?1, ?2, ?3, ?4)",
            {entry_id, line.account_id, line.debit_cents, line.credit_cents});
        if (!line_inserted) return std::unexpected(line_inserted.error());
    }
    return entry_id;
}

}  // namespace shop::db
