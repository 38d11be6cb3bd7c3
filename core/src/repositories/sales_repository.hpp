// Storage of sales and refunds, as the services see it. Implemented over SQLite by sales_repo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/error.hpp"
#include "domain/journal.hpp"
#include "domain/sale_records.hpp"

namespace shop {

class SalesRepository {
public:
    virtual ~SalesRepository() = default;

    // One transaction. `lines` has one entry per item of `sale.items`, in the
    // same order, and is what gets stored: each line with its location and the
    // price, cost and tax it was priced with. Before writing, stock is checked
    // again with the quantities summed per product and location, refusing
    // "insufficient {} for product {}: have {}, need {}" (stock_qty or
    // warehouse_qty, the product id, on hand, the summed quantity). Stamps the
    // entry with ("sale", the new id). Returns the new sale's id. A sale
    // already stored under `sale.idempotency_key`, found inside the same
    // transaction, answers the same order with its id and refuses a changed
    // one (`answer_repeated_checkout`); either way nothing is written.
    virtual Result<std::int64_t> record_sale(const NewSaleInput& sale, const std::vector<PricedSaleLine>& lines,
                                             std::int64_t total_cents, const SaleTax& tax,
                                             const JournalEntry& entry,
                                             const std::vector<JournalLine>& journal_lines) = 0;

    // The sale recorded under the register's key with the order it was
    // recorded for, or none.
    virtual Result<std::optional<RecordedOrder>> find_sale_by_key(const std::string& idempotency_key) = 0;

    // None when no sale has the id.
    virtual Result<std::optional<SaleDetail>> get_sale_detail(std::int64_t sale_id) = 0;

    // The 50 newest by creation time; each filter applies only when given.
    virtual Result<std::vector<SaleSummary>> search_sales(std::optional<std::int64_t> total_cents,
                                                          std::optional<std::string> start_date,
                                                          std::optional<std::string> end_date) = 0;

    // One transaction. `refunded` names each sale line once. Before writing,
    // each line's qty − refunded_qty is read again and a shortfall refused with
    // "cannot refund {} of product {} — only {} remain refundable"; then the
    // named lines alone have their refunded_qty raised, the quantities go back
    // to store stock, and the entry is stamped with ("refund", the new id).
    // The refund's amounts are read off the journal lines by account.
    // Returns the new refund's id.
    virtual Result<std::int64_t> record_refund(const NewRefundInput& refund, const JournalEntry& entry,
                                               const std::vector<JournalLine>& journal_lines,
                                               const std::vector<RefundedSaleLine>& refunded) = 0;
};

}  // namespace shop
