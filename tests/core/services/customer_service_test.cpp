// Creating and editing customers, and the customer lists.
#include "services/customer_service.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes/fake_customer_repository.hpp"

namespace shop {
namespace {

using testing::FakeCustomerRepository;

// Ids handed to create_customer: the two accounts that an opening balance needs, and the creating
// user, which must reach the repository unchanged as created_by.
constexpr std::int64_t receivable = 12;
constexpr std::int64_t offset = 31;
constexpr std::int64_t owner = 2;

// This one message is expected whenever a positive opening balance lacks either account, whichever
// of the two is missing.
const std::string accounts_needed =
    "an Accounts Receivable account and an opening balance offset account are required when creating a customer "
    "with an opening balance";

// Builds a new customer with no id yet. Currency and the two trailing text fields are the same in
// every case, so equality checks compare only the name, phone and opening balance that vary.
Customer customer(std::string name, std::string phone, std::int64_t balance) {
    return Customer{std::nullopt, std::move(name), std::move(phone), balance, Currency::USD, "Amina", "0612"};
}

class CustomerServiceTest : public ::testing::Test {
protected:
    FakeCustomerRepository customers;

    // Puts customer 4, with balance 900, straight into the repository rows, so update and detail
    // tests have an existing record without going through create_customer.
    void store_bakery() { customers.rows[4] = Customer{4, "Bakery", "0615 222", 900, Currency::SOS, {}, {}}; }
};

// The cases pin the order of the checks: name, then phone, then the sign of the balance, then the
// accounts. The first case fails both name and phone and must report the name. A name of only a
// Unicode space and a newline counts as blank.
TEST_F(CustomerServiceTest, CreateRefusesInCheckOrder) {
    struct Case {
        const char* name;
        Customer customer;
        std::optional<std::int64_t> receivable_account;
        std::optional<std::int64_t> offset_account;
        std::string message;
    };
    const Case cases[] = {
        {"blank_name_before_blank_phone", customer(" ", "", 0), receivable, offset, "name must not be empty"},
        {"unicode_blank_name", customer("\u2003\n", "0612", 0), receivable, offset, "name must not be empty"},
        {"blank_phone", customer("Bakery", "  ", 0), receivable, offset, "phone number is required"},
        {"empty_phone", customer("Bakery", "", 0), receivable, offset, "phone number is required"},
        {"negative_balance_with_both_accounts", customer("Bakery", "0612", -1), receivable, offset,
         "opening balance cannot be negative"},
        {"balance_without_offset", customer("Bakery", "0612", 1), receivable, std::nullopt, accounts_needed},
        {"balance_without_receivable", customer("Bakery", "0612", 1), std::nullopt, offset, accounts_needed},
        {"balance_without_accounts", customer("Bakery", "0612", 2500), std::nullopt, std::nullopt,
         accounts_needed},
    };
    for (const auto& c : cases) {
        auto result = customer_service::create_customer(customers, c.customer, c.receivable_account,
                                                        c.offset_account, owner);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), CoreError::invalid_input(c.message)) << c.name;
    }
    // Every refusal happens before any write, so no failing case may leave a trace in the
    // repository.
    EXPECT_EQ(customers.write_count(), 0u);
}

// create_customer must forward its inputs untouched. Accounts are passed on even with a zero
// balance, and a name and phone with surrounding blanks are stored with those blanks, since the
// blank checks do not alter them.
TEST_F(CustomerServiceTest, CreatePassesTheCustomerAndAccountsThrough) {
    struct Case {
        const char* name;
        Customer customer;
        std::optional<std::int64_t> receivable_account;
        std::optional<std::int64_t> offset_account;
    };
    const Case cases[] = {
        {"no_balance_no_accounts", customer("Bakery", "0612", 0), std::nullopt, std::nullopt},
        {"no_balance_accounts_still_passed", customer("Bakery", "0612", 0), receivable, offset},
        {"opening_balance", customer("Bakery", "0612", 2500), receivable, offset},
        {"untrimmed_texts_kept", customer(" Bakery ", " 0612 ", 0), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new repository for each case, so create_calls holds only this case's call.
        customers = FakeCustomerRepository{};
        auto id = customer_service::create_customer(customers, c.customer, c.receivable_account, c.offset_account,
                                                    owner);
        ASSERT_TRUE(id) << c.name << ": " << id.error().display();
        ASSERT_EQ(customers.create_calls.size(), 1u) << c.name;
        const auto& call = customers.create_calls[0];
        EXPECT_EQ(call.customer, c.customer) << c.name;
        EXPECT_EQ(call.receivable_account_id, c.receivable_account) << c.name;
        EXPECT_EQ(call.offset_account_id, c.offset_account) << c.name;
        EXPECT_EQ(call.created_by, owner) << c.name;
        // The returned id must key the row the repository stored, which ties the result to the
        // write.
        EXPECT_EQ(customers.rows.at(*id).name, c.customer.name) << c.name;
    }
}

TEST_F(CustomerServiceTest, CreateReturnsTheRepositoryFailure) {
    // A repository error must come back equal to the one raised, not reported as invalid input.
    customers.fail_with = CoreError::repository("FOREIGN KEY constraint failed");
    EXPECT_EQ(customer_service::create_customer(customers, customer("Bakery", "0612", 5), receivable, offset, owner)
                  .error(),
              *customers.fail_with);
}

// The name is checked before the lookup, so a blank name costs no repository read. An unknown id
// is refused after exactly one lookup, as invalid input rather than a repository error.
TEST_F(CustomerServiceTest, UpdateChecksTheNameThenTheCustomer) {
    store_bakery();
    struct Case {
        const char* name;
        CustomerUpdate update;
        std::string message;
        std::size_t lookups;
    };
    const Case cases[] = {
        {"blank_name_before_lookup", {4, "\t ", "0615", {}, {}}, "name must not be empty", 0},
        {"unknown_customer", {7, "Bakery", "0615", {}, {}}, "no customer with id 7", 1},
    };
    for (const auto& c : cases) {
        // lookups accumulates across calls, so it is cleared to count only this case's reads.
        customers.lookups.clear();
        auto result = customer_service::update_customer(customers, c.update);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), CoreError::invalid_input(c.message)) << c.name;
        EXPECT_EQ(customers.lookups.size(), c.lookups) << c.name;
    }
    EXPECT_EQ(customers.write_count(), 0u);
}

// Unlike creation, an update accepts an empty phone. The balance and currency are not named in the
// update, so they stay as stored.
TEST_F(CustomerServiceTest, UpdateAcceptsAnEmptyPhoneAndKeepsTheBalance) {
    store_bakery();
    const CustomerUpdate update{4, "Bakery Two", "", "Hodan", {}};
    ASSERT_TRUE(customer_service::update_customer(customers, update));
    ASSERT_EQ(customers.update_calls.size(), 1u);
    EXPECT_EQ(customers.update_calls[0], update);
    // Id 4, balance 900 and the currency come from the stored row. The name, phone and the two
    // text fields come from the update, including the one that was empty before.
    EXPECT_EQ(customers.rows[4], (Customer{4, "Bakery Two", "", 900, Currency::SOS, "Hodan", {}}));
}

TEST_F(CustomerServiceTest, UpdateReturnsFailuresOfEitherCall) {
    store_bakery();
    const CustomerUpdate update{4, "Bakery", "0615", {}, {}};
    // fail_with makes the lookup fail and fail_writes_with makes only the write fail, so the two
    // halves check each call's error in turn.
    const CoreError locked = CoreError::repository("database is locked");

    customers.fail_with = locked;
    EXPECT_EQ(customer_service::update_customer(customers, update).error(), locked);
    EXPECT_TRUE(customers.update_calls.empty()) << "a failed lookup must stop the update";

    // Reset so that the lookup succeeds and only the update write fails.
    customers.fail_with.reset();
    customers.fail_writes_with = locked;
    EXPECT_EQ(customer_service::update_customer(customers, update).error(), locked);
}

// page must be at least 1, and page_size must be between 1 and 200 inclusive. page is checked
// first, and a refused request never reaches the repository. At exactly 200, the request, search
// text included, must arrive unchanged.
TEST_F(CustomerServiceTest, PageRequestsAreBounded) {
    struct Case {
        const char* name;
        std::int64_t page;
        std::int64_t page_size;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"page_zero", 0, 50, "page must be 1 or greater"},
        {"page_size_zero", 1, 0, "page_size must be between 1 and 200"},
        {"page_size_above_limit", 1, 201, "page_size must be between 1 and 200"},
        {"page_zero_reported_before_page_size", 0, 0, "page must be 1 or greater"},
        {"page_size_at_limit", 1, 200, std::nullopt},
    };
    for (const auto& c : cases) {
        customers.page_requests.clear();
        // Only page, page_size and search are set; the other PageRequest fields keep their
        // defaults, so the pass-through comparison covers them too.
        PageRequest request;
        request.page = c.page;
        request.page_size = c.page_size;
        request.search = "061";
        auto result = customer_service::get_customer_page(customers, request);
        if (c.message) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), CoreError::invalid_input(*c.message)) << c.name;
            EXPECT_TRUE(customers.page_requests.empty()) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name;
            ASSERT_EQ(customers.page_requests.size(), 1u) << c.name;
            EXPECT_EQ(customers.page_requests[0], request) << c.name;
        }
    }
}

// For an unknown id, get_customer_detail returns success holding an empty optional, not an error.
// The invoices come back in the same order the repository holds them.
TEST_F(CustomerServiceTest, DetailIsTheRepositoryDetailOrNone) {
    store_bakery();
    customers.invoices[4] = {{9, "2026-01-05", std::nullopt, 1200, 200, "sent"},
                             {3, "2026-01-01", "2026-01-31", 500, 0, "draft"}};

    auto found = customer_service::get_customer_detail(customers, 4);
    ASSERT_TRUE(found);
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->customer, customers.rows[4]);
    EXPECT_EQ((*found)->invoices, customers.invoices[4]);

    auto missing = customer_service::get_customer_detail(customers, 77);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());
    // Both ids reach the repository, so the service does no existence check of its own before
    // asking for the detail.
    EXPECT_EQ(customers.detail_requests, (std::vector<std::int64_t>{4, 77}));
}

// customer_from_input copies the opening balance into balance and leaves the id empty. The account
// ids and creating user in the input are not part of the expected Customer.
TEST(CustomerFromInput, OpeningBalanceBecomesTheBalance) {
    const NewCustomerInput input{"Bakery", "0612", Currency::SOS, "Amina", std::nullopt, receivable, offset, 2500,
                                 owner};
    EXPECT_EQ(customer_from_input(input),
              (Customer{std::nullopt, "Bakery", "0612", 2500, Currency::SOS, "Amina", std::nullopt}));
}

}  // namespace
}  // namespace shop
