// Purchase orders and supplier returns stored in SQLite: drafts, the receipt
// that brings goods in and posts the payable, and the returns against it, each
// write one transaction that first re-reads the order it depends on.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "repositories/purchase_order_repository.hpp"

namespace shop {

class PurchaseOrderRepo final : public PurchaseOrderRepository {
public:
    explicit PurchaseOrderRepo(db::SharedConnection connection) : connection_(std::move(connection)) {}

    Result<std::int64_t> create_draft_purchase_order(const NewPurchaseOrderInput& input,
                                                     std::int64_t total_cents) override;
    Result<void> update_draft_purchase_order(std::int64_t po_id, const NewPurchaseOrderInput& input,
                                             std::int64_t total_cents) override;
    Result<void> delete_draft_purchase_order(std::int64_t po_id) override;
    Result<std::vector<PurchaseOrder>> list_purchase_orders() override;
    Result<std::optional<PurchaseOrder>> get_purchase_order(std::int64_t po_id) override;
    Result<void> receive_purchase_order(const PurchaseOrder& priced, const JournalEntry& entry,
                                        const std::vector<JournalLine>& lines,
                                        const std::vector<ReceiveLineLocationInput>& item_locations) override;
    Result<std::optional<PurchaseOrderDetail>> get_purchase_order_details(std::int64_t po_id) override;
    Result<std::int64_t> record_purchase_order_return(const NewPurchaseOrderReturnInput& input,
                                                      const JournalEntry& entry, const std::vector<JournalLine>& lines,
                                                      const std::vector<StockLine>& stock_lines) override;

private:
    db::SharedConnection connection_;
};

}  // namespace shop
