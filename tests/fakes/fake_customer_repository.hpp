// In-memory CustomerRepository for service tests. It stores customers and the
// invoices a detail lists, and records every write call with its arguments.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fakes/fake_paging.hpp"
#include "repositories/customer_repository.hpp"

namespace shop::testing {

// Stores customers keyed by id and serves them to the list, page and detail reads. Write calls and
// most reads are logged before the failure check, so a failed call still shows in its log.
class FakeCustomerRepository : public CustomerRepository {
public:
    struct CreateCall {
        Customer customer;
        std::optional<std::int64_t> receivable_account_id;
        std::optional<std::int64_t> offset_account_id;
        std::int64_t created_by = 0;
    };

    std::map<std::int64_t, Customer> rows;
    std::map<std::int64_t, std::vector<CustomerInvoice>> invoices;  // by customer id, newest first
    std::optional<CoreError> fail_with;         // every call fails with this when set
    // Reads still work when only this is set.
    std::optional<CoreError> fail_writes_with;  // only the writing calls fail
    std::int64_t next_id = 1;

    // Logged even when the call fails.
    std::vector<std::int64_t> lookups;  // ids asked of get_customer
    std::vector<CreateCall> create_calls;
    std::vector<CustomerUpdate> update_calls;
    std::vector<PageRequest> page_requests;
    std::vector<std::int64_t> detail_requests;

    // Counts attempted writes, failed ones included.
    [[nodiscard]] std::size_t write_count() const { return create_calls.size() + update_calls.size(); }

    Result<std::vector<Customer>> list_customers() override {
        if (fail_with) return std::unexpected(*fail_with);
        return sorted_rows([](const Customer&) { return true; });
    }

    Result<std::optional<Customer>> get_customer(std::int64_t id) override {
        lookups.push_back(id);
        if (fail_with) return std::unexpected(*fail_with);
        auto it = rows.find(id);
        if (it == rows.end()) return std::optional<Customer>{};
        return std::optional<Customer>{it->second};
    }

    Result<Page<Customer>> get_customer_page(const PageRequest& request) override {
        page_requests.push_back(request);
        if (fail_with) return std::unexpected(*fail_with);
        // With no search every row matches. Otherwise a row matches when the text occurs in its
        // name or phone, with ASCII letters compared without case; page_of then takes the
        // requested slice.
        auto matching = sorted_rows([&](const Customer& customer) {
            if (!request.search) return true;
            return contains_ignoring_ascii_case(customer.name, *request.search) ||
                   contains_ignoring_ascii_case(customer.phone, *request.search);
        });
        return page_of(matching, request);
    }

    Result<void> update_customer(const CustomerUpdate& update) override {
        update_calls.push_back(update);
        // Checks run in order: forced failure, unknown id, then missing phone; each leaves the row
        // as it was.
        if (auto failed = write_failure()) return std::unexpected(*failed);
        auto it = rows.find(update.id);
        if (it == rows.end()) return invalid_input(fmt::format("no customer with id {}", update.id));
        // The stored phone is NOT NULL, so an edit without one fails in the database.
        if (!update.phone) return repository_error("NOT NULL constraint failed: customers.phone");
        // Name, phone and both guarantor fields are replaced; any other field keeps its stored
        // value.
        it->second.name = update.name;
        it->second.phone = *update.phone;
        it->second.guarantor_name = update.guarantor_name;
        it->second.guarantor_phone = update.guarantor_phone;
        return {};
    }

    Result<std::int64_t> create_customer(const Customer& customer, std::optional<std::int64_t> receivable_account_id,
                                         std::optional<std::int64_t> offset_account_id,
                                         std::int64_t created_by) override {
        // The two account ids and created_by are only logged; the stored customer does not keep
        // them.
        create_calls.push_back({customer, receivable_account_id, offset_account_id, created_by});
        if (auto failed = write_failure()) return std::unexpected(*failed);
        Customer stored = customer;
        // The new id replaces any id carried by the argument.
        stored.id = new_id();
        rows[*stored.id] = stored;
        return *stored.id;
    }

    Result<std::optional<CustomerDetail>> get_customer_detail(std::int64_t id) override {
        detail_requests.push_back(id);
        if (fail_with) return std::unexpected(*fail_with);
        auto it = rows.find(id);
        if (it == rows.end()) return std::optional<CustomerDetail>{};
        auto listed = invoices.find(id);
        // Invoices come from the invoices map as seeded; a customer with none gets an empty list.
        return std::optional<CustomerDetail>{
            CustomerDetail{it->second, listed == invoices.end() ? std::vector<CustomerInvoice>{} : listed->second}};
    }

private:
    // Ids follow the highest stored one, so rows seeded by a test are never overwritten.
    std::int64_t new_id() {
        // Example: with rows 3 and 10 seeded and next_id 1, next_id becomes 11, so the first
        // create gets 11 and the next one 12.
        if (!rows.empty()) next_id = std::max(next_id, rows.rbegin()->first + 1);
        return next_id++;
    }

    [[nodiscard]] std::optional<CoreError> write_failure() const {
        // fail_with wins over fail_writes_with when both are set.
        if (fail_with) return fail_with;
        return fail_writes_with;
    }

    template <typename Keep>
    std::vector<Customer> sorted_rows(Keep keep) const {
        std::vector<Customer> result;
        for (const auto& [id, customer] : rows) {
            if (keep(customer)) result.push_back(customer);
        }
        sort_by_name(result);
        return result;
    }
};

}  // namespace shop::testing
