// In-memory SalesRepository for service tests. It keeps stored sales as the
// detail the service reads back, so successive refunds see earlier ones, and
// records every write call with its arguments.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/repeated_checkout.hpp"
#include "repositories/sales_repository.hpp"

namespace shop::testing {

// Each write and each search appends its arguments before fail_with is checked, so a failed call
// is still recorded. Reads return copies of the stored SaleDetail.
class FakeSalesRepository : public SalesRepository {
public:
    struct SaleCall {
        NewSaleInput sale;
        std::vector<PricedSaleLine> lines;
        std::int64_t total_cents = 0;
        SaleTax tax;
        JournalEntry entry;
        std::vector<JournalLine> journal_lines;
    };
    struct RefundCall {
        NewRefundInput refund;
        JournalEntry entry;
        std::vector<JournalLine> journal_lines;
        std::vector<RefundedSaleLine> refunded;
    };
    struct SearchCall {
        std::optional<std::int64_t> total_cents;
        std::optional<std::string> start_date;
        std::optional<std::string> end_date;
    };

    // record_refund edits the stored detail in place, adding to refunded_qty and refunds. A later
    // get_sale_detail, or a second refund, therefore sees the earlier ones.
    std::map<std::int64_t, SaleDetail> sales;
    // This maps an idempotency key to the order stored under it. Only record_sale writes it, and
    // only after the sale has been stored.
    std::map<std::string, RecordedOrder> sale_keys;
    std::vector<SaleCall> sale_calls;
    std::vector<RefundCall> refund_calls;
    std::vector<SearchCall> search_calls;
    // This list is returned for every search, whatever the filters.
    std::vector<SaleSummary> search_result;
    std::optional<CoreError> fail_with;  // every call fails with this when set
    std::int64_t next_sale_id = 1;
    // Item ids come from one counter shared by all sales, so no two sale items anywhere have the
    // same id.
    std::int64_t next_sale_item_id = 1;
    std::int64_t next_refund_id = 1;

    Result<std::int64_t> record_sale(const NewSaleInput& sale, const std::vector<PricedSaleLine>& lines,
                                     std::int64_t total_cents, const SaleTax& tax, const JournalEntry& entry,
                                     const std::vector<JournalLine>& journal_lines) override {
        sale_calls.push_back({sale, lines, total_cents, tax, entry, journal_lines});
        if (fail_with) return std::unexpected(*fail_with);
        if (sale.idempotency_key) {
            // An error from answer_repeated_checkout is passed on. An engaged answer is returned
            // as the earlier sale's id and nothing new is stored. An empty answer lets the sale be
            // recorded as new.
            auto answered = answer_repeated_checkout(recorded_under(*sale.idempotency_key), sale);
            if (!answered) return std::unexpected(answered.error());
            if (*answered) return **answered;
        }
        // The database's own check on a sale line's quantity.
        for (const auto& line : lines) {
            if (line.qty < 1) return repository_error("CHECK constraint failed: qty > 0");
        }
        // Ids are taken only after the repeat and quantity checks, so a refused or repeated sale
        // leaves next_sale_id unchanged.
        SaleDetail detail;
        detail.id = next_sale_id++;
        // The sale date is taken from the journal entry's date, not from the sale input.
        detail.sale_date = entry.entry_date;
        detail.customer_id = sale.customer_id;
        detail.cashier_id = sale.cashier_id;
        detail.total_cents = total_cents;
        detail.currency = sale.currency;
        detail.payment_method = sale.payment_method;
        detail.reference_number = sale.reference_number;
        detail.discount_cents = sale.discount_cents;
        detail.tax_cents = tax.tax_cents;
        detail.tax_rate_bps = tax.tax_rate_bps;
        for (const auto& line : lines) {
            // Each line gets an empty name, a line total of unit price times quantity (500 × 2 =
            // 1000), a refunded_qty of 0 and the next shared item id.
            detail.items.push_back({line.product_id, "", line.qty, line.unit_price_cents,
                                    line.unit_price_cents * line.qty, line.cost_cents, 0, line.tax_cents,
                                    next_sale_item_id++});
        }
        sales[detail.id] = detail;
        if (sale.idempotency_key) {
            // Stored only when the sale carries a key; a keyless sale can never be answered as a
            // repeat.
            sale_keys[*sale.idempotency_key] = {.sale_id = detail.id,
                                                .customer_id = sale.customer_id,
                                                .items = sale.items,
                                                .payment_method = sale.payment_method,
                                                .reference_number = sale.reference_number,
                                                .discount_cents = sale.discount_cents};
        }
        return detail.id;
    }

    Result<std::optional<RecordedOrder>> find_sale_by_key(const std::string& idempotency_key) override {
        if (fail_with) return std::unexpected(*fail_with);
        return recorded_under(idempotency_key);
    }

    // This lookup does not check fail_with. record_sale calls it only after its own fail_with
    // check, and find_sale_by_key does the same.
    std::optional<RecordedOrder> recorded_under(const std::string& idempotency_key) const {
        auto found = sale_keys.find(idempotency_key);
        if (found == sale_keys.end()) return std::nullopt;
        return found->second;
    }

    Result<std::optional<SaleDetail>> get_sale_detail(std::int64_t sale_id) override {
        if (fail_with) return std::unexpected(*fail_with);
        auto it = sales.find(sale_id);
        if (it == sales.end()) return std::optional<SaleDetail>{};
        return std::optional<SaleDetail>{it->second};
    }

    Result<std::vector<SaleSummary>> search_sales(std::optional<std::int64_t> total_cents,
                                                  std::optional<std::string> start_date,
                                                  std::optional<std::string> end_date) override {
        search_calls.push_back({total_cents, start_date, end_date});
        if (fail_with) return std::unexpected(*fail_with);
        return search_result;
    }

    // The stored refund's amounts are derived from the journal lines, not from fields of the
    // refund input.
    Result<std::int64_t> record_refund(const NewRefundInput& refund, const JournalEntry& entry,
                                       const std::vector<JournalLine>& journal_lines,
                                       const std::vector<RefundedSaleLine>& refunded) override {
        refund_calls.push_back({refund, entry, journal_lines, refunded});
        if (fail_with) return std::unexpected(*fail_with);
        auto sale = sales.find(refund.sale_id);
        // A sale id with no stored detail gives a repository error. The refund is still logged,
        // but no refund id is used.
        if (sale == sales.end()) return repository_error("FOREIGN KEY constraint failed");

        Refund stored;
        stored.id = next_refund_id++;
        stored.refund_date = entry.entry_date;
        stored.reason = refund.reason;
        for (const auto& line : journal_lines) {
            // Gross is the sum of debits to the revenue account and total is the sum of credits to
            // the payment account. The discount adds credits to the discount account, but only
            // when that account id is at least 1.
            if (line.account_id == refund.revenue_account_id) stored.gross_cents += line.debit_cents;
            if (refund.discount_account_id >= 1 && line.account_id == refund.discount_account_id) {
                stored.discount_cents += line.credit_cents;
            }
            if (line.account_id == refund.payment_account_id) stored.total_cents += line.credit_cents;
        }
        // For example, gross 1000, discount 100 and total 990 give tax 990 − 1000 + 100 = 90.
        stored.tax_cents = stored.total_cents - stored.gross_cents + stored.discount_cents;
        for (const auto& line : refunded) {
            for (auto& item : sale->second.items) {
                // Every item of the sale whose id matches the refunded line has the quantity added
                // to its refunded_qty.
                if (item.id == line.sale_item_id) item.refunded_qty += line.qty;
            }
            stored.items.push_back({line.product_id, "", line.qty});
        }
        auto& refunds = sale->second.refunds;
        // The refunds list is created on the first refund, so a sale that has never been refunded
        // keeps an empty optional.
        if (!refunds) refunds.emplace();
        // New refunds are inserted at the front, so the newest refund is listed first.
        refunds->insert(refunds->begin(), stored);
        return stored.id;
    }
};

}  // namespace shop::testing
