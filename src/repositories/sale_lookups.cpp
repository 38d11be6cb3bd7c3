// The sale header lookup.
#include "repositories/sale_lookups.hpp"

#include <string>
#include <utility>

#include "db/stored_text.hpp"
#include "repositories/statement_helpers.hpp"

namespace shop::repositories {

Result<std::optional<SaleDetail>> query_sale_header(db::Connection& connection, std::int64_t sale_id) {
    // Currency and payment method are held as stored text while the row is read, and they are
    // parsed only after the lookup has succeeded.
    struct StoredSale {
        SaleDetail sale;
        std::string currency;
        std::string payment_method;
    };
    // A missing sale becomes an empty optional and is not an error. The columns are taken in the
    // script's select order, and the id is copied from the argument rather than read from the row.
    auto found = none_when_missing(
        lookup_script(connection, "sale_lookups_header", {sale_id}, [sale_id](const db::Row& row) {
            Columns columns(row);
            StoredSale stored;
            stored.sale.id = sale_id;
            stored.sale.sale_date = columns.next<std::string>();
            stored.sale.customer_id = columns.next<std::optional<std::int64_t>>();
            stored.sale.cashier_id = columns.next<std::int64_t>();
            stored.sale.total_cents = columns.next<std::int64_t>();
            stored.currency = columns.next<std::string>();
            stored.payment_method = columns.next<std::string>();
            stored.sale.reference_number = columns.next<std::optional<std::string>>();
            stored.sale.discount_cents = columns.next<std::int64_t>();
            stored.sale.tax_cents = columns.next<std::int64_t>();
            stored.sale.tax_rate_bps = columns.next<std::int64_t>();
            return columns.finish(std::move(stored));
        }));
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    auto& stored = **found;
    // A stored currency or payment-method text that does not parse is returned as an error. It is
    // never replaced with a default.
    auto currency = db::parse_currency(stored.currency);
    if (!currency) return std::unexpected(currency.error());
    auto method = db::parse_payment_method(stored.payment_method);
    if (!method) return std::unexpected(method.error());
    stored.sale.currency = *currency;
    stored.sale.payment_method = *method;
    return std::move(stored.sale);
}

}  // namespace shop::repositories
