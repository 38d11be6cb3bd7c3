// Sales and refunds stored in SQLite: each write is one transaction holding
// the document, its stock movements and its journal entry together.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "repositories/sales_repository.hpp"

namespace shop {

class SalesRepo final : public SalesRepository {
public:
    explicit SalesRepo(db::SharedConnection connection) : connection_(std::move(connection)) {}

    Result<std::int64_t> record_sale(const NewSaleInput& sale, const std::vector<PricedSaleLine>& lines,
                                     std::int64_t total_cents, const SaleTax& tax, const JournalEntry& entry,
                                     const std::vector<JournalLine>& journal_lines) override;
    Result<std::optional<RecordedOrder>> find_sale_by_key(const std::string& idempotency_key) override;
    Result<std::optional<SaleDetail>> get_sale_detail(std::int64_t sale_id) override;
    Result<std::vector<SaleSummary>> search_sales(std::optional<std::int64_t> total_cents,
                                                  std::optional<std::string> start_date,
                                                  std::optional<std::string> end_date) override;
    Result<std::int64_t> record_refund(const NewRefundInput& refund, const JournalEntry& entry,
                                       const std::vector<JournalLine>& journal_lines,
                                       const std::vector<RefundedSaleLine>& refunded) override;

    // A sale's refunds with their items, newest refund date first; empty for
    // a sale without refunds or an id that names no sale.
    Result<std::vector<Refund>> list_refunds(std::int64_t sale_id);

private:
    db::SharedConnection connection_;
};

}  // namespace shop
