// The customer screens: the full list, the paged and searchable list, one
// customer's detail with its invoices, creating a customer with an optional
// opening balance, and editing a customer's name and contact details.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/customer_service.hpp"

namespace shop::commands {

std::vector<CommandRow> customer_command_rows() {
    return {
        state_command<>("list_customers", {}, Access::Staff,
                        [](AppState& state, const CommandContext&) { return state.customers->list_customers(); }),
        state_command<PageRequest>("get_customer_page", {"request"}, Access::Staff,
                                   [](AppState& state, const CommandContext&, const PageRequest& request) {
                                       return customer_service::get_customer_page(*state.customers, request);
                                   }),
        // The diagnostic line goes out before the read, so it shows even a
        // request for an id that names no customer.
        state_command<GetCustomerDetailInput>(
            "get_customer_detail", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext&, const GetCustomerDetailInput& input) {
                fmt::print(stdout, "get_customer_detail called with customer_id: {}\n", input.customer_id);
                std::fflush(stdout);
                return customer_service::get_customer_detail(*state.customers, input.customer_id);
            }),
        // The opening balance's journal entry records the signed-in user.
        state_command<NewCustomerInput>(
            "create_customer", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext& context, const NewCustomerInput& input) -> Result<std::int64_t> {
                auto author = acting_user_id(context);
                if (!author) return std::unexpected(author.error());
                return customer_service::create_customer(*state.customers, customer_from_input(input),
                                                         input.ar_account_id, input.opening_balance_offset_account_id,
                                                         *author);
            }),
        state_command<CustomerUpdate>("update_customer", {"customer"}, Access::Staff,
                                      [](AppState& state, const CommandContext&, const CustomerUpdate& update) {
                                          return customer_service::update_customer(*state.customers, update);
                                      }),
    };
}

}  // namespace shop::commands
