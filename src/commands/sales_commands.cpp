// The register's commands: recording a sale, finding sales, one sale's
// detail, and refunding part of a sale. The cashier of a sale and the author
// of a refund are the signed-in user, whatever the request carries.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/pos_service.hpp"

namespace shop::commands {
namespace {

// The filters of the sale search may be left out as well as sent as null;
// either way the filter is not applied.
template <typename T>
json::ReadResult<std::optional<T>> read_optional_argument(const CommandContext& context, std::size_t index,
                                                          const json::Value& arguments) {
    const std::string_view key = context.arguments[index];
    if (arguments.find(key) == nullptr) return std::optional<T>{};
    return json::read_argument<std::optional<T>>(context.command, key, arguments);
}

json::Reply search_sales(const CommandContext& context, const json::Value& arguments) {
    if (context.arguments.size() != 3) {
        return json::failure_reply(fmt::format("command `{}` declares {} arguments but its handler reads 3",
                                               context.command, context.arguments.size()));
    }
    auto total_cents = read_optional_argument<std::int64_t>(context, 0, arguments);
    if (!total_cents) return json::failure_reply(std::move(total_cents.error()));
    auto start_date = read_optional_argument<std::string>(context, 1, arguments);
    if (!start_date) return json::failure_reply(std::move(start_date.error()));
    auto end_date = read_optional_argument<std::string>(context, 2, arguments);
    if (!end_date) return json::failure_reply(std::move(end_date.error()));
    return json::to_ipc_reply(pos_service::search_sales(*context.state->sales, *total_cents, std::move(*start_date),
                                                        std::move(*end_date)));
}

}  // namespace

std::vector<CommandRow> sales_command_rows() {
    return {
        // Settings are read anew for every sale, so a change of the tax rate
        // applies to the next sale at once.
        state_command<NewSaleInput>(
            "record_sale", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext& context, const NewSaleInput& input) -> Result<std::int64_t> {
                auto cashier = acting_user_id(context);
                if (!cashier) return std::unexpected(cashier.error());
                auto settings = state.settings->load_settings();
                if (!settings) return std::unexpected(settings.error());
                NewSaleInput sale = input;
                sale.cashier_id = *cashier;
                // Each line names its own location.
                sale.fulfillment_location.reset();
                return pos_service::record_sale(*state.products, *state.sales, sale, settings->tax_rate_bps,
                                                settings->default_tax_payable_account_id);
            }),
        // Reads its own arguments, as a filter may be left out.
        CommandRow{"search_sales", {"total_cents", "start_date", "end_date"}, Access::Staff, Takes::State, 3,
                   search_sales},
        state_command<GetSaleDetailInput>(
            "get_sale_detail", {"input"}, Access::Staff,
            [](AppState& state, const CommandContext&, const GetSaleDetailInput& input) {
                return pos_service::get_sale_detail(*state.sales, input.entry_id);
            }),
        // The owner-or-bookkeeper check is the row's level, applied
        // before the arguments are read; the refund takes back the tax the sale
        // recorded, so only the Tax Payable account comes from the settings.
        state_command<NewRefundInput>(
            "record_refund", {"input"}, Access::Manager,
            [](AppState& state, const CommandContext& context, const NewRefundInput& input) -> Result<std::int64_t> {
                auto author = acting_user_id(context);
                if (!author) return std::unexpected(author.error());
                auto settings = state.settings->load_settings();
                if (!settings) return std::unexpected(settings.error());
                NewRefundInput refund = input;
                refund.created_by = *author;
                return pos_service::record_refund(*state.sales, refund, settings->default_tax_payable_account_id);
            }),
    };
}

}  // namespace shop::commands
