// Creating suppliers with and without an opening balance.
#include "services/supplier_service.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "domain/party_records.hpp"
#include "fakes/fake_supplier_repository.hpp"

namespace shop {
namespace {

using testing::FakeSupplierRepository;

// These ids are only compared for equality: the service forwards them to the repository without
// looking them up.
constexpr std::int64_t payable = 21;
constexpr std::int64_t offset = 31;
constexpr std::int64_t owner = 2;

// Builds an unsaved supplier (no id) in USD; `balance` here plays the opening balance that decides
// whether accounts are required.
Supplier supplier(std::string name, std::optional<std::string> phone, std::int64_t balance) {
    return Supplier{std::nullopt, std::move(name), std::move(phone), balance, Currency::USD};
}

// The cases fix the order of the checks: a blank name (after trimming, with a no-break space
// counting as blank) comes first, then a negative balance, then the two accounts. The accounts are
// needed only when the balance is above zero. One repository is shared, and it must record no
// create call at all.
TEST(SupplierServiceCreate, RefusesInCheckOrder) {
    const std::string accounts_needed =
        "an Accounts Payable account and an opening balance offset account are required when creating a supplier "
        "with an opening balance";
    struct Case {
        const char* name;
        Supplier supplier;
        std::optional<std::int64_t> payable_account;
        std::optional<std::int64_t> offset_account;
        std::string message;
    };
    const Case cases[] = {
        {"empty_name", supplier("", "0612", 0), payable, offset, "name must not be empty"},
        {"blank_name_before_balance", supplier(" \u00a0", std::nullopt, -5), std::nullopt, std::nullopt,
         "name must not be empty"},
        {"negative_balance_with_both_accounts", supplier("Mill", std::nullopt, -1), payable, offset,
         "opening balance cannot be negative"},
        {"balance_without_offset", supplier("Mill", std::nullopt, 1), payable, std::nullopt, accounts_needed},
        {"balance_without_payable", supplier("Mill", std::nullopt, 1), std::nullopt, offset, accounts_needed},
        {"balance_without_accounts", supplier("Mill", std::nullopt, 15000), std::nullopt, std::nullopt,
         accounts_needed},
    };
    FakeSupplierRepository suppliers;
    for (const auto& c : cases) {
        auto result = supplier_service::create_supplier(suppliers, c.supplier, c.payable_account, c.offset_account,
                                                        owner);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), CoreError::invalid_input(c.message)) << c.name;
    }
    EXPECT_TRUE(suppliers.create_calls.empty());
}

// A zero balance needs no accounts, but any that are given are still forwarded. The phone is not
// validated, and the name is stored untrimmed even though the emptiness check trims it.
TEST(SupplierServiceCreate, PassesTheSupplierAndAccountsThrough) {
    struct Case {
        const char* name;
        Supplier supplier;
        std::optional<std::int64_t> payable_account;
        std::optional<std::int64_t> offset_account;
    };
    const Case cases[] = {
        {"no_balance_no_accounts", supplier("Mill", std::nullopt, 0), std::nullopt, std::nullopt},
        {"no_balance_accounts_still_passed", supplier("Mill", "0612", 0), payable, offset},
        {"opening_balance", supplier("Mill", "0612", 15000), payable, offset},
        {"blank_phone_is_not_checked", supplier("Mill", "  ", 0), std::nullopt, std::nullopt},
        {"untrimmed_name_kept", supplier("  Mill ", std::nullopt, 0), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new repository per case, so `create_calls[0]` is this case's call.
        FakeSupplierRepository suppliers;
        auto id = supplier_service::create_supplier(suppliers, c.supplier, c.payable_account, c.offset_account,
                                                    owner);
        ASSERT_TRUE(id) << c.name << ": " << id.error().display();
        ASSERT_EQ(suppliers.create_calls.size(), 1u) << c.name;
        const auto& call = suppliers.create_calls[0];
        EXPECT_EQ(call.supplier, c.supplier) << c.name;
        EXPECT_EQ(call.payable_account_id, c.payable_account) << c.name;
        EXPECT_EQ(call.offset_account_id, c.offset_account) << c.name;
        EXPECT_EQ(call.created_by, owner) << c.name;
        // The returned id keys the fake's stored row, showing the id comes from the repository.
        EXPECT_EQ(suppliers.rows.at(*id).name, c.supplier.name) << c.name;
    }
}

// A repository failure comes back as the same error, not wrapped.
TEST(SupplierServiceCreate, ReturnsTheRepositoryFailure) {
    FakeSupplierRepository suppliers;
    suppliers.fail_with = CoreError::repository("FOREIGN KEY constraint failed");
    EXPECT_EQ(supplier_service::create_supplier(suppliers, supplier("Mill", std::nullopt, 10), payable, offset, owner)
                  .error(),
              *suppliers.fail_with);
}

TEST(SupplierFromInput, OpeningBalanceBecomesTheBalance) {
    // The 15000 opening balance becomes the supplier's balance. Name, phone and currency carry
    // over, while the two account ids and the creator are not part of a `Supplier`.
    const NewSupplierInput input{"Mill", std::nullopt, Currency::SOS, payable, offset, 15000, owner};
    EXPECT_EQ(supplier_from_input(input), (Supplier{std::nullopt, "Mill", std::nullopt, 15000, Currency::SOS}));
}

}  // namespace
}  // namespace shop
