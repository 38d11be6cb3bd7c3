// The product, customer and supplier workbooks read back with openpyxl: each
// list beside the sheet it must give, cell by cell; a failed list or a
// refused cell ends the export, and the path form then touches nothing.
#include "spreadsheet/list_export.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_customer_repository.hpp"
#include "fakes/fake_product_repository.hpp"
#include "fakes/fake_supplier_repository.hpp"
#include "spreadsheet/export_test_support.hpp"

namespace shop::spreadsheet {
namespace {

using testing::no_cell;
using testing::read_back;
using testing::read_back_file;
using testing::Row;

// Exports the product, customer and supplier lists from fake repositories and reads each workbook
// back to compare it row by row with the expected sheet. The fixture seeds three products whose
// names, amounts and flags cover several cases at once, and each test fills or fails the fakes it
// needs. bytes_of throws on a failed export, so the test stops with the error's text. The failure
// tests check both forms: the byte form returns the error, and the path form leaves an existing
// file, or a missing folder, as it was.
std::string bytes_of(const Result<std::string>& workbook) {
    if (!workbook) throw std::runtime_error(workbook.error().display());
    return *workbook;
}

// Each test gets its own fakes and temporary folder. The constructor fills the product fake
// directly instead of going through an import.
class ListExportTest : public ::testing::Test {
protected:
    ListExportTest() {
        // In the repository's order, by name in byte order: capitals first.
        add({std::nullopt, std::nullopt, "Zebra", 1, 0, Currency::USD, -3, 10, true, true});
        // A negative cost, zero stock and both flags off show that the export writes these values
        // as given.
        add({std::nullopt, "SKU-1", "apple", 100, -250, Currency::USD, 0, 0, false, false});
        // Priced in shillings, written unconverted under "Price (USD)".
        add({std::nullopt, "SOS-9", "chai", 250000, 180000, Currency::SOS, 12, -1, true, false});
    }

    // Takes the next id from the fake's counter and stores the product under it, so no test picks
    // ids by hand.
    void add(Product product) {
        const std::int64_t id = products_.next_id++;
        product.id = id;
        products_.rows[id] = std::move(product);
    }

    shop::testing::FakeProductRepository products_;
    shop::testing::FakeCustomerRepository customers_;
    shop::testing::FakeSupplierRepository suppliers_;
    db::testing::TempFolder folder_;
};

TEST_F(ListExportTest, ProductsSheet) {
    const auto view = read_back(bytes_of(export_products_xlsx(products_)));
    EXPECT_EQ(view.sheets, std::vector<std::string>{"Sheet1"});
    // Amounts are cents shown with two decimals: 1 becomes 0.01, -250 becomes -2.50, and 250000
    // becomes 2500.00. A missing SKU leaves no cell at all, not empty text.
    const std::vector<Row> expected{
        {"SKU", "Name", "Price (USD)", "Cost (USD)", "Currency", "Store Qty", "Warehouse Qty", "Active", "Taxable"},
        {no_cell, "Zebra", "0.01", "0.00", "USD", "-3", "10", "Yes", "Yes"},
        {"SKU-1", "apple", "1.00", "-2.50", "USD", "0", "0", "No", "No"},
        {"SOS-9", "chai", "2500.00", "1800.00", "SOS", "12", "-1", "Yes", "No"},
    };
    EXPECT_EQ(view.rows, expected);
}

TEST_F(ListExportTest, CustomersAndSuppliersSheets) {
    customers_.rows[1] = {1, "Amina", "0612345678", 123456, Currency::USD, "Hodan", "0698765432"};
    customers_.rows[2] = {2, "Bashir", "0611111111", -5, Currency::SOS, std::nullopt, std::nullopt};
    suppliers_.rows[1] = {1, "Dahab Traders", "0622222222", 0, Currency::USD};
    suppliers_.rows[2] = {2, "Kaah Wholesale", std::nullopt, -250, Currency::SOS};

    // Bashir's absent guarantor fields write no trailing cells, so his read-back row is shorter
    // than the header.
    const std::vector<Row> customer_sheet{
        {"Name", "Phone", "Balance Owed (USD)", "Currency", "Guarantor Name", "Guarantor Phone"},
        {"Amina", "0612345678", "1234.56", "USD", "Hodan", "0698765432"},
        {"Bashir", "0611111111", "-0.05", "SOS"},
    };
    EXPECT_EQ(read_back(bytes_of(export_customers_xlsx(customers_))).rows, customer_sheet);

    const std::vector<Row> supplier_sheet{
        {"Name", "Phone", "Balance Owed to Them (USD)", "Currency"},
        {"Dahab Traders", "0622222222", "0.00", "USD"},
        {"Kaah Wholesale", no_cell, "-2.50", "SOS"},
    };
    EXPECT_EQ(read_back(bytes_of(export_suppliers_xlsx(suppliers_))).rows, supplier_sheet);
}

TEST_F(ListExportTest, AnEmptyListGivesOnlyTheHeader) {
    // With the seeded products cleared, the list is empty and the sheet still holds its header
    // row.
    products_.rows.clear();
    const auto view = read_back(bytes_of(export_products_xlsx(products_)));
    EXPECT_EQ(view.rows.size(), 1u);
}

TEST_F(ListExportTest, ATextPastWhatACellHoldsFailsTheWholeExport) {
    // The 40,000-character name is past the cell limit. The second customer is valid, which shows
    // that one refused cell fails the whole export instead of dropping a row.
    customers_.rows[1] = {1, std::string(40'000, 'n'), "0612345678", 0, Currency::USD, std::nullopt, std::nullopt};
    customers_.rows[2] = {2, "Zahra", "0612345679", 0, Currency::USD, std::nullopt, std::nullopt};
    auto workbook = export_customers_xlsx(customers_);
    ASSERT_FALSE(workbook.has_value());
    EXPECT_EQ(workbook.error(), CoreError::repository("String exceeds Excel's limit of 32,767 characters."));
}

TEST_F(ListExportTest, AFailedListIsPassedOnAndNoFileIsTouched) {
    const CoreError failure = CoreError::repository("database is locked");
    // All three fakes return the same error, so each case can compare against it exactly.
    products_.fail_with = failure;
    customers_.fail_with = failure;
    suppliers_.fail_with = failure;
    const auto target = folder_.path() / "export.xlsx";
    // The target holds known text before any export, so reading it after each failed path export
    // shows whether it was touched.
    ASSERT_TRUE(platform::replace_file(target, "the last export"));

    // Pairs each list's byte form with its path form so that one loop checks all three lists.
    struct Case {
        const char* name;
        std::function<Result<std::string>()> bytes;
        std::function<Result<void>()> to_path;
    };
    const Case cases[] = {
        {"products", [&] { return export_products_xlsx(products_); },
         [&] { return export_products_xlsx_to_path(products_, target); }},
        {"customers", [&] { return export_customers_xlsx(customers_); },
         [&] { return export_customers_xlsx_to_path(customers_, target); }},
        {"suppliers", [&] { return export_suppliers_xlsx(suppliers_); },
         [&] { return export_suppliers_xlsx_to_path(suppliers_, target); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes(), std::unexpected(failure));
        EXPECT_EQ(c.to_path(), std::unexpected(failure));
        // Each iteration opens a fresh descriptor, and the file must still hold the text written
        // before the loop.
        const platform::FileDescriptor fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(platform::read_all(fd.get()), "the last export");
    }
}

TEST_F(ListExportTest, ThePathFormWritesTheSameSheet) {
    const auto target = folder_.path() / "products.xlsx";
    // The path form must give the same rows as the byte form.
    ASSERT_TRUE(export_products_xlsx_to_path(products_, target).has_value());
    EXPECT_EQ(read_back_file(target).rows, read_back(bytes_of(export_products_xlsx(products_))).rows);

    // When the parent folder does not exist, the export fails with the system's message and must
    // not create the folder.
    const auto missing = folder_.path() / "gone" / "products.xlsx";
    auto written = export_products_xlsx_to_path(products_, missing);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, CoreError::Kind::Repository);
    EXPECT_NE(written.error().message.find("No such file or directory"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

}  // namespace
}  // namespace shop::spreadsheet
