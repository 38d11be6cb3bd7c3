// The register against the command bridge: sales rung up by scan, tap and
// numpad, with a discount and a tax, paid in cash or by a mobile-money
// notification offered at the register; each checked through the program's
// own record of the sale, its journal entry and the stock it took.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { RegisterPage } from "./pages/registerPage";
import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn, type StaffRole } from "./support/signedIn";

interface Settings extends Record<string, unknown> {
  default_cash_account_id: number | null;
  default_mobile_money_account_id: number | null;
  default_revenue_account_id: number | null;
  default_cogs_account_id: number | null;
  default_inventory_account_id: number | null;
  default_discount_account_id: number | null;
  default_tax_payable_account_id: number | null;
}

interface SaleDetail {
  id: number;
  customer_id: number | null;
  total_cents: number;
  payment_method: string;
  reference_number: string | null;
  discount_cents: number;
  tax_cents: number;
  tax_rate_bps: number;
  items: { product_name: string; qty: number; unit_price_cents: number; tax_cents: number }[];
}

interface ListedProduct {
  id: number;
  name: string;
  stock_qty: number;
  warehouse_qty: number;
}

let browser: Browser;
let session: SignedIn | undefined;

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

afterEach(async () => {
  await session?.close();
  session = undefined;
});

const settingsOf = async (current: SignedIn) => (await current.bridge.invoke("get_settings")) as Settings;

async function changeSettings(current: SignedIn, change: Partial<Settings> & Record<string, unknown>) {
  await current.bridge.invoke("update_settings", { settings: { ...(await settingsOf(current)), ...change } });
}

interface SeedProduct {
  name: string;
  sku?: string;
  price: number;
  cost?: number;
  stock: number;
  taxable?: boolean;
}

// Products made through the program, their opening stock valued at cost
// against the owner's equity, as the Products screen would.
async function seedProducts(current: SignedIn, products: SeedProduct[]) {
  const settings = await settingsOf(current);
  for (const product of products) {
    await current.bridge.invoke("create_product", {
      input: {
        sku: product.sku ?? null,
        name: product.name,
        price_cents: product.price,
        cost_cents: product.cost ?? 0,
        currency: "USD",
        stock_qty: product.stock,
        opening_stock_offset_account_id: product.cost ? settings.default_opening_balance_equity_account_id : null,
        inventory_account_id: product.cost ? settings.default_inventory_account_id : null,
        created_by: current.user.id,
        is_taxable: product.taxable ?? true,
      },
    });
  }
}

async function openRegister(
  role: StaffRole,
  products: SeedProduct[],
  settings: Record<string, unknown> = {},
  prepare: (current: SignedIn) => Promise<void> = async () => {},
) {
  session = await signedInAs(browser, role, { businessName: "Hodan Traders" });
  // The bridge's one session is the browser's, so this runs as `role`.
  await seedProducts(session, products);
  if (Object.keys(settings).length > 0) await changeSettings(session, settings);
  await prepare(session);
  const register = new RegisterPage(session.page);
  // A cashier starts on the register, which read the catalogue before it was stocked.
  if (role === "cashier") await session.shell.visit("/products");
  await register.open();
  // A scan looks in the catalogue shown, which may be one read before the
  // products were made until the register's own read comes back.
  for (const product of products) await register.grid().getByRole("button").filter({ hasText: product.name }).first().waitFor();
  return { ...session, register };
}

const saleDetail = async (current: SignedIn, saleId: number) =>
  (await current.bridge.invoke("get_sale_detail", { input: { entryId: saleId } })) as SaleDetail;

const listed = async (current: SignedIn, name: string) =>
  ((await current.bridge.invoke("list_products")) as ListedProduct[]).find((product) => product.name === name)!;

const saleIdOnReceipt = async (register: RegisterPage) => {
  await register.receipt().getByText(/Sale #\d+/).first().waitFor();
  return Number(/Sale #(\d+)/.exec((await register.receipt().textContent()) ?? "")?.[1]);
};

const TEA = { name: "Tea", sku: "TEA-1", price: 999, cost: 400, stock: 10 };
const RICE = { name: "Rice 5kg", sku: "RICE-5", price: 1250, cost: 800, stock: 5, taxable: false };

describe("a cash sale", () => {
  it("rings up two products by scan and numpad with 10 % off and a 5 % tax, and the program records the figures shown", { timeout: 120_000 }, async () => {
    const { register, page, bridge } = await openRegister("owner", [TEA, RICE], { tax_rate_bps: 500, tax_label: "VAT" });
    await register.scan("tea-1");
    await register.scan("RICE-5");
    await register.scan("Tea-1");
    await expect.poll(() => register.lineTexts()).toEqual(["Tea × 2 $19.98", "Rice 5kg × 1 $12.50"]);
    // Choosing the tea line makes the next key start a new quantity.
    await register.selectLine("Tea");
    await register.pressKeys("3");
    await expect.poll(() => register.lineText("Tea")).toBe("Tea × 3 $29.97");

    // Subtotal 29.97 + 12.50 = 42.47; 10 % is 424.7 → 425 cents. Spread by
    // amount: tea 2997 × 425 / 4247 = 299.9 → 299 + the leftover cent = 300,
    // rice 125. Tax on the tea only: (2997 − 300) × 5 % = 134.85 → 135.
    // Total 4247 − 425 + 135 = 3957.
    await register.setDiscount("%", "10");
    await register.panel().getByText("You're taking $4.25 off").waitFor();
    await expect.poll(() => register.panel().getByText("VAT (5%)").isVisible()).toBe(true);
    await expect.poll(() => register.total().textContent()).toBe("$39.57");
    await expect.poll(() => register.continueButton().textContent()).toBe("Continue to Payment — $39.57");

    await register.toPayment();
    await register.newCustomer("Faadumo Ali", "0615550147");
    await expect.poll(() => register.panel().getByLabel("Customer").textContent()).toContain("Faadumo Ali");
    await expect.poll(() => register.summary().getByRole("listitem").allInnerTexts()).toEqual([
      "Tea × 3\n$29.97",
      "Rice 5kg × 1\n$12.50",
      "Discount\n-$4.25",
      "VAT (5%)\n$1.35",
      "Total\n$39.57",
    ]);
    await expect.poll(() => register.checkoutButton().textContent()).toBe("Checkout — $39.57");
    await screenshot(page, "register-payment");
    await register.checkout();
    // The keyboard is back on the scan field: a scan while the receipt shows
    // starts the next order.
    await expect.poll(() => register.sku().evaluate((field) => field === document.activeElement)).toBe(true);
    await page.keyboard.type("rice-5");
    await page.keyboard.press("Enter");

    const saleId = await saleIdOnReceipt(register);
    await expect.poll(() => register.documentRows(register.receipt())).toEqual([
      "Tea × 3 | $29.97",
      "Rice 5kg × 1 | $12.50",
      "Subtotal | $42.47",
      "Discount | -$4.25",
      "VAT (5%) | $1.35",
      "Total | $39.57",
    ]);
    await screenshot(page, "register-receipt");

    // The program's sale and its entry carry the same figures.
    const sale = await saleDetail(session!, saleId);
    const customers = (await bridge.invoke("list_customers")) as { id: number; name: string; phone: string }[];
    expect(customers.map(({ name, phone }) => ({ name, phone }))).toEqual([{ name: "Faadumo Ali", phone: "0615550147" }]);
    expect(sale).toMatchObject({
      customer_id: customers[0].id,
      total_cents: 3957,
      discount_cents: 425,
      tax_cents: 135,
      tax_rate_bps: 500,
      payment_method: "cash",
      reference_number: null,
    });
    expect(sale.items.map(({ product_name, qty, tax_cents }) => [product_name, qty, tax_cents])).toEqual([
      ["Tea", 3, 135],
      ["Rice 5kg", 1, 0],
    ]);
    const settings = await settingsOf(session!);
    const entries = (await bridge.invoke("list_journal_entries")) as { id: number; source_type: string | null; source_id: number | null }[];
    const entry = entries.find((each) => each.source_type === "sale" && each.source_id === saleId)!;
    const detail = (await bridge.invoke("get_journal_entry_detail", { input: { entryId: entry.id } })) as {
      lines: { account_id: number; debit_cents: number; credit_cents: number }[];
    };
    const posted = (account: number | null) =>
      detail.lines.filter((line) => line.account_id === account).map((line) => [line.debit_cents, line.credit_cents]);
    // Cost: 3 × 4.00 + 8.00 = 20.00.
    expect(posted(settings.default_cash_account_id)).toEqual([[3957, 0]]);
    expect(posted(settings.default_discount_account_id)).toEqual([[425, 0]]);
    expect(posted(settings.default_revenue_account_id)).toEqual([[0, 4247]]);
    expect(posted(settings.default_tax_payable_account_id)).toEqual([[0, 135]]);
    expect(posted(settings.default_cogs_account_id)).toEqual([[2000, 0]]);
    expect(posted(settings.default_inventory_account_id)).toEqual([[0, 2000]]);

    // Only the receipt prints, with the same rows.
    await expect.poll(() => register.documentRows(register.printArea())).toEqual(await register.documentRows(register.receipt()));
    await page.emulateMedia({ media: "print" });
    await expect.poll(() => register.printArea().isVisible()).toBe(true);
    await expect.poll(() => register.printArea().textContent()).toContain(`Sale #${saleId}`);
    await expect.poll(() => register.printArea().textContent()).toContain("Hodan Traders");
    await expect.poll(() => register.printArea().textContent()).toContain("Paid by Cash");
    const hiddenWhenPrinting = await page.locator('section[aria-label="Order panel"]').evaluate((panel) => getComputedStyle(panel).visibility);
    expect(hiddenWhenPrinting).toBe("hidden");
    await screenshot(page, "register-receipt-print");
    const pdf = await page.pdf({ format: "A5" });
    expect(pdf.subarray(0, 5).toString()).toBe("%PDF-");
    await page.emulateMedia({ media: "screen" });

    // Printing names the document while the dialog runs and then restores the title.
    const pageTitle = await page.title();
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { printedTitles: string[] }).printedTitles = seen;
      window.print = () => void seen.push(document.title);
    });
    await register.panel().getByRole("button", { name: "Print", exact: true }).click();
    await expect.poll(() => page.evaluate(() => (window as unknown as { printedTitles: string[] }).printedTitles)).toEqual([
      `Receipt-${saleId}`,
    ]);
    await expect.poll(() => page.title()).toBe(pageTitle);

    // The order scanned while the receipt showed, with the discount as typed.
    await register.button("Start new order").click();
    await expect.poll(() => register.lineTexts()).toEqual(["Rice 5kg × 1 $12.50"]);
    await expect.poll(() => register.discount().inputValue()).toBe("10");
    await expect.poll(() => register.total().textContent()).toBe("$11.25");
  });
});

describe("scanning and the numpad", () => {
  it("finds a whole SKU whatever its case, says a miss for two seconds, and edits quantities by numpad and buttons", { timeout: 120_000 }, async () => {
    const kettle = { name: "Kettle", sku: "ABC-1", price: 2500, stock: 4 };
    // 1 in the store and 3 in the warehouse.
    const { register, page } = await openRegister("cashier", [kettle, { ...TEA, cost: 0 }], {}, async (current) => {
      await current.bridge.invoke("transfer_stock", {
        input: { product_id: (await listed(current, "Kettle")).id, qty: 3, direction: "to_warehouse", created_by: current.user.id },
      });
    });

    await register.scan("ABC");
    await register.lookupMessage().waitFor();
    await expect.poll(() => register.lookupMessage().textContent()).toBe('No product found for "ABC"');
    await expect.poll(() => register.sku().inputValue()).toBe("");
    await expect.poll(() => register.sku().evaluate((field) => field === document.activeElement)).toBe(true);
    await screenshot(page, "register-scan-miss");
    await register.lookupMessage().waitFor({ state: "detached", timeout: 3_000 });

    await register.scan("  abc-1 ");
    await expect.poll(() => register.lineTexts()).toEqual(["Kettle × 1 $25.00"]);
    await expect.poll(() => register.sku().evaluate((field) => field === document.activeElement)).toBe(true);

    // A new selection: "." then "5" reads 0.5, which leaves the quantity.
    await register.pressKeys(".", "5");
    await expect.poll(() => register.lineText("Kettle")).toBe("Kettle × 1 $25.00");
    await register.pressKeys("backspace", "backspace", "backspace", "2");
    await expect.poll(() => register.lineText("Kettle")).toBe("Kettle × 2 $50.00");
    await register.pressKeys("clear");
    await expect.poll(() => register.lineText("Kettle")).toBe("Kettle × 1 $25.00");
    // Clear leaves "1"; the next digit is appended.
    await register.pressKeys("2");
    await expect.poll(() => register.lineText("Kettle")).toBe("Kettle × 12 $300.00");

    // The keyboard reaches the numpad once it has focus.
    await register.numpad().focus();
    await page.keyboard.press("Backspace");
    await page.keyboard.press("3");
    await expect.poll(() => register.lineText("Kettle")).toBe("Kettle × 13 $325.00");

    await register.tapProduct("Tea");
    await register.pressKeys("2");
    await expect.poll(() => register.lineTexts()).toEqual(["Kettle × 13 $325.00", "Tea × 2 $19.98"]);
    await register.line("Tea").getByRole("button", { name: "Remove line" }).click();
    await expect.poll(() => register.numpad().getByRole("button", { name: "5" }).isDisabled()).toBe(true);
    await register.panel().getByText("Select an order line above to adjust its quantity.").waitFor();

    // Without the numpad: plus and minus, never below one, and the choice kept.
    await register.selectLine("Kettle");
    await register.pressKeys("clear");
    await register.button("Hide numpad").click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem("pos.showNumpad"))).toBe("false");
    const kettleLine = register.line("Kettle");
    await kettleLine.getByRole("button", { name: "Decrease quantity" }).click();
    await expect.poll(() => register.lineText("Kettle")).toBe("Kettle × 1 $25.00");
    await kettleLine.getByRole("button", { name: "Increase quantity" }).click();
    await expect.poll(() => register.lineText("Kettle")).toBe("Kettle × 2 $50.00");

    // From the warehouse: the line shows the listed stock there, and the sale takes it from there.
    await expect.poll(() => kettleLine.getByText(/ available$/).textContent()).toBe("1 available");
    await kettleLine.getByRole("button", { name: "Warehouse" }).click();
    await expect.poll(() => kettleLine.getByText(/ available$/).textContent()).toBe("3 available");
    await screenshot(page, "register-order");
    await register.toPayment();
    await register.checkout();
    await expect.poll(async () => (await listed(session!, "Kettle")).warehouse_qty).toBe(1);
    expect((await listed(session!, "Kettle")).stock_qty).toBe(1);
  });
});

describe("a long catalogue", () => {
  it("draws part of the grid, and a scroll, a tap, a scan and the keyboard still reach every product", { timeout: 120_000 }, async () => {
    const bolts = Array.from({ length: 200 }, (_, index) => {
      const number = String(index + 1).padStart(3, "0");
      return { name: `Bolt ${number}`, sku: `B-${number}`, price: 100 + index, stock: 5 };
    });
    const { register, page } = await openRegister("owner", [], {}, (current) => seedProducts(current, bolts));
    await register.cards().filter({ hasText: "Bolt 001" }).waitFor();
    await expect.poll(() => register.cards().count()).toBeLessThan(60);

    await register.scrollGrid("end");
    await register.tapProduct("Bolt 200");
    await expect.poll(() => register.lineTexts()).toEqual(["Bolt 200 × 1 $2.99"]);
    await expect.poll(() => register.cards().filter({ hasText: "Bolt 001" }).count()).toBe(0);
    // A scan looks in the whole catalogue, drawn or not.
    await register.scrollGrid("top");
    await register.scan("b-150");
    await expect.poll(() => register.lineTexts()).toEqual(["Bolt 200 × 1 $2.99", "Bolt 150 × 1 $2.49"]);
    await screenshot(page, "register-long-catalogue");

    // Tab walks card by card past the cards first drawn, and Enter adds the one it is on.
    await register.cards().filter({ hasText: "Bolt 001" }).focus();
    for (let card = 2; card <= 80; card += 1) {
      await page.keyboard.press("Tab");
      await expect.poll(() => register.focusedCard()).toBe(`Bolt ${String(card).padStart(3, "0")}`);
    }
    await page.keyboard.press("Enter");
    await expect.poll(() => register.lineTexts()).toEqual(["Bolt 200 × 1 $2.99", "Bolt 150 × 1 $2.49", "Bolt 080 × 1 $1.79"]);
  });
});

describe("a mobile-money sale", () => {
  it("is matched to the notification of its total that arrived in the last ten minutes", { timeout: 120_000 }, async () => {
    const { register, page, bridge } = await openRegister("owner", [TEA]);
    const notify = (amount: number, sender: string, key: string) =>
      bridge.invoke("record_sms_payment", {
        notification: { amount_cents: amount, sender_number: sender, sms_timestamp: "2026-03-01T10:00:00Z", idempotency_key: key },
      }) as Promise<number>;
    const matching = await notify(1998, "+252 61 555 0189", "sms-1");
    await notify(1999, "+252 61 555 0123", "sms-2");

    await register.tapProduct("Tea");
    await register.tapProduct("Tea");
    await register.toPayment();
    // Offered whatever the method; the one a cent off is not.
    await register.offers().first().waitFor();
    await expect.poll(() => register.offers().allInnerTexts()).toEqual([expect.stringContaining("$19.98 — key/last-2: 6 - 89")]);
    await register.offers().getByRole("button", { name: "Use this payment" }).click();
    await register.offers().getByRole("button", { name: "Selected ✓" }).waitFor();
    // Choosing it makes the sale a mobile-money one with the sender as reference.
    await expect.poll(() => register.panel().getByLabel("Payment method").textContent()).toContain("Mobile money");
    await expect.poll(() => register.panel().getByLabel("Reference").inputValue()).toBe("+252 61 555 0189");
    await screenshot(page, "register-mobile-money");
    await register.checkout();

    const saleId = await saleIdOnReceipt(register);
    expect(await saleDetail(session!, saleId)).toMatchObject({
      payment_method: "mobile_money",
      reference_number: "+252 61 555 0189",
      total_cents: 1998,
    });
    const pending = (await bridge.invoke("list_pending_sms_payments")) as { id: number }[];
    expect(pending.map((each) => each.id)).not.toContain(matching);
    expect(pending).toHaveLength(1);
    await expect.poll(() => register.receipt().textContent()).toContain("Paid by Mobile Money");
  });

  it("switching back to cash drops the chosen notification, so a cash sale is never matched", async () => {
    const { register, bridge } = await openRegister("owner", [TEA]);
    await bridge.invoke("record_sms_payment", {
      notification: { amount_cents: 999, sender_number: "0612345678", sms_timestamp: "2026-03-01T10:05:00Z", idempotency_key: "sms-3" },
    });
    await register.tapProduct("Tea");
    await register.toPayment();
    await register.offers().getByRole("button", { name: "Use this payment" }).click();
    await register.choose("Payment method", "Cash");
    await register.offers().getByRole("button", { name: "Use this payment" }).waitFor();
    await register.checkout();
    const saleId = await saleIdOnReceipt(register);
    expect(await saleDetail(session!, saleId)).toMatchObject({ payment_method: "cash", reference_number: null });
    expect(await bridge.invoke("list_pending_sms_payments")).toHaveLength(1);
  });
});

describe("a sale the program refuses or cannot take", () => {
  it("shows the program's text for too little stock and keeps the order", async () => {
    const { register, page, bridge } = await openRegister("cashier", [{ name: "Kettle", sku: "K-1", price: 2500, stock: 1 }]);
    await register.scan("k-1");
    await register.pressKeys("5");
    await register.toPayment();
    await register.checkoutButton().click();
    await register.refusal().waitFor();
    await expect.poll(() => register.refusal().textContent()).toContain("insufficient store stock for 'Kettle': have 1, need 5");
    await expect.poll(() => register.checkoutButton().textContent()).toBe("Checkout — $125.00");
    await screenshot(page, "register-refused");
    expect(await bridge.invoke("search_sales", {})).toEqual([]);
    expect((await listed(session!, "Kettle")).stock_qty).toBe(1);
    await register.button("Back to Register").click();
    await expect.poll(() => register.lineTexts()).toEqual(["Kettle × 5 $125.00"]);
  });

  it("without a default cash account says so and never sends the sale", async () => {
    const { register, page, bridge } = await openRegister("owner", [TEA], { default_cash_account_id: null });
    await register.tapProduct("Tea");
    await register.toPayment();
    await register.notice().filter({ hasText: "Default accounts for cash aren't set yet." }).waitFor();
    await expect.poll(() => register.notice().textContent()).toBe("Default accounts for cash aren't set yet. Configure in Settings.");
    await expect.poll(() => register.checkoutButton().isDisabled()).toBe(true);
    // Mobile money has its account, so it may go ahead.
    await register.choose("Payment method", "Mobile money");
    await expect.poll(() => register.checkoutButton().isDisabled()).toBe(false);
    await screenshot(page, "register-no-cash-account");
    expect(await bridge.invoke("search_sales", {})).toEqual([]);
  });
});
