// Products with stock, sales, invoices and their payments recorded through
// the bridge, booked to the default accounts the seeded chart sets, as the
// screens record them.
import type { RunningBridge } from "./bridge";

export interface StockedProduct {
  name: string;
  priceCents: number;
  costCents?: number;
  stock?: number;
  taxable?: boolean;
}

interface Defaults {
  default_ar_account_id: number;
  default_cash_account_id: number;
  default_mobile_money_account_id: number;
  default_revenue_account_id: number;
  default_cogs_account_id: number;
  default_inventory_account_id: number;
  default_discount_account_id: number;
  default_opening_balance_equity_account_id: number;
}

const settingsOf = async (bridge: RunningBridge) => (await bridge.invoke("get_settings")) as Defaults & Record<string, unknown>;

// The product's id; its opening stock is booked against the owner's equity.
export async function addStockedProduct(bridge: RunningBridge, userId: number, product: StockedProduct): Promise<number> {
  const settings = await settingsOf(bridge);
  return (await bridge.invoke("create_product", {
    input: {
      name: product.name,
      price_cents: product.priceCents,
      cost_cents: product.costCents ?? 0,
      currency: "USD",
      stock_qty: product.stock ?? 20,
      opening_stock_offset_account_id: settings.default_opening_balance_equity_account_id,
      inventory_account_id: settings.default_inventory_account_id,
      created_by: userId,
      is_taxable: product.taxable ?? true,
    },
  })) as number;
}

// Turns the shop's tax on at `bps` basis points, as the Settings screen does.
export async function setTaxRate(bridge: RunningBridge, bps: number): Promise<void> {
  const settings = await settingsOf(bridge);
  await bridge.invoke("update_settings", { settings: { ...settings, tax_rate_bps: bps } });
}

export interface Sale {
  lines: { productId: number; qty: number }[];
  method?: "cash" | "mobile_money";
  discountCents?: number;
  reference?: string | null;
  date?: string;
}

// The new sale's id; it is recorded by whoever the bridge's session holds.
export async function recordSale(bridge: RunningBridge, userId: number, sale: Sale): Promise<number> {
  const settings = await settingsOf(bridge);
  const method = sale.method ?? "cash";
  return (await bridge.invoke("record_sale", {
    input: {
      entry_date: sale.date ?? today(),
      cashier_id: userId,
      customer_id: null,
      items: sale.lines.map((line) => ({ product_id: line.productId, qty: line.qty, fulfillment_location: "store" })),
      payment_method: method,
      payment_account_id:
        method === "cash" ? settings.default_cash_account_id : settings.default_mobile_money_account_id,
      revenue_account_id: settings.default_revenue_account_id,
      currency: "USD",
      reference_number: sale.reference ?? null,
      cogs_account_id: settings.default_cogs_account_id,
      inventory_account_id: settings.default_inventory_account_id,
      discount_account_id: settings.default_discount_account_id,
      discount_cents: sale.discountCents ?? 0,
    },
  })) as number;
}

const today = () => new Date().toISOString().slice(0, 10);

// A customer and one sent invoice of `qty` × `productId` to them; the
// invoice's id.
export async function sendInvoice(
  bridge: RunningBridge,
  userId: number,
  invoice: { customer: string; productId: number; qty: number; unitPriceCents: number },
): Promise<number> {
  const settings = await settingsOf(bridge);
  const customerId = (await bridge.invoke("create_customer", {
    input: { name: invoice.customer, phone: "061 000 0000", currency: "USD", opening_balance_cents: 0, created_by: userId },
  })) as number;
  const invoiceId = (await bridge.invoke("create_draft_invoice", {
    input: {
      customer_id: customerId,
      invoice_date: today(),
      currency: "USD",
      items: [{ description: "Goods", qty: invoice.qty, unit_price_cents: invoice.unitPriceCents, product_id: invoice.productId }],
    },
  })) as number;
  await bridge.invoke("send_invoice", {
    input: {
      invoice_id: invoiceId,
      entry_date: today(),
      ar_account_id: settings.default_ar_account_id,
      revenue_account_id: settings.default_revenue_account_id,
      cogs_account_id: settings.default_cogs_account_id,
      inventory_account_id: settings.default_inventory_account_id,
      created_by: userId,
      discount_account_id: settings.default_discount_account_id,
    },
  });
  return invoiceId;
}

// A payment against a sent invoice; its id.
export async function payInvoice(
  bridge: RunningBridge,
  userId: number,
  payment: { invoiceId: number; amountCents: number; method?: "cash" | "mobile_money"; reference?: string | null },
): Promise<number> {
  const settings = await settingsOf(bridge);
  const method = payment.method ?? "cash";
  return (await bridge.invoke("record_payment", {
    input: {
      invoice_id: payment.invoiceId,
      payment_date: today(),
      amount_cents: payment.amountCents,
      currency: "USD",
      method,
      reference_number: payment.reference ?? null,
      ar_account_id: settings.default_ar_account_id,
      payment_account_id:
        method === "cash" ? settings.default_cash_account_id : settings.default_mobile_money_account_id,
      created_by: userId,
    },
  })) as number;
}
