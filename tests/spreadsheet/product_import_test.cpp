// The product import over a fresh database: each sheet beside the products
// and the outcome it gives, the duplicates, the opening stock and its
// entries, the whole-file refusals that create nothing, and the workbooks
// of LibreOffice and openpyxl.
#include "spreadsheet/product_import.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fakes/fake_product_repository.hpp"
#include "repositories/journal_repo.hpp"
#include "repositories/product_repo.hpp"
#include "repositories/trading_repo_test_support.hpp"
#include "spreadsheet/import_test_support.hpp"
#include "spreadsheet/workbook_builder.hpp"

namespace shop::spreadsheet {
namespace {

using testing::Boolean;
using testing::Number;
using testing::Row;
using testing::workbook_of;
using testing::workbook_with_sheet_xml;

// Runs the product import against a fresh trading database and compares the stored rows and the
// outcome text with what each sheet should give. Sheets are built in memory from rows of typed
// cells, or read from fixture files, and handed to import_products_xlsx with optional inventory
// and equity accounts. Parameterized suites cover per-row results and whole-file refusals, and the
// refusals also check that a database snapshot stays unchanged. Other tests cover existing
// products, opening-stock entries, a single account, the path form and real workbooks. header is
// the first row of every products sheet, in the export's column order.
const Row header{std::string("SKU"),           std::string("Name"),          std::string("Price (USD)"),
                 std::string("Cost (USD)"),    std::string("Currency"),      std::string("Store Qty"),
                 std::string("Warehouse Qty"), std::string("Active"),        std::string("Taxable")};

// Takes the rows by value so the header can be put in front, which makes the first data row sheet
// row 2.
std::string products_sheet(std::vector<Row> rows) {
    rows.insert(rows.begin(), header);
    return workbook_of(rows);
}

// The constructor creates the two accounts that opening stock needs, but import passes them only
// when asked, so most cases run without them.
class ProductImportTest : public ::testing::Test {
protected:
    ProductImportTest() {
        inventory_ = db_.add_account("Inventory", "asset");
        equity_ = db_.add_account("Opening Balance Equity", "equity");
    }

    // with_accounts passes both accounts or neither; the single-account cases call
    // import_products_xlsx directly.
    Result<ImportResult> import(const std::string& bytes, bool with_accounts = false) {
        return import_products_xlsx(products_, bytes, clerk_, with_accounts ? std::optional(inventory_) : std::nullopt,
                                    with_accounts ? std::optional(equity_) : std::nullopt);
    }

    // "sku|name|price|cost|currency|store|warehouse|active|taxable", by name.
    std::vector<std::string> stored() {
        // quote(sku) prints NULL for a missing SKU and a quoted text otherwise, so the two stay
        // distinct. Rows come in id order, not by name.
        return db_.rows("SELECT quote(sku), name, price_cents, cost_cents, currency, stock_qty, warehouse_qty, "
                        "is_active, is_taxable FROM products ORDER BY id");
    }

    // Members are built in declaration order, so the repos are made after the database whose
    // handles they take.
    shop::testing::TradingDatabase db_;
    ProductRepo products_{db_.shared, db_.clock};
    JournalRepo journal_{db_.shared};
    // This is the importer's user id, which journal_of shows as the author of each entry; one test
    // changes it before importing.
    std::int64_t clerk_ = shop::testing::owner_id;
    std::int64_t inventory_ = 0, equity_ = 0;
};

// Holds one sheet's rows, whether accounts are passed, and the stored rows and outcome text the
// sheet must give.
struct RowsCase {
    std::string name;
    std::vector<Row> rows;
    bool with_accounts;
    std::vector<std::string> products;  // as stored(), after the import
    std::string outcome;                // as outcome_of()
};

class ProductRowsTest : public ProductImportTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(ProductRowsTest, EachRowEndsCreatedSkippedOrFailed) {
    // Each parameter runs in a new fixture, so every case starts with an empty products table.
    const auto result = import(products_sheet(GetParam().rows), GetParam().with_accounts);
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(testing::outcome_of(*result), GetParam().outcome);
    EXPECT_EQ(stored(), GetParam().products);
    // Every data row must be counted exactly once, as created, skipped or failed.
    EXPECT_EQ(result->imported_count + result->skipped_duplicates.size() + result->errors.size(),
              GetParam().rows.size());
}

// Both an empty text cell and an unwritten std::monostate cell, as in the first case, leave the
// SKU stored as NULL.
const std::string blank;  // a cell of empty text, which is no value

// Outcomes count the header as row 1. Without accounts the stock cells are not read, so even inf
// stores 0; with both accounts, 2.5 rounds to 3 and 1e10 fails the warehouse limit. Exactly
// 1000000000000 dollars is the largest price kept, one cent more fails, and -inf is unreadable
// rather than too large. Duplicates in the file match SKUs or names without regard to letter case,
// against earlier rows that were created, not ones that failed. A blank taxable cell means
// taxable. Case names become test names.
INSTANTIATE_TEST_SUITE_P(
    Sheets, ProductRowsTest,
    ::testing::Values(
        RowsCase{"OnlyANameAndAPrice",
                 {Row{std::monostate{}, std::string("Tea"), std::string("5")}},
                 false,
                 {"NULL|Tea|500|0|USD|0|0|1|1"},
                 "imported 1"},
        RowsCase{"AmountsInDollars",
                 {Row{blank, std::string("A"), std::string("0.29")}, Row{blank, std::string("B"), std::string("0.125")},
                  Row{blank, std::string("C"), std::string("1.015")},
                  Row{blank, std::string("D"), std::string("7"), std::string("letters")},
                  Row{blank, std::string("E"), Number{2.5}, Number{1.25}}},
                 false,
                 {"NULL|A|29|0|USD|0|0|1|1", "NULL|B|13|0|USD|0|0|1|1", "NULL|C|101|0|USD|0|0|1|1",
                  "NULL|D|700|0|USD|0|0|1|1", "NULL|E|250|125|USD|0|0|1|1"},
                 "imported 5"},
        RowsCase{"NamesAndSkusTrimmedAndNumbersAsText",
                 {Row{Number{305}, std::string("  Salt "), Number{1.0}, blank, std::string("SOS")},
                  Row{std::string(" T-1 "), std::string("Tea"), std::string("1"), blank, std::string("usd")}},
                 false,
                 {"'305'|Salt|100|0|SOS|0|0|1|1", "'T-1'|Tea|100|0|USD|0|0|1|1"},
                 "imported 2"},
        RowsCase{"BlankNamesFailWhateverElseTheRowHolds",
                 {Row{std::string("X-1"), blank, std::string("5")}, Row{}, Row{blank, std::string("Tea"), std::string("1")},
                  Row{std::string("X-2"), std::string(" \t"), std::string("abc")}},
                 false,
                 {"NULL|Tea|100|0|USD|0|0|1|1"},
                 "imported 1; row 2 failed: missing name; row 3 failed: missing name; row 5 failed: missing name"},
        RowsCase{"PricesThatCannotBeRead",
                 {Row{blank, std::string("A")}, Row{blank, std::string("B"), std::string("abc")},
                  Row{blank, std::string("C"), std::string("inf")}, Row{blank, std::string("D"), std::string("NaN")},
                  Row{blank, std::string("E"), std::string("1e300")}, Row{blank, std::string("F"), std::string("1,50")}},
                 false,
                 {},
                 "imported 0; row 2 failed: invalid price; row 3 failed: invalid price; row 4 failed: invalid price; "
                 "row 5 failed: invalid price; row 6 failed: invalid price; row 7 failed: invalid price"},
        RowsCase{"AmountsPastTheirBounds",
                 {Row{blank, std::string("A"), std::string("1000000000000")},
                  Row{blank, std::string("B"), std::string("1000000000000.01")},
                  Row{blank, std::string("C"), std::string("1"), std::string("-inf")},
                  Row{blank, std::string("D"), std::string("1"), std::string("2000000000000")}},
                 false,
                 {"NULL|A|100000000000000|0|USD|0|0|1|1"},
                 "imported 1; row 3 failed: price must be at most 100000000000000 cents; row 4 failed: invalid cost; "
                 "row 5 failed: cost must be at most 100000000000000 cents"},
        RowsCase{"TheDatabaseRefusesANegativePriceAndTheRowsAroundItGoOn",
                 {Row{blank, std::string("A"), std::string("1")}, Row{blank, std::string("B"), std::string("-1")},
                  Row{blank, std::string("C"), std::string("1")}},
                 false,
                 {"NULL|A|100|0|USD|0|0|1|1", "NULL|C|100|0|USD|0|0|1|1"},
                 "imported 2; row 3 failed: repository error: CHECK constraint failed: price_cents >= 0"},
        RowsCase{"TaxableCells",
                 {Row{blank, std::string("A"), std::string("1"), blank, blank, blank, blank, blank, blank},
                  Row{blank, std::string("B"), std::string("1"), blank, blank, blank, blank, blank, std::string("y")},
                  Row{blank, std::string("C"), std::string("1"), blank, blank, blank, blank, blank, std::string("TRUE")},
                  Row{blank, std::string("D"), std::string("1"), blank, blank, blank, blank, blank, Boolean{true}},
                  Row{blank, std::string("E"), std::string("1"), blank, blank, blank, blank, blank, std::string("No")},
                  Row{blank, std::string("F"), std::string("1"), blank, blank, blank, blank, blank, std::string("0")},
                  Row{blank, std::string("G"), std::string("1"), blank, blank, blank, blank, blank, Boolean{false}},
                  Row{blank, std::string("H"), std::string("1"), blank, blank, blank, blank, std::string("No"), std::string("maybe")}},
                 false,
                 {"NULL|A|100|0|USD|0|0|1|1", "NULL|B|100|0|USD|0|0|1|1", "NULL|C|100|0|USD|0|0|1|1",
                  "NULL|D|100|0|USD|0|0|1|1", "NULL|E|100|0|USD|0|0|1|0", "NULL|F|100|0|USD|0|0|1|0",
                  "NULL|G|100|0|USD|0|0|1|0"},
                 "imported 7; row 9 failed: invalid Taxable value — use Yes or No"},
        RowsCase{"StockIsReadOnlyWithBothAccounts",
                 {Row{blank, std::string("A"), std::string("1"), blank, blank, std::string("10"), std::string("inf")}},
                 false,
                 {"NULL|A|100|0|USD|0|0|1|1"},
                 "imported 1"},
        RowsCase{"StockWithBothAccounts",
                 {Row{blank, std::string("A"), std::string("1"), blank, blank, std::string("2.5"), Number{4}},
                  Row{blank, std::string("B"), std::string("1"), blank, blank, std::string("lots")},
                  Row{blank, std::string("C"), std::string("1"), blank, blank, std::string("inf")},
                  Row{blank, std::string("D"), std::string("1"), blank, blank, blank, std::string("1e10")},
                  Row{blank, std::string("E"), std::string("1"), blank, blank, std::string("-1")}},
                 true,
                 {"NULL|A|100|0|USD|3|4|1|1", "NULL|B|100|0|USD|0|0|1|1"},
                 "imported 2; row 4 failed: invalid store quantity; row 5 failed: warehouse quantity must be at most "
                 "1000000000; row 6 failed: invalid input: opening stock cannot be negative"},
        RowsCase{"TextsHeldToTheLengthOfAName",
                 {Row{blank, std::string(201, 'n'), std::string("1")},
                  Row{std::string(201, 's'), std::string("Tea"), std::string("1")}},
                 false,
                 {},
                 "imported 0; row 2 failed: name is too long (at most 200 characters); row 3 failed: sku is too long "
                 "(at most 200 characters)"},
        RowsCase{"DuplicatesWithinTheFile",
                 {Row{std::string("T-1"), std::string("Tea"), std::string("1")},
                  Row{std::string("t-1"), std::string("Other"), std::string("1")},
                  Row{blank, std::string("TEA"), std::string("1")},
                  // The first Salt fails, so the second is judged on its own.
                  Row{blank, std::string("Salt"), std::string("none")}, Row{blank, std::string("salt"), std::string("2")}},
                 false,
                 {"'T-1'|Tea|100|0|USD|0|0|1|1", "NULL|salt|200|0|USD|0|0|1|1"},
                 "imported 2; row 3 skipped: Other; row 4 skipped: TEA; row 5 failed: invalid price"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProductImportTest, ASkuOrANameAlreadyInTheShopIsSkippedInactiveProductsIncluded) {
    // The existing Soap is inactive, yet its SKU and name still cause skips. The stored ' Rice '
    // matches 'rice', so the comparison ignores surrounding blanks and letter case.
    db_.exec("INSERT INTO products (sku, name, price_cents, is_active) VALUES ('SOAP-1', 'Soap', 350, 0)");
    db_.exec("INSERT INTO products (sku, name, price_cents) VALUES (NULL, ' Rice ', 100)");
    const auto result = import(products_sheet({
        Row{std::string("soap-1"), std::string("New name"), std::string("1")},
        Row{std::string("NEW-1"), std::string("SOAP"), std::string("1")},
        Row{blank, std::string("rice"), std::string("1")},
        Row{std::string("SOAP-2"), std::string("Soap bar"), std::string("1")},
    }));
    ASSERT_TRUE(result) << result.error().display();
    // A skipped row reports its own name, not the name of the product it matched.
    EXPECT_EQ(testing::outcome_of(*result),
              "imported 1; row 2 skipped: New name; row 3 skipped: SOAP; row 4 skipped: rice");
    // SOAP-2 is created because it differs from SOAP-1 in SKU and from Soap in name.
    EXPECT_EQ(stored().back(), "'SOAP-2'|Soap bar|100|0|USD|0|0|1|1");
}

TEST_F(ProductImportTest, OpeningStockBooksBalancedEntriesAuthoredByTheImporter) {
    // The clerk is read from the users table, and the expected entries must name it as author.
    clerk_ = db_.int_of("SELECT MAX(id) FROM users");
    const auto result = import(products_sheet({
                                   Row{blank, std::string("Tea"), std::string("9"), std::string("3"), blank,
                                       std::string("5"), std::string("2")},
                                   // No cost: the stock has no value to book.
                                   Row{blank, std::string("Salt"), std::string("2"), blank, blank, std::string("5")},
                                   Row{blank, std::string("Rice"), std::string("2"), std::string("0.5"), blank, blank,
                                       std::string("3")},
                               }),
                               true);
    ASSERT_TRUE(result) << result.error().display();
    // journal_of lists entries oldest first, so Tea's entry comes before Rice's, in sheet order.
    // Each entry debits inventory and credits equity by the same amount.
    EXPECT_EQ(testing::outcome_of(*result), "imported 3");
    // Tea: 7 units at 3.00 is 21.00; Rice: 3 units at 0.50 is 1.50.
    EXPECT_EQ(testing::journal_of(journal_),
              (std::vector<std::string>{
                  fmt::format("Opening stock for 'Tea' by {}: {} Dr 2100, {} Cr 2100", clerk_, inventory_, equity_),
                  fmt::format("Opening stock for 'Rice' by {}: {} Dr 150, {} Cr 150", clerk_, inventory_, equity_),
              }));
}

// One account of the two is a caller's slip: stock that has a cost must fail
// its row, not vanish; stock without a cost books nothing either way.
TEST_F(ProductImportTest, StockWithOnlyOneOfTheTwoAccountsFailsItsRow) {
    // Each pair passes one account and leaves out the other.
    const std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> halves[] = {
        {inventory_, std::nullopt}, {std::nullopt, equity_}};
    for (const auto& [inventory, offset] : halves) {
        SCOPED_TRACE(inventory ? "inventory only" : "offset only");
        // A new database for each half keeps the first half's Salt from making the second half's
        // Salt a duplicate.
        shop::testing::TradingDatabase db;
        ProductRepo products{db.shared, db.clock};
        JournalRepo journal{db.shared};
        const auto result = import_products_xlsx(
            products,
            products_sheet({Row{blank, std::string("Tea"), std::string("9"), std::string("3"), blank,
                                std::string("5"), std::string("2")},
                            Row{blank, std::string("Salt"), std::string("2"), blank, blank, std::string("5")}}),
            clerk_, inventory, offset);
        ASSERT_TRUE(result) << result.error().display();
        // Tea has both stock and a cost, so it fails. Salt has stock but no cost, so it is kept
        // with a store quantity of 5.
        EXPECT_EQ(testing::outcome_of(*result),
                  "imported 1; row 2 failed: invalid input: an inventory account and an offsetting account are "
                  "required when creating a product with starting stock that has a cost");
        EXPECT_EQ(db.rows("SELECT name, stock_qty, warehouse_qty FROM products"), std::vector<std::string>{"Salt|5|0"});
        EXPECT_EQ(testing::journal_of(journal), std::vector<std::string>{});
    }
}

TEST_F(ProductImportTest, AHeaderOnlySheetAndAHeaderWithBlanksImportNothing) {
    // Blanks around the header word are accepted, and with no data rows the result equals a
    // default ImportResult.
    for (const std::string& word : {std::string("SKU"), std::string("  SKU ")}) {
        const auto result = import(workbook_of({Row{word, std::string("Name")}}));
        ASSERT_TRUE(result) << result.error().display();
        EXPECT_EQ(*result, ImportResult{});
    }
}

// A workbook with no worksheet at all, only a chart sheet.
std::string without_worksheets() {
    // Builds a normal one-sheet workbook, then retypes its relationship so that its only sheet is
    // a chart sheet.
    auto entries = testing::workbook_entries({{"Sheet1", testing::worksheet("<sheetData/>")}});
    for (auto& [name, data] : entries) {
        if (name == "xl/_rels/workbook.xml.rels") {
            const auto at = data.find("relationships/worksheet");
            data.replace(at, std::string("relationships/worksheet").size(), "relationships/chartsheet");
        }
    }
    return testing::zip_of(entries);
}

// Reads a fixture whole from the folder given at build time. A file that cannot be opened yields
// empty bytes.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(SPREADSHEET_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// This is the display text for every header refusal. Lower-case sku, a longer word and another
// list's header all fail, so the first header cell must match exactly once trimmed.
const std::string wrong_product_file =
    "invalid input: this doesn't look like a product file — expected the first column to be \"SKU\". Export "
    "products first to get the correct template.";

struct RefusedCase {
    std::string name;
    std::function<std::string()> bytes;
    std::string error;  // the display text
};

class ProductRefusalTest : public ProductImportTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ProductRefusalTest, RefusesTheWholeFileAndCreatesNothing) {
    // Comparing a snapshot taken before and after shows that a refused file writes nothing, even
    // with both accounts passed.
    const auto before = db_.snapshot();
    const auto result = import(GetParam().bytes(), true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), GetParam().error);
    EXPECT_EQ(db_.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProductRefusalTest,
    ::testing::Values(
        RefusedCase{"ZeroBytes", [] { return std::string(); },
                    "repository error: Failed to open workbook: not a zip archive"},
        RefusedCase{"AnotherFormat", [] { return std::string("SKU,Name,Price\nT-1,Tea,5\n"); },
                    "repository error: Failed to open workbook: not a zip archive"},
        RefusedCase{"NoWorksheet", without_worksheets, "invalid input: the file has no worksheet"},
        RefusedCase{"EmptyFirstSheet",
                    [] {
                        // The first sheet is empty and a valid products sheet follows it. Only the
                        // first sheet is read, so the file is refused as empty.
                        return testing::zip_of(testing::workbook_entries(
                            {{"Empty", testing::worksheet("<sheetData/>")},
                             {"Data", testing::worksheet(testing::sheet_data(
                                          {header, Row{std::string("T-1"), std::string("Tea"), std::string("5")}}))}}));
                    },
                    "invalid input: the file is empty"},
        RefusedCase{"HeaderInLowerCase", [] { return workbook_of({Row{std::string("sku"), std::string("Name")}}); },
                    wrong_product_file},
        RefusedCase{"LongerHeader", [] { return workbook_of({Row{std::string("SKUs")}, Row{std::string("T-1")}}); },
                    wrong_product_file},
        RefusedCase{"ACustomerFile",
                    [] { return workbook_of({Row{std::string("Name"), std::string("Phone")}}); },
                    wrong_product_file},
        RefusedCase{"DamagedSheet", [] { return workbook_with_sheet_xml("<sheetData><row><c>"); },
                    "repository error: the workbook part `xl/worksheets/sheet1.xml` is not well-formed XML: start-end "
                    "tags mismatch at byte 136"},
        RefusedCase{"ZipBomb", [] { return fixture("zip_bomb_lying.xlsx"); },
                    "invalid input: the workbook part `xl/worksheets/sheet1.xml` is larger than 64 MiB uncompressed"},
        RefusedCase{"TooWide",
                    [] {
                        // XFD is the last column a spreadsheet allows, far past the 100-column
                        // limit, and one cell there is enough.
                        return workbook_with_sheet_xml(
                            R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>SKU</t></is></c>)"
                            R"(<c r="XFD1"><v>1</v></c></row></sheetData>)");
                    },
                    "invalid input: the sheet `Sheet1` uses more than 100 columns"},
        RefusedCase{"TooLong",
                    [] {
                        // Only three rows are written, but the last is numbered 100001, so the
                        // limit applies to row numbers and not to how many rows the file holds.
                        return workbook_with_sheet_xml(
                            R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>SKU</t></is></c></row>)"
                            R"(<row r="2"><c r="B2" t="inlineStr"><is><t>Tea</t></is></c><c r="C2"><v>1</v></c></row>)"
                            R"(<row r="100001"><c r="A100001"><v>1</v></c></row></sheetData>)");
                    },
                    "invalid input: the sheet `Sheet1` has more than 100000 rows"}),
    [](const auto& info) { return info.param.name; });

TEST(ProductImportListTest, AFailedListOfProductsEndsTheImportBeforeTheFileIsRead) {
    shop::testing::FakeProductRepository products;
    // The fake's list fails, and the import returns that error as it is, although the sheet is
    // valid.
    products.fail_with = CoreError::repository("disk I/O error");
    const auto result = import_products_xlsx(products, products_sheet({Row{std::string("T-1"), std::string("Tea")}}),
                                             1, std::nullopt, std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CoreError::repository("disk I/O error"));
}

TEST_F(ProductImportTest, ThePathFormReadsTheFileFirst) {
    const auto path = db_.folder.path() / "products.xlsx";
    {
        std::ofstream out(path, std::ios::binary);
        // The stream closes at the end of the block, so the bytes are on disk before the import
        // opens the path.
        out << products_sheet({Row{std::string("T-1"), std::string("Tea"), std::string("5")}});
    }
    const auto result = import_products_xlsx_from_path(products_, path, clerk_, std::nullopt, std::nullopt);
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(testing::outcome_of(*result), "imported 1");

    shop::testing::FakeProductRepository unreachable;
    // This repository fails if it is read. Because the expected error is the open error, a missing
    // file ends the import before the list is read.
    unreachable.fail_with = CoreError::repository("the list must not be read");
    const auto nowhere = db_.folder.path() / "missing.xlsx";
    const auto missing = import_products_xlsx_from_path(unreachable, nowhere, clerk_, std::nullopt, std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().display(),
              "repository error: cannot open " + nowhere.string() + ": No such file or directory");
}

// The product list of make_fixtures.py, as both writers store it, gives the
// same products: typed cells read as the texts the rules expect.
TEST_F(ProductImportTest, WorkbooksOfLibreOfficeAndOpenpyxlGiveTheSameProducts) {
    // Each file gets a new database so that the first file's products are not duplicates for the
    // second.
    for (const std::string file : {"libreoffice_products.xlsx", "openpyxl_products.xlsx"}) {
        shop::testing::TradingDatabase fresh;
        ProductRepo products{fresh.shared, fresh.clock};
        const std::int64_t inventory = fresh.add_account("Inventory", "asset");
        const std::int64_t equity = fresh.add_account("Opening Balance Equity", "equity");
        const std::string bytes = fixture(file);
        const auto result = import_products_xlsx(products, bytes, shop::testing::owner_id, inventory, equity);
        ASSERT_TRUE(result) << result.error().display();
        // Each file holds five data rows: three are created, one has no name and one has an
        // unreadable price.
        EXPECT_EQ(testing::outcome_of(*result),
                  "imported 3; row 4 failed: missing name; row 6 failed: invalid price")
            << file;
        // A numeric SKU cell is stored as the text '305', the same as with the in-memory sheets.
        EXPECT_EQ(fresh.rows("SELECT quote(sku), name, price_cents, cost_cents, currency, stock_qty, warehouse_qty, "
                             "is_taxable FROM products ORDER BY id"),
                  (std::vector<std::string>{"'TEA-1'|Green tea|250|125|USD|10|0|1", "'305'|Salt|1200|0|SOS|3|0|0",
                                            "NULL|Sugar|29|13|USD|0|0|1"}))
            << file;
    }
}

}  // namespace
}  // namespace shop::spreadsheet
