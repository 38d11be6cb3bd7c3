// The invoice screens: drafting, editing and deleting a draft, sending and
// voiding, payments and credit notes, and the lists, the detail, the
// receivables aging and the payment notifications that may settle an
// invoice. The author of every posting is the signed-in user, whatever the
// request carries; the settings are read anew for every call.
#include <cstdint>
#include <vector>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "repositories/invoice_repo.hpp"
#include "services/invoice_service.hpp"
#include "services/settings_service.hpp"

namespace shop::commands {
namespace {

// Both the create and the update handler build their draft with this function, so the two always
// save the same fields. A request with no discount is stored with a discount of zero cents. The
// request's items become invoice lines through invoice_lines_from_inputs rather than being copied
// as they are.
NewInvoice draft_from_input(const NewInvoiceInput& input) {
    NewInvoice draft;
    draft.invoice_date = input.invoice_date;
    draft.lines = invoice_lines_from_inputs(input.items);
    draft.due_date = input.due_date;
    draft.customer_id = input.customer_id;
    draft.discount_cents = input.discount_cents.value_or(0);
    draft.currency = input.currency;
    return draft;
}

}  // namespace

// Builds the invoice command table. Each row gives a command name, its argument names in call
// order, the access level it needs and a handler that works on the shared AppState. Most of these
// commands are open to Staff, but voiding an invoice, recording a credit note and the aging report
// need Manager.
std::vector<CommandRow> invoice_command_rows() {
    return {
        // The rate in force when the draft is saved prices its tax.
        state_command<NewInvoiceInput>(
            "create_draft_invoice", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext&, const NewInvoiceInput& input) -> Result<std::int64_t> {
                // The draft is built before the settings are read. If the settings read fails, its
                // error is returned and nothing reaches the invoice service.
                const NewInvoice draft = draft_from_input(input);
                auto settings = settings_service::get_settings(*state.settings);
                if (!settings) return std::unexpected(settings.error());
                // The tax rate is in basis points, taken from the settings read during this call;
                // for example, 1500 bps is 15%.
                return invoice_service::create_draft_invoice(*state.invoices, *state.products, draft,
                                                             settings->tax_rate_bps);
            }),
        state_command<std::int64_t, NewInvoiceInput>(
            "update_draft_invoice", {"invoice_id", "input"}, Access::Staff,
            [](AppState& state, const CommandContext&, const std::int64_t& invoice_id,
               const NewInvoiceInput& input) -> Result<void> {
                // An edit rebuilds the whole draft from the request, as create does. It passes the
                // rate read now, so saving an edit prices the tax at the rate in force at that
                // moment, not the rate of the first save.
                const NewInvoice draft = draft_from_input(input);
                auto settings = settings_service::get_settings(*state.settings);
                if (!settings) return std::unexpected(settings.error());
                return invoice_service::update_draft_invoice(*state.invoices, *state.products, invoice_id, draft,
                                                             settings->tax_rate_bps);
            }),
        state_command<std::int64_t>("delete_draft_invoice", {"invoice_id"}, Access::Staff,
                                    [](AppState& state, const CommandContext&, const std::int64_t& invoice_id) {
                                        // Deleting a draft needs neither the settings nor an
                                        // author.
                                        return invoice_service::delete_draft_invoice(*state.invoices, invoice_id);
                                    }),
        state_command<SendInvoiceInput>(
            "send_invoice", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext& context, const SendInvoiceInput& input) -> Result<void> {
                // authored gives back the request stamped with the signed-in user, or an error. On
                // an error the command ends before the settings are read.
                auto sent = authored(context, input);
                if (!sent) return std::unexpected(sent.error());
                auto settings = settings_service::get_settings(*state.settings);
                if (!settings) return std::unexpected(settings.error());
                // Sending and voiding both pass the default tax-payable account from the current
                // settings, so both post against whichever account the settings name at the time
                // of the call.
                return invoice_service::send_invoice(*state.invoices, *state.products, *sent,
                                                     settings->default_tax_payable_account_id);
            }),
        state_command<VoidInvoiceInput>(
            "void_invoice", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const VoidInvoiceInput& input) -> Result<void> {
                // Voiding needs Manager access, while Staff may send an invoice. Apart from that,
                // voiding follows the same steps as sending.
                auto voided = authored(context, input);
                if (!voided) return std::unexpected(voided.error());
                auto settings = settings_service::get_settings(*state.settings);
                if (!settings) return std::unexpected(settings.error());
                return invoice_service::void_invoice(*state.invoices, *state.products, *voided,
                                                     settings->default_tax_payable_account_id);
            }),
        state_command<RecordPaymentInput>(
            "record_payment", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext& context,
               const RecordPaymentInput& input) -> Result<std::int64_t> {
                auto payment = authored(context, input);
                if (!payment) return std::unexpected(payment.error());
                // A payment reads no settings; the only step before the service call is stamping
                // the author.
                return invoice_service::record_payment(*state.invoices, *payment);
            }),
        state_command<NewCreditNoteInput>(
            "record_credit_note", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context,
               const NewCreditNoteInput& input) -> Result<std::int64_t> {
                auto credit_note = authored(context, input);
                if (!credit_note) return std::unexpected(credit_note.error());
                auto settings = settings_service::get_settings(*state.settings);
                if (!settings) return std::unexpected(settings.error());
                // A credit note takes the tax-payable account from the settings but not the tax
                // rate.
                return invoice_service::record_credit_note(*state.invoices, *credit_note,
                                                           settings->default_tax_payable_account_id);
            }),
        // The full list is a read of the SQLite store alone; the services'
        // repository interface does not carry it.
        state_command<>("list_invoices", {}, Access::Staff,
                        [](AppState& state, const CommandContext&) -> Result<std::vector<Invoice>> {
                            // The cast succeeds only when state.invoices holds the concrete
                            // InvoiceRepo. Any other implementation yields null, and the command
                            // then answers with a repository error instead of dereferencing the
                            // pointer.
                            auto* store = dynamic_cast<InvoiceRepo*>(state.invoices.get());
                            if (store == nullptr) return repository_error("the invoice list is not available");
                            return store->list_invoices();
                        }),
        state_command<PageRequest>("get_invoice_page", {"request"}, Access::Staff,
                                   [](AppState& state, const CommandContext&, const PageRequest& request) {
                                       // Paging and the detail view go through the service with
                                       // the repository interface, so they work with any
                                       // implementation, unlike list_invoices.
                                       return invoice_service::get_invoice_page(*state.invoices, request);
                                   }),
        state_command<std::int64_t>("get_invoice_detail", {"invoiceId"}, Access::Staff,
                                    [](AppState& state, const CommandContext&, const std::int64_t& invoice_id) {
                                        return invoice_service::get_invoice_detail(*state.invoices, invoice_id);
                                    }),
        // Only the receivables report of the hidden report screens reads it.
        state_command<>("get_ar_aging", {}, Access::Manager, [](AppState& state, const CommandContext&) {
            // Ages are measured against the clock held in state, not against a clock the handler
            // reads itself.
            return invoice_service::get_ar_aging(*state.invoices, *state.clock);
        }),
        state_command<std::int64_t, std::int64_t>(
            "get_invoice_payment_candidates", {"invoice_id", "balance_cents"}, Access::Staff,
            [](AppState& state, const CommandContext&, const std::int64_t& invoice_id,
               const std::int64_t& balance_cents) {
                // The balance comes from the caller and is not looked up here, so candidates are
                // matched against whatever balance the window sends.
                return invoice_service::get_invoice_payment_candidates(*state.invoices, invoice_id, balance_cents);
            }),
    };
}

}  // namespace shop::commands
