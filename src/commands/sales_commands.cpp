// The register's commands: recording a sale, finding sales, one sale's
// detail, and refunding part of a sale. The cashier of a sale and the author
// of a refund are the signed-in user, whatever the request carries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/pos_service.hpp"

namespace shop::commands {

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
        // A filter left out or sent as null is not applied.
        state_command<Omittable<std::int64_t>, Omittable<std::string>, Omittable<std::string>>(
            "search_sales", {"total_cents", "start_date", "end_date"}, Access::Staff,
            [](AppState& state, const CommandContext&, const Omittable<std::int64_t>& total_cents,
               const Omittable<std::string>& start_date, const Omittable<std::string>& end_date) {
                return pos_service::search_sales(*state.sales, total_cents.value, start_date.value, end_date.value);
            }),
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
