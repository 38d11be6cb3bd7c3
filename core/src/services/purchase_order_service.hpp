// The rules of buying from suppliers: editing draft purchase orders, receiving
// one into stock and the ledger, and returning goods against a received order
// without ever sending back more than came in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/error.hpp"
#include "domain/purchase_order_records.hpp"
#include "repositories/purchase_order_repository.hpp"

namespace shop::purchase_order_service {

Result<std::int64_t> create_draft_purchase_order(PurchaseOrderRepository& orders, const NewPurchaseOrderInput& input);

Result<void> update_draft_purchase_order(PurchaseOrderRepository& orders, std::int64_t po_id,
                                         const NewPurchaseOrderInput& input);

Result<void> delete_draft_purchase_order(PurchaseOrderRepository& orders, std::int64_t po_id);

Result<void> receive_purchase_order(PurchaseOrderRepository& orders, std::int64_t po_id,
                                    const std::string& entry_date, std::int64_t ap_account_id,
                                    std::int64_t inventory_account_id, std::int64_t created_by,
                                    const std::vector<ReceiveLineLocationInput>& item_locations);

Result<std::optional<PurchaseOrderDetail>> get_purchase_order_details(PurchaseOrderRepository& orders,
                                                                      std::int64_t po_id);

Result<std::int64_t> record_purchase_order_return(PurchaseOrderRepository& orders,
                                                  const NewPurchaseOrderReturnInput& input);

}  // namespace shop::purchase_order_service
