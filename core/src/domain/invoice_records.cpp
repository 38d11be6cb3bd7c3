/*
 * Copies each requested invoice line into a draft line in request order, leaving the id and unit
 * cost empty and the credited quantity and tax at zero.
 */
#include "domain/invoice_records.hpp"

namespace shop {

std::vector<InvoiceLine> invoice_lines_from_inputs(const std::vector<InvoiceLineItemInput>& inputs) {
    std::vector<InvoiceLine> lines;
    lines.reserve(inputs.size());
    for (const auto& in : inputs) {
        lines.push_back({std::nullopt, in.description, in.qty, in.unit_price_cents, in.product_id, in.product_name,
                         in.fulfillment_location, std::nullopt, 0, 0});
    }
    return lines;
}

}  // namespace shop
