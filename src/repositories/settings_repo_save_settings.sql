-- Overwrites the whole settings record; parameters in the record's field order.
-- A record without a device identifier keeps the stored one: the identifier may
-- be set or replaced but never cleared.
UPDATE app_settings SET
    default_cash_account_id=?1,
    default_mobile_money_account_id=?2,
    default_revenue_account_id=?3,
    default_ar_account_id=?4,
    default_usd_to_sos_rate=?5,
    low_stock_threshold=?6,
    default_ap_account_id=?7,
    default_inventory_account_id=?8,
    default_cogs_account_id=?9,
    logo_path=?10,
    business_name=?11,
    default_discount_account_id=?12,
    default_general_expense_account_id=?13,
    business_address=?14,
    business_phone=?15,
    tax_id=?16,
    default_opening_balance_equity_account_id=?17,
    device_identifier=COALESCE(?18, device_identifier),
    tax_rate_bps=?19,
    tax_label=?20,
    default_tax_payable_account_id=?21
WHERE id=1
