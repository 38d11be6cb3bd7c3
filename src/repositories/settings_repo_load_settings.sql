-- The settings record: row 1 of app_settings, columns in the record's field order.
SELECT
    default_cash_account_id,
    default_mobile_money_account_id,
    default_revenue_account_id,
    default_ar_account_id,
    default_usd_to_sos_rate,
    low_stock_threshold,
    default_ap_account_id,
    default_inventory_account_id,
    default_cogs_account_id,
    logo_path,
    business_name,
    default_discount_account_id,
    default_general_expense_account_id,
    business_address,
    business_phone,
    tax_id,
    default_opening_balance_equity_account_id,
    device_identifier,
    tax_rate_bps,
    tax_label,
    default_tax_payable_account_id
FROM app_settings WHERE id = 1
