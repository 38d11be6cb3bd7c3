import { describe, expect, it } from "vitest";

import type { AppSettings } from "./commands";
import { mergeChangedSettings, primaryLogoAddress, taxLabel } from "./settings";

const settings = (changes: Partial<AppSettings> = {}): AppSettings => ({
  default_cash_account_id: 1,
  default_mobile_money_account_id: 2,
  default_revenue_account_id: 3,
  default_ar_account_id: 4,
  default_usd_to_sos_rate: null,
  low_stock_threshold: 5,
  default_ap_account_id: 5,
  default_inventory_account_id: 6,
  default_cogs_account_id: 7,
  logo_path: null,
  business_name: "Hodan Shop",
  default_discount_account_id: 8,
  default_general_expense_account_id: 9,
  business_address: null,
  business_phone: null,
  tax_id: null,
  default_opening_balance_equity_account_id: 10,
  device_identifier: "device-1",
  tax_rate_bps: 0,
  tax_label: "Tax",
  default_tax_payable_account_id: null,
  ...changes,
});

describe("mergeChangedSettings", () => {
  it("keeps what another terminal stored in the fields this screen left alone", () => {
    const base = settings();
    const stored = settings({ low_stock_threshold: 9, logo_path: "/data/business_logo.png" });
    const edited = settings({ business_name: "Hodan Store" });
    expect(mergeChangedSettings(stored, base, edited)).toEqual(
      settings({ business_name: "Hodan Store", low_stock_threshold: 9, logo_path: "/data/business_logo.png" }),
    );
  });

  it("applies a field cleared on this screen over the stored value", () => {
    const merged = mergeChangedSettings(
      settings({ business_phone: "061 234 5678" }),
      settings({ business_phone: "061 234 5678" }),
      settings({ business_phone: null }),
    );
    expect(merged.business_phone).toBeNull();
  });

  it("sends the stored record unchanged when nothing was edited", () => {
    const stored = settings({ tax_rate_bps: 500, default_tax_payable_account_id: 11 });
    expect(mergeChangedSettings(stored, settings(), settings())).toEqual(stored);
  });
});

describe("primaryLogoAddress", () => {
  it.each([
    ["a primary with a stored logo", { role: "primary" as const }, "/data/business_logo.png",
      "asset://localhost/%2Fdata%2Fbusiness_logo.png"],
    ["a primary without a logo", { role: "primary" as const }, null, null],
    ["a primary with an empty path", { role: "primary" as const }, "", null],
    ["a secondary, whatever is stored", { role: "secondary" as const, primary_ip: "192.168.1.20", primary_port: 8420,
      device_token: "t" }, null, "http://192.168.1.20:8420/logo"],
  ])("%s", (_case, role, logoPath, expected) => {
    expect(primaryLogoAddress({ logo_path: logoPath }, role)).toBe(expected);
  });
});

describe("taxLabel", () => {
  it.each([
    ["the shop's own name", "VAT", "VAT"],
    ["a name with spaces around it", "  GST ", "GST"],
    ["an empty name", "", "Tax"],
    ["only spaces", "   ", "Tax"],
  ])("%s", (_case, label, expected) => {
    expect(taxLabel({ tax_label: label })).toBe(expected);
  });

  it("says Tax while the settings are not read", () => {
    expect(taxLabel(undefined)).toBe("Tax");
  });
});
