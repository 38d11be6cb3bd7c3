// The chart of accounts and the journal as the window sees them: accounts,
// account ledgers, manual entries, fund transfers and the entry lists.
#include <cstdint>
#include <utility>
#include <vector>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/journal_service.hpp"

namespace shop::commands {

// Builds the ledger command table. Every command in it needs Manager access except list_accounts,
// which Staff may call.
std::vector<CommandRow> ledger_command_rows() {
    return {
        // The one read of the ledger that a cashier's screens make.
        state_command<>("list_accounts", {}, Access::Staff,
                        [](AppState& state, const CommandContext&) {
                            return state.accounts->list_accounts();
                        }),
        // No check of its own: a parent that names no account is refused by
        // the table's foreign key.
        state_command<NewAccountInput>("create_account", {"input"}, Access::Manager,
                                       [](AppState& state, const CommandContext&, const NewAccountInput& input) {
                                           // The id is left empty for the store to assign. The
                                           // name, type and parent come straight from the request.
                                           return state.accounts->create_account(Account{
                                               std::nullopt, input.name, input.account_type, input.parent_id, true});
                                       }),
        state_command<std::int64_t>("get_account_ledger", {"accountId"}, Access::Manager,
                                    [](AppState& state, const CommandContext&, const std::int64_t& account_id) {
                                        return journal_service::get_account_ledger(*state.journal, account_id);
                                    }),
        // The author is whoever is signed in; the request's created_by is ignored.
        state_command<NewJournalEntryInput>("create_journal_entry", {"input"}, Access::Manager,
                                            [](AppState& state, const CommandContext& context,
                                               const NewJournalEntryInput& input) -> Result<std::int64_t> {
                                                // Without a signed-in user the command fails before
                                                // anything is written.
                                                auto author = acting_user_id(context);
                                                if (!author) return std::unexpected(author.error());
                                                // The request is const, so a copy is made to replace
                                                // created_by with the signed-in user's id.
                                                NewJournalEntryInput entry = input;
                                                entry.created_by = *author;
                                                return journal_service::create_manual_journal_entry(*state.journal,
                                                                                                    entry);
                                            }),
        state_command<>("list_journal_entries", {}, Access::Manager,
                        [](AppState& state, const CommandContext&) {
                            return journal_service::list_journal_entries(*state.journal);
                        }),
        state_command<PageRequest>("get_journal_entries_page", {"request"}, Access::Manager,
                                   [](AppState& state, const CommandContext&, const PageRequest& request) {
                                       // Returns one page of entries chosen by the request;
                                       // list_journal_entries returns them all.
                                       return journal_service::get_journal_entries_page(*state.journal, request);
                                   }),
        state_command<Journalentrydetailinput>(
            "get_journal_entry_detail", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext&, const Journalentrydetailinput& input) {
                // Only entry_id is taken from the detail input.
                return journal_service::get_journal_entry_detail(*state.journal, input.entry_id);
            }),
        state_command<FundTransferInput>(
            "record_fund_transfer", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const FundTransferInput& input) -> Result<std::int64_t> {
                // Unlike the manual entry, the transfer's author goes to the service as its own
                // argument, not as a field of the request.
                auto author = acting_user_id(context);
                if (!author) return std::unexpected(author.error());
                // The accounts, amount, date and memo are passed through from the request
                // unchanged.
                return journal_service::record_fund_transfer(*state.journal, input.from_account_id, input.to_account_id,
                                                             input.amount_cents, input.entry_date, input.memo, *author);
            }),
    };
}

}  // namespace shop::commands
