// Sales and refunds at the register. Every check runs before the one writing
// repository call, so a refused sale or refund stores nothing.
#include "services/pos_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "domain/allocation.hpp"
#include "domain/input_limits.hpp"
#include "domain/journal.hpp"
#include "domain/money.hpp"
#include "domain/open_quantity_rules.hpp"
#include "domain/repeated_checkout.hpp"
#include "domain/stock_rules.hpp"

namespace shop::pos_service {

// Prices each item from the stored product rather than from the request, checks stock, spreads the
// discount and computes tax line by line, and builds a balanced journal, all before the single
// write at the end. The value returned is whatever sales.record_sale returns, or the recorded
// answer for a repeated checkout.
Result<std::int64_t> record_sale(ProductRepository& products, SalesRepository& sales, const NewSaleInput& input,
                                 std::int64_t tax_rate_bps, std::optional<std::int64_t> tax_payable_account_id) {
    if (input.items.empty()) return invalid_input("a sale must have at least one item");
    // Together with the subtotal check further down, this keeps the discount between 0 and the
    // subtotal, so the net amount of a sale is never negative.
    if (input.discount_cents < 0) return invalid_input("discount cannot be negative");
    // A checkout sent again after its answer was lost: the sale it recorded
    // stands, and its stock is gone, so it is not priced or checked again.
    if (input.idempotency_key) {
        // A repository failure is passed on as it stands and is not treated as "no earlier sale".
        auto recorded = sales.find_sale_by_key(*input.idempotency_key);
        if (!recorded) return std::unexpected(recorded.error());
        auto answered = answer_repeated_checkout(*recorded, input);
        if (!answered) return std::unexpected(answered.error());
        // An answer that holds a value ends the call with the earlier result. An empty answer
        // means nothing was recorded under this key, and the sale is priced as new.
        if (*answered) return **answered;
    }

    // priced, line_amounts and taxable are parallel: position i in each refers to input item i,
    // and the tax loop relies on that.
    std::vector<PricedSaleLine> priced;
    std::vector<std::int64_t> line_amounts;
    std::vector<bool> taxable;
    priced.reserve(input.items.size());
    line_amounts.reserve(input.items.size());
    // Each item goes through needed before its stock check. check_stock compares what needed.add
    // returns, not the item's own qty, with the stock at that location.
    StockNeeds needed;
    std::int64_t subtotal = 0;
    std::int64_t cost_total = 0;

    for (const auto& item : input.items) {
        auto found = products.get_product(item.product_id);
        if (!found) return std::unexpected(found.error());
        // An empty result means the product does not exist and is refused as bad input, while a
        // repository error is passed on unchanged.
        if (!*found) return invalid_input(fmt::format("product {} not found", item.product_id));
        const Product& product = **found;

        auto need = needed.add({item.product_id, item.qty, item.fulfillment_location});
        if (!need) return std::unexpected(need.error());
        if (auto covered = check_stock(*need, stock_on_hand(product, item.fulfillment_location),
                                       StockWording::Request, product.name);
            !covered) {
            return std::unexpected(covered.error());
        }

        // The line amount must survive the multiplication and stay within the amount limit. A
        // failure refuses the whole sale.
        auto amount = within_amount_limit(checked_mul(item.qty, product.price_cents));
        if (!amount) return std::unexpected(amount.error());
        // A false from add_into refuses the sale as too large, so neither running sum is ever used
        // after it fails.
        if (!add_into(subtotal, amount) || !add_into(cost_total, checked_mul(item.qty, product.cost_cents))) {
            return invalid_input("amount is too large");
        }
        line_amounts.push_back(*amount);
        taxable.push_back(product.is_taxable);
        // The tax is left at 0 here and filled in once the discount shares are known.
        priced.push_back({item.product_id, item.qty, item.fulfillment_location, product.price_cents,
                          product.cost_cents, 0});
    }

    // For example, a subtotal of 1000 with a discount of 1200 is refused. A discount equal to the
    // subtotal is allowed.
    if (subtotal < input.discount_cents) return invalid_input("discount cannot exceed the sale subtotal");

    // shares[i] is line i's part of the discount, and the parts add up to the whole discount. For
    // lines of 300 and 700 with a discount of 100, the shares are 30 and 70.
    const auto shares = allocate_largest_remainder(line_amounts, input.discount_cents);
    SaleTax tax{{}, tax_rate_bps, 0};
    tax.line_tax_cents.reserve(priced.size());
    for (std::size_t i = 0; i < priced.size(); ++i) {
        // Tax is computed and stored per line, so a later refund can prorate each sold line's own
        // tax. The sale's tax is the sum of the line taxes.
        const std::int64_t line_tax = tax_for_line(line_amounts[i], shares[i], taxable[i], tax_rate_bps);
        if (!add_into(tax.tax_cents, line_tax)) return invalid_input("amount is too large");
        priced[i].tax_cents = line_tax;
        tax.line_tax_cents.push_back(line_tax);
    }
    // The account is needed only when some tax actually arises. A nonzero rate on a sale of only
    // non-taxable products passes without one.
    if (tax.tax_cents > 0 && !tax_payable_account_id) {
        return invalid_input("tax is switched on but no Tax Payable account is set in Settings");
    }

    // total = subtotal − discount + tax. For example, 1000 − 100 + 90 = 990 is what the payment
    // account is debited.
    auto net = checked_sub(subtotal, input.discount_cents);
    if (!net) return std::unexpected(net.error());
    auto total = checked_add(*net, tax.tax_cents);
    if (!total) return std::unexpected(total.error());

    std::vector<JournalLine> lines;
    // Debits are payment plus discount (990 + 100) and credits are revenue plus tax (1000 + 90),
    // so the entry balances. The discount and tax lines are added only when nonzero.
    lines.push_back(debit_line(input.payment_account_id, *total));
    lines.push_back(credit_line(input.revenue_account_id, subtotal));
    if (input.discount_cents != 0) lines.push_back(debit_line(input.discount_account_id, input.discount_cents));
    if (tax.tax_cents > 0) lines.push_back(credit_line(*tax_payable_account_id, tax.tax_cents));
    // Kept at zero cost too, so every sale entry has the same shape.
    lines.push_back(debit_line(input.cogs_account_id, cost_total));
    lines.push_back(credit_line(input.inventory_account_id, cost_total));
    // An unbalanced entry is refused here, before anything is written.
    if (auto balanced = validate_journal_lines(lines); !balanced) return std::unexpected(balanced.error());

    JournalEntry entry;
    entry.entry_date = input.entry_date;
    entry.memo = "POS sale";
    entry.currency = input.currency;
    entry.created_by = input.cashier_id;

    // The priced lines carry their stored price, cost and tax, so the sale is stored as it was
    // priced.
    return sales.record_sale(input, priced, *total, tax, entry, lines);
}

// Recomputes the sale's discount shares from the stored lines, takes the requested quantities from
// the matching sale lines, prorates discount and tax for what is taken, and posts a journal that
// mirrors the sale's, with one write at the end.
Result<std::int64_t> record_refund(SalesRepository& sales, const NewRefundInput& input,
                                   std::optional<std::int64_t> tax_payable_account_id) {
    if (input.items.empty()) return invalid_input("a refund must have at least one line");

    auto found = sales.get_sale_detail(input.sale_id);
    if (!found) return std::unexpected(found.error());
    // The refund's currency and prices all come from this stored sale, not from the request.
    if (!*found) return invalid_input(fmt::format("no sale with id {}", input.sale_id));
    const SaleDetail& sale = **found;
    const auto& items = sale.items;

    // The sale's discount is spread again exactly as it was when the sale was priced.
    std::vector<std::int64_t> gross_amounts;
    std::vector<std::int64_t> open_qty;  // still refundable per sale line
    gross_amounts.reserve(items.size());
    open_qty.reserve(items.size());
    for (const auto& item : items) {
        // Unit price times quantity gives each stored line's amount as it stood when the sale was
        // priced.
        auto gross = checked_mul(item.unit_price_cents, item.qty);
        if (!gross) return std::unexpected(gross.error());
        auto open = checked_sub(item.qty, item.refunded_qty);
        if (!open) return std::unexpected(open.error());
        gross_amounts.push_back(*gross);
        // A line's open quantity is never taken below 0.
        open_qty.push_back(std::max<std::int64_t>(*open, 0));
    }
    // With the same amounts and the stored discount, the shares match those computed at sale time.
    const auto shares = allocate_largest_remainder(gross_amounts, sale.discount_cents);

    // A product's quantity is taken from the sale's lines of that product in
    // line order, each up to what it still has open, so that no stored line is
    // ever refunded beyond what it sold, whatever the request repeats.
    std::vector<std::int64_t> taken(items.size(), 0);
    std::vector<std::size_t> touched;  // sale line positions, in the order first taken from
    for (const auto& line : input.items) {
        std::vector<std::size_t> matching;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The sale lines of this product, in sale-line order.
            if (items[i].product_id == line.product_id) matching.push_back(i);
        }
        if (matching.empty()) return invalid_input(fmt::format("product {} was not on this sale", line.product_id));
        // Each line's open quantity is at least what was taken from it, so
        // once the sum of open quantities fits, so does the rest.
        std::int64_t remaining = 0;
        for (auto i : matching) {
            if (!add_into(remaining, open_qty[i])) return invalid_input("amount is too large");
        }
        // Subtracts what earlier request lines already took. For example, with open quantities of
        // 2 and 3 and request lines of 4 and then 2, the second line finds 5 − 4 = 1 remaining and
        // is refused.
        for (auto i : matching) remaining -= taken[i];
        if (auto refundable = check_refundable(line.product_id, line.qty, remaining); !refundable) {
            return std::unexpected(refundable.error());
        }
        std::int64_t left = line.qty;
        for (auto i : matching) {
            // Takes up to what this line still has open after earlier takes, and skips lines
            // already used up.
            const std::int64_t take = std::min(left, open_qty[i] - taken[i]);
            if (take <= 0) continue;
            // Each sale line is recorded once, at its first take, so the totals below count it
            // once.
            if (taken[i] == 0) touched.push_back(i);
            taken[i] += take;
            left -= take;
            if (left == 0) break;
        }
    }

    std::int64_t gross = 0;
    std::int64_t discount = 0;
    std::int64_t tax = 0;
    std::int64_t cost = 0;
    std::vector<RefundedSaleLine> refunded;
    refunded.reserve(touched.size());
    // Sums gross, cost and the prorated discount and tax over each touched line, using that line's
    // stored price, cost, share and tax.
    for (auto i : touched) {
        const auto& item = items[i];
        const bool fits = add_into(gross, checked_mul(item.unit_price_cents, taken[i])) &&
                          add_into(cost, checked_mul(item.cost_cents, taken[i])) &&
                          add_into(discount,
                                   prorate_returned_part(shares[i], item.qty, item.refunded_qty, taken[i])) &&
                          add_into(tax, prorate_returned_part(item.tax_cents, item.qty, item.refunded_qty, taken[i]));
        if (!fits) return invalid_input("amount is too large");
        refunded.push_back({item.id, item.product_id, taken[i]});
    }

    // The check is on the tax being returned, so a refund that returns no tax needs no account.
    if (tax > 0 && !tax_payable_account_id) {
        return invalid_input("this sale included tax but no Tax Payable account is set in Settings");
    }

    // paid_back = gross − discount + tax. For example, 1000 − 100 + 90 = 990 is credited back to
    // the payment account.
    auto net = checked_sub(gross, discount);
    if (!net) return std::unexpected(net.error());
    auto paid_back = checked_add(*net, tax);
    if (!paid_back) return std::unexpected(paid_back.error());

    std::vector<JournalLine> lines;
    // The sale's journal with each side reversed, so the entry balances in the same way.
    lines.push_back(credit_line(input.payment_account_id, *paid_back));
    lines.push_back(debit_line(input.revenue_account_id, gross));
    if (discount > 0) lines.push_back(credit_line(input.discount_account_id, discount));
    if (tax > 0) lines.push_back(debit_line(*tax_payable_account_id, tax));
    lines.push_back(credit_line(input.cogs_account_id, cost));
    lines.push_back(debit_line(input.inventory_account_id, cost));
    if (auto balanced = validate_journal_lines(lines); !balanced) return std::unexpected(balanced.error());

    JournalEntry entry;
    entry.entry_date = input.entry_date;
    entry.memo = fmt::format("Refund for sale #{}", input.sale_id);
    // The currency is taken from the sale, unlike the sale itself, which uses the currency in its
    // input.
    entry.currency = sale.currency;
    entry.created_by = input.created_by;

    // refunded lists each touched sale line with the quantity taken from it.
    return sales.record_refund(input, entry, lines, refunded);
}

Result<std::vector<SaleSummary>> search_sales(SalesRepository& sales, std::optional<std::int64_t> total_cents,
                                              std::optional<std::string> start_date,
                                              std::optional<std::string> end_date) {
    // The search's own arguments arrive without a record, so their bounds are checked here.
    std::optional<std::string> refusal;
    // The checks stop at the first refusal. A total must lie between 0 and max_amount_cents.
    if (total_cents) refusal = range_refusal("total_cents", *total_cents, 0, max_amount_cents, " cents");
    if (!refusal && start_date) refusal = date_or_timestamp_refusal("start_date", *start_date);
    if (!refusal && end_date) refusal = date_or_timestamp_refusal("end_date", *end_date);
    // No refusal passes through. A refusal becomes an invalid-input error, and the repository is
    // not queried.
    if (auto bounded = as_invalid_input(std::move(refusal)); !bounded) return std::unexpected(bounded.error());
    return sales.search_sales(total_cents, std::move(start_date), std::move(end_date));
}

// A pass-through, with an empty result when no sale has this id.
Result<std::optional<SaleDetail>> get_sale_detail(SalesRepository& sales, std::int64_t sale_id) {
    return sales.get_sale_detail(sale_id);
}

}  // namespace shop::pos_service
