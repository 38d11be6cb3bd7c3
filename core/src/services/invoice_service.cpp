// Invoice drafts and postings. Amounts that come from a request or a stored
// invoice are combined with checked arithmetic, so a figure too large to hold
// is refused instead of posting a wrapped entry.
#include "services/invoice_service.hpp"

#include <fmt/format.h>

#include <map>
#include <string>

#include "domain/allocation.hpp"
#include "domain/document_rules.hpp"
#include "domain/input_limits.hpp"
#include "domain/journal.hpp"
#include "domain/money.hpp"
#include "domain/open_quantity_rules.hpp"
#include "domain/stock_rules.hpp"

namespace shop::invoice_service {

namespace {

// Looks up the invoice for update, delete, send, void and credit note. A storage failure passes
// through unchanged, and an id with no invoice is refused as invalid input that names the id.
Result<Invoice> find_invoice(InvoiceRepository& invoices, std::int64_t invoice_id) {
    auto found = invoices.get_invoice(invoice_id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return invalid_input(fmt::format("no invoice with id {}", invoice_id));
    return **found;
}

// The goods of the product lines at the products' current cost, and the stock
// lines that move them; free-text lines move nothing.
struct Goods {
    // Sum of product cost times line quantity over the product lines. It is built with checked
    // additions, so it is never a wrapped value.
    std::int64_t cost_cents = 0;
    // One entry per product line, in the order of the invoice's lines, carrying the line's
    // product, quantity and fulfillment location.
    std::vector<StockLine> stock;
};

// goods_leave is true for a send, which checks each line against stock on hand, and false for a
// void, which returns the goods. Both paths price the lines the same way. For example, a product
// costing 250 cents on a line of quantity 4 adds 1000 to cost_cents.
Result<Goods> price_goods(ProductRepository& products, const std::vector<InvoiceLine>& lines, bool goods_leave) {
    Goods goods;
    for (const auto& line : lines) {
        // A free-text line adds no cost and no stock line, and needs no product lookup.
        if (!line.product_id) continue;
        auto found = products.get_product(*line.product_id);
        if (!found) return std::unexpected(found.error());
        // One missing product refuses the whole send or void. No partial goods list is returned.
        if (!*found) return invalid_input(fmt::format("no product with id {}", *line.product_id));
        const Product& product = **found;
        const StockLine moved{*line.product_id, line.qty, line.fulfillment_location};
        // Line by line here; storage takes the lines out one after another, so
        // lines of one product are held to their sum there.
        if (goods_leave) {
            // Stock is read at the line's own fulfillment location, so the same product can pass
            // at one location and be refused at another.
            auto covered = check_stock(moved, stock_on_hand(product, moved.fulfillment_location),
                                       StockWording::Request, product.name);
            if (!covered) return std::unexpected(covered.error());
        }
        // If the product of cost and quantity, or the running sum, cannot be held, pricing stops
        // with amount_too_large. The stock line is added only after its cost fits.
        if (!add_into(goods.cost_cents, checked_mul(product.cost_cents, line.qty))) return amount_too_large();
        goods.stock.push_back(moved);
    }
    return goods;
}

// Account ids for one posting. tax_payable may be empty because the settings may name none; it is
// needed only when the invoice carries tax.
struct PostingAccounts {
    std::int64_t ar = 0;
    std::int64_t revenue = 0;
    std::int64_t discount = 0;
    std::int64_t cogs = 0;
    std::int64_t inventory = 0;
    std::optional<std::int64_t> tax_payable;
};

// The entry of sending an invoice, or its mirror for a void: receivable,
// revenue at the subtotal, tax, discount, then cost of goods against inventory.
Result<std::vector<JournalLine>> invoice_lines(const Invoice& invoice, const PostingAccounts& accounts,
                                               std::int64_t cost_cents, bool reversal) {
    // Works back from the stored figures. For example, with total 10,800, tax 800 and discount
    // 500, net is 10,000 and the subtotal credited to revenue is 10,500. Debits are 10,800 + 500
    // and credits are 10,500 + 800, so both sides come to 11,300.
    auto net = checked_sub(invoice.total_cents, invoice.tax_cents);
    if (!net) return std::unexpected(net.error());
    auto subtotal = checked_add(*net, invoice.discount_cents);
    if (!subtotal) return std::unexpected(subtotal.error());

    // Swapping the two builders makes a void post the exact mirror of a send, line for line.
    auto dr = reversal ? credit_line : debit_line;
    auto cr = reversal ? debit_line : credit_line;
    std::vector<JournalLine> lines;
    lines.push_back(dr(accounts.ar, invoice.total_cents));
    lines.push_back(cr(accounts.revenue, *subtotal));
    // A missing Tax Payable account only refuses when tax is non-zero; an untaxed invoice posts
    // without one.
    if (invoice.tax_cents > 0) {
        if (!accounts.tax_payable) return require_tax_payable_account();
        lines.push_back(cr(*accounts.tax_payable, invoice.tax_cents));
    }
    // A zero discount adds no line rather than a zero-amount line.
    if (invoice.discount_cents > 0) lines.push_back(dr(accounts.discount, invoice.discount_cents));
    // Cost of goods and inventory move by the same amount on opposite sides, so they never change
    // the balance. They are left out when the invoice has no priced goods.
    if (cost_cents > 0) {
        lines.push_back(dr(accounts.cogs, cost_cents));
        lines.push_back(cr(accounts.inventory, cost_cents));
    }
    // Checked here so neither a send nor a void hands an unbalanced set of lines to storage.
    if (auto balanced = validate_journal_lines(lines); !balanced) return std::unexpected(balanced.error());
    return lines;
}

// Shared by send, void and credit note, so all three entries carry the invoice's currency and
// point back to the invoice as their source.
JournalEntry invoice_entry(const Invoice& invoice, std::string entry_date, std::string memo,
                           std::int64_t created_by) {
    JournalEntry entry;
    entry.entry_date = std::move(entry_date);
    entry.memo = std::move(memo);
    entry.currency = invoice.currency;
    entry.source_type = JournalSourceType::Invoice;
    entry.source_id = invoice.id;
    entry.created_by = created_by;
    return entry;
}

}  // namespace

// Shared by invoice_lines and record_credit_note, so both refuse with the same message.
std::unexpected<CoreError> require_tax_payable_account() {
    return invalid_input("no Tax Payable account is configured");
}

// Computes each line amount as quantity times unit price and spreads the discount over the lines.
// It then taxes each line on its amount and its discount share. The total is subtotal minus
// discount plus tax, held to the amount limit. Nothing is stored here; both create and update call
// it.
Result<InvoiceTotals> validate_draft(ProductRepository& products, const NewInvoice& draft,
                                     std::int64_t tax_rate_bps) {
    // An empty draft is refused before any product lookup.
    if (draft.lines.empty()) return invalid_input("an invoice needs at least one line");

    std::vector<std::int64_t> line_amounts;
    line_amounts.reserve(draft.lines.size());
    std::int64_t subtotal = 0;
    for (const auto& line : draft.lines) {
        // Each line amount is held to the amount limit on its own, and then again through the
        // checked subtotal.
        auto amount = within_amount_limit(checked_mul(line.qty, line.unit_price_cents));
        if (!amount) return std::unexpected(amount.error());
        if (!add_into(subtotal, amount)) return amount_too_large();
        line_amounts.push_back(*amount);
    }
    // The discount is checked only after the subtotal is known. Keeping it within zero and the
    // subtotal keeps the net at 148 from going negative.
    if (draft.discount_cents < 0) return invalid_input("discount cannot be negative");
    if (draft.discount_cents > subtotal) return invalid_input("discount cannot exceed the invoice subtotal");

    // shares[i] is line i's part of the discount. It is indexed like line_amounts and the draft's
    // lines, and its parts together make up discount_cents.
    const auto shares = allocate_largest_remainder(line_amounts, draft.discount_cents);
    InvoiceTotals totals{0, {}, tax_rate_bps, 0};
    totals.line_tax_cents.reserve(draft.lines.size());
    for (std::size_t i = 0; i < draft.lines.size(); ++i) {
        const auto& line = draft.lines[i];
        // Looked up whatever the rate, so a line naming a missing product never reaches storage.
        bool taxable = true;
        // A free-text line stays taxable; only a product's is_taxable flag can exempt a line.
        if (line.product_id) {
            auto found = products.get_product(*line.product_id);
            if (!found) return std::unexpected(found.error());
            if (!*found) return invalid_input(fmt::format("no product with id {}", *line.product_id));
            taxable = (*found)->is_taxable;
        }
        // Each line's tax is kept in line_tax_cents, beside the invoice-wide sum in tax_cents.
        const std::int64_t line_tax = tax_for_line(line_amounts[i], shares[i], taxable, tax_rate_bps);
        if (!add_into(totals.tax_cents, line_tax)) return amount_too_large();
        totals.line_tax_cents.push_back(line_tax);
    }

    auto net = checked_sub(subtotal, draft.discount_cents);
    if (!net) return std::unexpected(net.error());
    // The total gets its own limit check, since tax added to a net within bounds can still pass
    // the limit.
    auto total = within_amount_limit(checked_add(*net, totals.tax_cents));
    if (!total) return std::unexpected(total.error());
    totals.total_cents = *total;
    return totals;
}

// Validation runs first, so a refused draft stores nothing. The id returned is the repository's
// new invoice id.
Result<std::int64_t> create_draft_invoice(InvoiceRepository& invoices, ProductRepository& products,
                                          const NewInvoice& draft, std::int64_t tax_rate_bps) {
    auto totals = validate_draft(products, draft, tax_rate_bps);
    if (!totals) return std::unexpected(totals.error());
    return invoices.create_draft_invoice(draft, *totals);
}

// Status is checked before the draft is validated, so an invoice that can no longer be edited is
// refused without any product lookups.
Result<void> update_draft_invoice(InvoiceRepository& invoices, ProductRepository& products,
                                  std::int64_t invoice_id, const NewInvoice& draft, std::int64_t tax_rate_bps) {
    auto invoice = find_invoice(invoices, invoice_id);
    if (!invoice) return std::unexpected(invoice.error());
    if (auto editable = check_invoice_status(InvoiceAction::Edit, invoice->id, invoice->status,
                                             RefusalWording::Request);
        !editable) {
        return std::unexpected(editable.error());
    }
    auto totals = validate_draft(products, draft, tax_rate_bps);
    if (!totals) return std::unexpected(totals.error());
    return invoices.update_draft_invoice(invoice_id, draft, *totals);
}

// Only the status rule for deletion stands between the lookup and the repository delete.
Result<void> delete_draft_invoice(InvoiceRepository& invoices, std::int64_t invoice_id) {
    auto invoice = find_invoice(invoices, invoice_id);
    if (!invoice) return std::unexpected(invoice.error());
    if (auto deletable = check_invoice_status(InvoiceAction::Delete, invoice->id, invoice->status,
                                              RefusalWording::Request);
        !deletable) {
        return std::unexpected(deletable.error());
    }
    return invoices.delete_draft_invoice(invoice_id);
}

// Reads the stored items, prices and stock-checks the goods, and builds the posting. It then hands
// the invoice, items, entry, lines and stock moves to storage in one call.
Result<void> send_invoice(InvoiceRepository& invoices, ProductRepository& products, const SendInvoiceInput& input,
                          std::optional<std::int64_t> tax_payable_account_id) {
    auto invoice = find_invoice(invoices, input.invoice_id);
    if (!invoice) return std::unexpected(invoice.error());
    // A second send would post the entry, the stock and the balance twice.
    if (auto sendable =
            check_invoice_status(InvoiceAction::Send, invoice->id, invoice->status, RefusalWording::Request);
        !sendable) {
        return std::unexpected(sendable.error());
    }
    // The posting is built from the stored items, not from any request lines, so the entry matches
    // what the draft saved.
    auto items = invoices.list_invoice_items(invoice->id);
    if (!items) return std::unexpected(items.error());
    auto goods = price_goods(products, *items, true);
    if (!goods) return std::unexpected(goods.error());

    const PostingAccounts accounts{input.ar_account_id,   input.revenue_account_id,   input.discount_account_id,
                                   input.cogs_account_id, input.inventory_account_id, tax_payable_account_id};
    // The cost posted is the products' cost at the time of sending, as priced by price_goods.
    auto lines = invoice_lines(*invoice, accounts, goods->cost_cents, false);
    if (!lines) return std::unexpected(lines.error());

    const auto entry =
        invoice_entry(*invoice, input.entry_date, fmt::format("Invoice #{} sent", invoice->id), input.created_by);
    return invoices.send_invoice({*invoice, *items}, entry, *lines, goods->stock);
}

// Follows the same path as send, with two differences: it first refuses any invoice with a
// recorded settlement, and it posts the mirrored entry with no stock check.
Result<void> void_invoice(InvoiceRepository& invoices, ProductRepository& products, const VoidInvoiceInput& input,
                          std::optional<std::int64_t> tax_payable_account_id) {
    auto invoice = find_invoice(invoices, input.invoice_id);
    if (!invoice) return std::unexpected(invoice.error());
    if (auto voidable =
            check_invoice_status(InvoiceAction::Void, invoice->id, invoice->status, RefusalWording::Request);
        !voidable) {
        return std::unexpected(voidable.error());
    }
    auto settled = invoices.get_invoice_settlement(invoice->id);
    if (!settled) return std::unexpected(settled.error());
    // A payment or credit already against the invoice refuses the void, so its receivable is never
    // reversed in part.
    if (auto unsettled = check_nothing_settled(invoice->id, *settled, RefusalWording::Request); !unsettled) {
        return std::unexpected(unsettled.error());
    }
    auto items = invoices.list_invoice_items(invoice->id);
    if (!items) return std::unexpected(items.error());
    // No stock check: voiding puts the goods back rather than taking them out.
    auto goods = price_goods(products, *items, false);
    if (!goods) return std::unexpected(goods.error());

    const PostingAccounts accounts{input.ar_account_id,   input.revenue_account_id,   input.discount_account_id,
                                   input.cogs_account_id, input.inventory_account_id, tax_payable_account_id};
    auto lines = invoice_lines(*invoice, accounts, goods->cost_cents, true);
    if (!lines) return std::unexpected(lines.error());

    const auto entry =
        invoice_entry(*invoice, input.entry_date, fmt::format("Void invoice #{}", invoice->id), input.created_by);
    return invoices.void_invoice({*invoice, *items}, entry, *lines, goods->stock);
}

Result<std::int64_t> record_payment(InvoiceRepository& invoices, const RecordPaymentInput& input) {
    // Zero and negative amounts are refused before the invoice is read.
    if (input.amount_cents <= 0) return invalid_input("payment amount must be positive");

    auto found = invoices.get_invoice(input.invoice_id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return invalid_input(fmt::format("invoice {} not found", input.invoice_id));
    const Invoice& invoice = **found;
    // A draft owes nothing yet, a void invoice nothing any more, and a paid one is settled.
    if (auto payable = check_invoice_status(InvoiceAction::Pay, invoice.id, invoice.status, RefusalWording::Request);
        !payable) {
        return std::unexpected(payable.error());
    }
    // The receivable is held in the invoice's currency; cents of another would be taken at face value.
    if (input.currency != invoice.currency) return std::unexpected(CoreError::currency_mismatch());

    // The payment account is debited and the receivable credited by the same amount.
    const auto lines = two_lines(input.payment_account_id, input.ar_account_id, input.amount_cents);
    if (auto balanced = validate_journal_lines(lines); !balanced) return std::unexpected(balanced.error());

    JournalEntry entry;
    entry.entry_date = input.payment_date;
    entry.memo = fmt::format("Payment for invoice #{}", invoice.id);
    entry.currency = invoice.currency;
    entry.source_type = JournalSourceType::Payment;  // the id is the new payment's, set by storage
    entry.created_by = input.created_by;

    const NewPayment payment{input.invoice_id,  input.payment_date, input.amount_cents,
                             input.currency,    input.method,       input.reference_number};
    // The optional matched notification id goes to storage with the payment. The id returned is
    // the new payment's.
    return invoices.record_payment(payment, entry, lines, input.matched_notification_id);
}

// Credits part or all of chosen invoice lines. For each item it adds the gross price, its part of
// the line's discount share and stored tax, and its stored cost. The entry then mirrors a send for
// those parts, and the stock goes back to each line's fulfillment location.
Result<std::int64_t> record_credit_note(InvoiceRepository& invoices, const NewCreditNoteInput& input,
                                        std::optional<std::int64_t> tax_payable_account_id) {
    auto invoice = find_invoice(invoices, input.invoice_id);
    if (!invoice) return std::unexpected(invoice.error());
    if (auto creditable =
            check_invoice_status(InvoiceAction::Credit, invoice->id, invoice->status, RefusalWording::Request);
        !creditable) {
        return std::unexpected(creditable.error());
    }
    // Checked after the status rule, so a request against an invoice in the wrong status is
    // refused for its status first.
    if (input.items.empty()) return invalid_input("a credit note needs at least one item");
    auto items = invoices.list_invoice_items(invoice->id);
    if (!items) return std::unexpected(items.error());
    const auto& lines = *items;

    // The invoice's discount is spread again exactly as it was when the draft was priced.
    std::vector<std::int64_t> line_amounts;
    line_amounts.reserve(lines.size());
    std::int64_t subtotal = 0;
    for (const auto& line : lines) {
        // Recomputes the same products validate_draft summed, so allocate_largest_remainder gets
        // the same inputs and gives the same shares.
        auto amount = checked_mul(line.qty, line.unit_price_cents);
        if (!amount) return std::unexpected(amount.error());
        if (!add_into(subtotal, amount)) return amount_too_large();
        line_amounts.push_back(*amount);
    }
    const auto shares = allocate_largest_remainder(line_amounts, invoice->discount_cents);

    // Quantities credited by earlier items of this request count as already
    // credited, so two items naming one line are bounded together and their
    // discount and tax parts still add up to the line's whole share.
    std::map<std::size_t, std::int64_t> credited_now;
    // Running totals over every item of the request, each built with checked additions.
    std::int64_t gross = 0;
    std::int64_t discount = 0;
    std::int64_t tax = 0;
    std::int64_t cost = 0;
    std::vector<StockLine> stock;
    for (const auto& item : input.items) {
        // lines.size() marks "not found", since no index in range can equal it.
        std::size_t pos = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // An item is matched by stored item id, so an item from another invoice finds no line
            // here.
            if (lines[i].id == item.invoice_item_id) {
                pos = i;
                break;
            }
        }
        if (pos == lines.size()) {
            return invalid_input(fmt::format("invoice item {} does not belong to invoice {}", item.invoice_item_id,
                                             invoice->id));
        }
        const auto& line = lines[pos];
        // credited_now[pos] starts at zero the first time a line is named, so "already" is at
        // first just the stored credited quantity.
        auto already = checked_add(line.credited_qty, credited_now[pos]);
        if (!already) return std::unexpected(already.error());
        // check_creditable judges item.qty against the line's quantity and what is already
        // credited, including earlier items of this request.
        if (auto creditable =
                check_creditable(item.invoice_item_id, item.qty, line.qty, *already, RefusalWording::Request);
            !creditable) {
            return std::unexpected(creditable.error());
        }
        // The && chain stops at the first step that cannot be held. credited_now is raised only
        // after all four amounts fit. A line with no stored cost adds nothing to cost.
        const bool fits = add_into(gross, checked_mul(line.unit_price_cents, item.qty)) &&
                          add_into(discount, prorate_returned_part(shares[pos], line.qty, *already, item.qty)) &&
                          add_into(tax, prorate_returned_part(line.tax_cents, line.qty, *already, item.qty)) &&
                          add_into(cost, checked_mul(line.cost_cents.value_or(0), item.qty)) &&
                          add_into(credited_now[pos], item.qty);
        if (!fits) return amount_too_large();
        // Free-text lines credit money but move no stock.
        if (line.product_id) stock.push_back({*line.product_id, item.qty, line.fulfillment_location});
    }

    // For example, gross 2,000, discount 100 and tax 152 credit the receivable 2,052. Debits are
    // 2,000 + 152 and credits are 2,052 + 100, so both sides come to 2,152.
    auto net = checked_sub(gross, discount);
    if (!net) return std::unexpected(net.error());
    auto credited = checked_add(*net, tax);
    if (!credited) return std::unexpected(credited.error());

    std::vector<JournalLine> journal_lines;
    // Each side is the opposite of the matching line in a sent invoice's entry: receivable and
    // discount credited, revenue and tax debited.
    journal_lines.push_back(credit_line(input.ar_account_id, *credited));
    journal_lines.push_back(debit_line(input.revenue_account_id, gross));
    if (tax > 0) {
        if (!tax_payable_account_id) return require_tax_payable_account();
        journal_lines.push_back(debit_line(*tax_payable_account_id, tax));
    }
    if (discount > 0) journal_lines.push_back(credit_line(input.discount_account_id, discount));
    // Cost of goods is credited and inventory debited, taking the goods' cost back out of expense.
    if (cost > 0) {
        journal_lines.push_back(credit_line(input.cogs_account_id, cost));
        journal_lines.push_back(debit_line(input.inventory_account_id, cost));
    }
    if (auto balanced = validate_journal_lines(journal_lines); !balanced) {
        return std::unexpected(balanced.error());
    }

    const auto entry = invoice_entry(*invoice, input.entry_date,
                                     fmt::format("Credit note against invoice #{}", invoice->id), input.created_by);
    // Storage gets the request, the credited amount, and the invoice with its lines. It returns
    // the new credit note's id.
    return invoices.record_credit_note(input, *credited, {*invoice, lines}, entry, journal_lines, stock);
}

// Uses the clock's local date and passes it to the date overload below.
Result<std::vector<ArAgingRow>> get_ar_aging(InvoiceRepository& invoices, const Clock& clock) {
    // Due dates are the shopkeeper's days, so an invoice falls overdue at local midnight.
    return get_ar_aging(invoices, clock.today_local());
}

// The date string goes to the repository unchecked.
Result<std::vector<ArAgingRow>> get_ar_aging(InvoiceRepository& invoices, std::string_view as_of_date) {
    return invoices.get_ar_aging(as_of_date);
}

Result<Page<InvoiceSummary>> get_invoice_page(InvoiceRepository& invoices, const PageRequest& request) {
    // The page bounds are checked before the query is run.
    if (auto bounds = check_page_bounds(request); !bounds) return std::unexpected(bounds.error());
    return invoices.get_invoice_page(request);
}

Result<InvoiceDetail> get_invoice_detail(InvoiceRepository& invoices, std::int64_t invoice_id) {
    auto found = invoices.get_invoice_detail(invoice_id);
    if (!found) return std::unexpected(found.error());
    // A missing invoice is an invalid-input refusal here, unlike the empty optional the journal
    // detail read returns.
    if (!*found) return invalid_input(fmt::format("invoice {} not found", invoice_id));
    return std::move(**found);
}

Result<std::vector<SmsPaymentNotification>> get_invoice_payment_candidates(InvoiceRepository& invoices,
                                                                           std::int64_t invoice_id,
                                                                           std::int64_t balance_cents) {
    // A balance below zero or above max_amount_cents is refused as invalid input before the
    // repository is asked.
    if (auto bounded = as_invalid_input(range_refusal("balance_cents", balance_cents, 0, max_amount_cents, " cents"));
        !bounded) {
        return std::unexpected(bounded.error());
    }
    return invoices.get_invoice_payment_candidates(invoice_id, balance_cents);
}

}  // namespace shop::invoice_service
