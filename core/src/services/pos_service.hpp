// The rules of the point of sale: pricing and posting a sale, and refunding
// part or all of an earlier one so that refunds never return more money,
// discount, tax or goods than the sale took.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/error.hpp"
#include "domain/sale_records.hpp"
#include "repositories/product_repository.hpp"
#include "repositories/sales_repository.hpp"

namespace shop::pos_service {

// tax_rate_bps and the Tax Payable account come from the settings.
Result<std::int64_t> record_sale(ProductRepository& products, SalesRepository& sales, const NewSaleInput& input,
                                 std::int64_t tax_rate_bps, std::optional<std::int64_t> tax_payable_account_id);

Result<std::int64_t> record_refund(SalesRepository& sales, const NewRefundInput& input,
                                   std::optional<std::int64_t> tax_payable_account_id);

Result<std::vector<SaleSummary>> search_sales(SalesRepository& sales, std::optional<std::int64_t> total_cents,
                                              std::optional<std::string> start_date,
                                              std::optional<std::string> end_date);

Result<std::optional<SaleDetail>> get_sale_detail(SalesRepository& sales, std::int64_t sale_id);

}  // namespace shop::pos_service
