/*
 * Creates products from the first sheet of a workbook, one row at a time. import_products_xlsx
 * first loads the shop's products into sets of lower-cased, trimmed SKU and name keys, then checks
 * that the first cell is "SKU" and hands each data row to import_row. import_row reads the name,
 * SKU, price, cost and taxable cells, skips duplicates of existing or earlier-created keys, reads
 * stock only when an account is given, and calls product_service::create_product. A row's problem
 * is recorded as that row's error and the next row is still tried.
 */
#include "spreadsheet/product_import.hpp"

#include <string>
#include <unordered_set>

#include "domain/text.hpp"
#include "json/reader.hpp"
#include "services/product_service.hpp"
#include "spreadsheet/import_sheet.hpp"

namespace shop::spreadsheet {
namespace {

// The export's columns: SKU, Name, Price, Cost, Currency, Store Qty,
// Warehouse Qty, Active (not read: every import is active), Taxable.
enum Column : std::uint32_t { sku = 1, name, price, cost, currency, store_qty, warehouse_qty, active, taxable };

// The first cell, trimmed, must equal the product export's first heading exactly.
constexpr HeaderCheck product_header{
    "SKU",
    "this doesn't look like a product file — expected the first column to be \"SKU\". Export products first to "
    "get the correct template."};

using Keys = std::unordered_set<std::string>;

// The existing sets are filled once from the shop. The new sets grow only after a successful
// create, so a row that failed or was skipped blocks no later row with the same SKU or name.
struct ProductKeys {
    Keys existing_skus, existing_names, new_skus, new_names;
};

// A quantity column: unreadable text is no stock, a number no quantity can
// be is the row's error.
std::expected<std::int64_t, std::string> stock_cell(std::string_view field, std::string_view text) {
    const CellNumber quantity = quantity_of_cell(text);
    // A blank or non-numeric quantity is read as no stock.
    if (quantity.reading == NumberReading::Unreadable) return 0;
    if (quantity.reading == NumberReading::Unrepresentable) return std::unexpected("invalid " + std::string(field));
    if (auto refusal = json::check_rule(json::quantity_ceiling, field, quantity.value)) {
        return std::unexpected(std::move(*refusal));
    }
    return quantity.value;
}

void import_row(ProductRepository& products, const SheetRow& row, ProductKeys& keys, std::int64_t created_by,
                std::optional<std::int64_t> inventory_account_id, std::optional<std::int64_t> offset_account_id,
                ImportResult& result) {
    // Records the row's number, with the header as row 1, so the first data row (index 1) reports
    // 2; every `return fail(...)` ends the row.
    auto fail = [&](std::string reason) { result.errors.push_back({row.number(), std::move(reason)}); };

    // Checked before the length check, so a blank name gets its own message.
    if (is_blank_after_trim(row.text(name))) return fail("missing name");
    auto product_name = short_text_cell("name", row.text(name));
    if (!product_name) return fail(std::move(product_name.error()));
    auto product_sku = short_text_cell("sku", row.text(sku));
    if (!product_sku) return fail(std::move(product_sku.error()));

    // Both sides are lower case of trimmed text, so " Widget" in the file matches "widget" in the
    // shop.
    const std::string sku_key = key_of(*product_sku);
    const std::string name_key = key_of(*product_name);
    // An empty SKU never counts as a duplicate, so any number of rows without a SKU can be
    // imported; the name is always checked.
    if ((!product_sku->empty() && (keys.existing_skus.contains(sku_key) || keys.new_skus.contains(sku_key))) ||
        keys.existing_names.contains(name_key) || keys.new_names.contains(name_key)) {
        result.skipped_duplicates.push_back({row.number(), *product_name});
        return;
    }

    const CellNumber price_cents = cents_of_cell(row.text(price));
    // A price must be a number, while a blank cost below is read as 0, since an unreadable
    // CellNumber carries value 0.
    if (price_cents.reading != NumberReading::Value) return fail("invalid price");
    if (auto refusal = json::check_rule(json::amount_ceiling, "price", price_cents.value)) return fail(*refusal);

    const CellNumber cost_cents = cents_of_cell(row.text(cost));
    if (cost_cents.reading == NumberReading::Unrepresentable) return fail("invalid cost");
    if (auto refusal = json::check_rule(json::amount_ceiling, "cost", cost_cents.value)) return fail(*refusal);

    const YesNo is_taxable = parse_yes_no_cell(row.text(taxable));
    // A blank Taxable cell counts as yes.
    if (is_taxable == YesNo::Invalid) return fail("invalid Taxable value — use Yes or No");

    Product product;
    product.sku = product_sku->empty() ? std::nullopt : std::optional<std::string>(*product_sku);
    product.name = *product_name;
    product.price_cents = price_cents.value;
    product.cost_cents = cost_cents.value;
    product.currency = currency_of_cell(row.text(currency));
    // The Active column is not read.
    product.is_active = true;
    product.is_taxable = is_taxable == YesNo::Yes;
    // Either account asks for the starting stock: with the other missing the
    // service refuses the row rather than the stock being dropped unseen.
    if (inventory_account_id || offset_account_id) {
        // Fractions are rounded, so "2.5" becomes 3.
        auto store = stock_cell("store quantity", row.text(store_qty));
        if (!store) return fail(std::move(store.error()));
        auto warehouse = stock_cell("warehouse quantity", row.text(warehouse_qty));
        if (!warehouse) return fail(std::move(warehouse.error()));
        product.stock_qty = *store;
        product.warehouse_qty = *warehouse;
    }

    auto created =
        product_service::create_product(products, product, inventory_account_id, offset_account_id, created_by);
    // Nothing is added to the new keys, so a later row with the same name is still tried.
    if (!created) return fail(created.error().display());
    if (!product_sku->empty()) keys.new_skus.insert(sku_key);
    keys.new_names.insert(name_key);
    ++result.imported_count;
}

}  // namespace

Result<ImportResult> import_products_xlsx(ProductRepository& products, std::string_view bytes,
                                          std::int64_t created_by, std::optional<std::int64_t> inventory_account_id,
                                          std::optional<std::int64_t> offset_account_id) {
    // The shop's products are loaded before the file is parsed, so a repository failure ends the
    // import before any row is created.
    auto existing = products.list_products();
    if (!existing) return std::unexpected(std::move(existing.error()));
    ProductKeys keys;
    for (const Product& product : *existing) {
        if (product.sku) keys.existing_skus.insert(key_of(trimmed_view(*product.sku)));
        keys.existing_names.insert(key_of(trimmed_view(product.name)));
    }

    auto range = read_import_sheet(bytes, product_header);
    if (!range) return std::unexpected(std::move(range.error()));
    ImportResult result;
    // Index 0 is the header row; read_import_sheet has already refused an empty sheet, so there is
    // at least one row.
    for (std::uint32_t index = 1; index < range->row_count(); ++index) {
        import_row(products, SheetRow(*range, index), keys, created_by, inventory_account_id, offset_account_id,
                   result);
    }
    return result;
}

Result<ImportResult> import_products_xlsx_from_path(ProductRepository& products, const std::filesystem::path& path,
                                                    std::int64_t created_by,
                                                    std::optional<std::int64_t> inventory_account_id,
                                                    std::optional<std::int64_t> offset_account_id) {
    auto bytes = read_workbook_file(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return import_products_xlsx(products, *bytes, created_by, inventory_account_id, offset_account_id);
}

}  // namespace shop::spreadsheet
