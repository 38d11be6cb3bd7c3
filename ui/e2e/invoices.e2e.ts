// The invoice screens against the command bridge: a draft with a stock hint
// sent, part paid, credited and paid off, the customer's balance and the
// receivable account checked after each step; a sent invoice voided; a draft
// deleted only after the confirmation; the editor's refusals; what a
// cashier is not offered; and a failed read told apart from a missing invoice.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { CustomersPage } from "./pages/customersPage";
import { InvoiceDetailPage } from "./pages/invoiceDetailPage";
import { InvoicesPage } from "./pages/invoicesPage";
import { launchBrowser, screenshot } from "./support/browser";
import { laptopScreenshot } from "./support/review";
import { signedInAs, type SignedIn, type StaffRole } from "./support/signedIn";

interface Settings {
  default_ar_account_id: number;
  default_inventory_account_id: number;
  default_opening_balance_equity_account_id: number;
  [key: string]: unknown;
}

interface Detail {
  id: number;
  status: string;
  total_cents: number;
  amount_paid_cents: number;
  amount_credited_cents: number;
  tax_cents: number;
  discount_cents: number;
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

interface Shop {
  current: SignedIn;
  customer: number;
  rice: number;
  settings: Settings;
}

// A customer, a product with three in the store, and a 5% tax.
async function openShop(role: StaffRole = "owner"): Promise<Shop> {
  const current = await signedInAs(browser, role);
  session = current;
  // The bridge shares the window's session: the owner sets the shop up, then
  // the role under test is signed in again.
  await current.bridge.invoke("login", { pin: current.staff.owner.pin });
  const stored = (await current.bridge.invoke("get_settings")) as Settings;
  const settings = { ...stored, tax_rate_bps: 500, tax_label: "VAT" };
  await current.bridge.invoke("update_settings", { settings });
  const customer = (await current.bridge.invoke("create_customer", {
    input: { name: "Hodan Grocery", phone: "061 555 0101", currency: "USD", opening_balance_cents: 0, created_by: current.user.id },
  })) as number;
  const rice = (await current.bridge.invoke("create_product", {
    input: {
      name: "Rice bag",
      price_cents: 2_500,
      cost_cents: 1_500,
      currency: "USD",
      stock_qty: 3,
      opening_stock_offset_account_id: settings.default_opening_balance_equity_account_id,
      inventory_account_id: settings.default_inventory_account_id,
      created_by: current.user.id,
    },
  })) as number;
  await current.bridge.invoke("login", { pin: current.user.pin });
  return { current, customer, rice, settings };
}

// A draft of one line to the shop's customer, opened on its detail screen.
async function openDraft(
  shop: Shop,
  item: { description: string; qty: number; unit_price_cents: number; product_id: number | null },
): Promise<{ id: number; detail: InvoiceDetailPage }> {
  const id = (await shop.current.bridge.invoke("create_draft_invoice", {
    input: {
      customer_id: shop.customer,
      invoice_date: "2026-01-05",
      currency: "USD",
      items: [{ ...item, fulfillment_location: "store" }],
      discount_cents: 0,
    },
  })) as number;
  await shop.current.shell.visit(`/invoices/${id}`);
  const detail = new InvoiceDetailPage(shop.current.page);
  await detail.waitFor(id, "Hodan Grocery");
  return { id, detail };
}

const detailOf = async ({ current }: Shop, invoiceId: number) =>
  (await current.bridge.invoke("get_invoice_detail", { invoiceId })) as Detail;

const customerBalance = async ({ current, customer }: Shop) =>
  ((await current.bridge.invoke("get_customer_detail", { input: { customerId: customer } })) as { balance_cents: number })
    .balance_cents;

// The receivable account's debits less credits, from the trial balance.
async function receivable({ current, settings }: Shop): Promise<number> {
  const rows = (await current.bridge.invoke("get_trial_balance")) as {
    account_id: number;
    total_debits: number;
    total_credits: number;
  }[];
  const row = rows.find((each) => each.account_id === settings.default_ar_account_id);
  return row ? row.total_debits - row.total_credits : 0;
}

const storeStock = async ({ current, rice }: Shop) =>
  ((await current.bridge.invoke("list_products")) as { id: number; stock_qty: number }[]).find((each) => each.id === rice)!
    .stock_qty;

// What the invoice still asks for, as the customer, the receivable and the
// invoice itself each say it.
async function owed(shop: Shop, invoiceId: number) {
  const detail = await detailOf(shop, invoiceId);
  return {
    customer: await customerBalance(shop),
    receivable: await receivable(shop),
    invoice: detail.total_cents - detail.amount_paid_cents - detail.amount_credited_cents,
  };
}

const dollars = (cents: number) => `$${(cents / 100).toFixed(2)}`;

async function draftThroughTheEditor(shop: Shop): Promise<number> {
  const list = new InvoicesPage(shop.current.page);
  await list.open();
  await shop.current.page.getByText("No invoices yet — create one above.").waitFor();
  await list.openNew();
  await list.chooseCustomer("Hodan Grocery");
  await list.fillLine(1, { product: "Rice bag", qty: "4" });
  // The price follows the product; the hint warns of the short store.
  await expect.poll(() => list.line(1).locator("#invoice-line-1-price").inputValue()).toBe("25.00");
  await list.line(1).getByText("Only 3 in store — sending will fail until restocked").waitFor();
  await list.location(1, "Warehouse");
  await list.line(1).getByText("Only 0 in warehouse — sending will fail until restocked").waitFor();
  await list.location(1, "Store");
  await list.fillLine(1, { qty: "2" });
  await list.line(1).getByText("3 in store", { exact: true }).waitFor();
  await list.fillLine(2, { description: "Delivery", qty: "1", price: "10" });
  await list.discount("5");
  // 60.00 less 5.00; VAT on each line after its share of the discount:
  // 50.00 − 4.17 → 2.29, 10.00 − 0.83 → 0.46.
  await expect.poll(() => list.totalRows()).toEqual([
    ["Subtotal", "60.00"],
    ["Discount", "-5.00"],
    ["VAT (5%)", "2.75"],
    ["Total", "57.75"],
  ]);
  await screenshot(shop.current.page, "invoice-editor");
  await list.button("Create draft").click();
  await list.panel().waitFor({ state: "hidden" });

  const [invoice] = (await shop.current.bridge.invoke("list_invoices")) as Detail[];
  // The program's totals are the ones previewed.
  expect(invoice).toMatchObject({ status: "draft", total_cents: 5_775, discount_cents: 500, tax_cents: 275 });
  await expect
    .poll(async () => {
      const row = (await list.rows())[0] ?? [];
      return [row[0], row[2], row[3], row[4]];
    })
    .toEqual(["Hodan Grocery", "57.75", "57.75", "Draft"]);
  await screenshot(shop.current.page, "invoices-list");
  return invoice.id;
}

describe("an invoice's life", () => {
  it("goes from draft to sent, part paid, credited and paid, with the balances agreeing at each step", async () => {
    const shop = await openShop();
    const id = await draftThroughTheEditor(shop);
    // A draft posts nothing.
    expect(await owed(shop, id)).toMatchObject({ customer: 0, receivable: 0 });

    const page = shop.current.page;
    await page.getByRole("link", { name: "Hodan Grocery", exact: true }).click();
    const detail = new InvoiceDetailPage(page);
    await detail.waitFor(id, "Hodan Grocery");
    await expect.poll(() => detail.lines()).toEqual([
      ["Rice bag", "2", "$25.00", "$50.00"],
      ["Delivery", "1", "$10.00", "$10.00"],
      ["Subtotal", "$60.00"],
      ["Discount", "-$5.00"],
      ["VAT (5%)", "$2.75"],
      ["Total", "$57.75"],
      ["Paid", "$0.00"],
      ["Balance", "$57.75"],
    ]);
    await screenshot(page, "invoice-draft");

    await detail.button("Send this invoice").click();
    await detail.paymentForm().waitFor();
    expect((await detailOf(shop, id)).status).toBe("sent");
    expect(await owed(shop, id)).toEqual({ customer: 5_775, receivable: 5_775, invoice: 5_775 });
    expect(await storeStock(shop)).toBe(1);

    // Cash is received into the default cash account without choosing it.
    await detail.pay("20");
    await page.getByRole("cell", { name: "Cash", exact: true }).waitFor();
    expect(await owed(shop, id)).toEqual({ customer: 3_775, receivable: 3_775, invoice: 3_775 });
    await expect.poll(() => detail.figure("Balance")).toBe("$37.75");
    await screenshot(page, "invoice-part-paid");

    await detail.button("Print").click();
    const printed = page.getByRole("dialog");
    await printed.getByText(`No. ${String(id).padStart(6, "0")}`, { exact: true }).first().waitFor();
    await printed.getByText("Balance Due", { exact: true }).first().waitFor();
    // The copy that prints sits outside the page's root, under its own id.
    await expect.poll(() => page.locator("#invoice-print-area").getByText("$37.75").count()).toBeGreaterThan(0);
    await screenshot(page, "invoice-printed");
    await printed.getByRole("button", { name: "Close", exact: true }).first().click();
    await printed.waitFor({ state: "detached" });

    await detail.credit({ "Rice bag": "1" }, "Torn bag");
    await page.getByText('— "Torn bag"').waitFor();
    await page.getByText("1× Rice bag").waitFor();
    const credited = await owed(shop, id);
    // One bag of 25.00 less its discount share, with its VAT, comes off what
    // the customer, the receivable and the invoice itself say is owed.
    expect(credited.customer).toBeLessThan(3_775);
    expect(credited).toEqual({ customer: credited.customer, receivable: credited.customer, invoice: credited.customer });
    const creditNote = 3_775 - credited.customer;
    expect((await detailOf(shop, id)).amount_credited_cents).toBe(creditNote);
    expect(await storeStock(shop)).toBe(2);
    await expect.poll(() => detail.figure("Balance")).toBe(dollars(credited.customer));
    await expect.poll(() => detail.figure("Credited")).toBe(dollars(creditNote));
    await screenshot(page, "invoice-credited");

    await detail.button("Print").click();
    await page.getByRole("dialog").getByText("Balance Due", { exact: true }).first().waitFor();
    await expect.poll(() => detail.printedFigure("Paid")).toBe("$20.00");
    await expect.poll(() => detail.printedFigure("Credited")).toBe(dollars(creditNote));
    await expect.poll(() => detail.printedFigure("Balance Due")).toBe(dollars(credited.customer));
    await screenshot(page, "invoice-credited-printed");
    await page.getByRole("dialog").getByRole("button", { name: "Close", exact: true }).first().click();
    await page.getByRole("dialog").waitFor({ state: "detached" });

    // The list's balance follows the credit note too.
    const list = new InvoicesPage(page);
    await list.open();
    // The list shows what it held before while it re-reads.
    await expect
      .poll(async () => {
        const listed = (await list.rows())[0] ?? [];
        return [listed[0], listed[3]];
      })
      .toEqual(["Hodan Grocery", dollars(credited.customer).slice(1)]);
    await page.getByRole("link", { name: "Hodan Grocery", exact: true }).click();
    await detail.waitFor(id, "Hodan Grocery");

    await detail.pay(dollars(credited.customer).slice(1), { reference: "RCPT-7" });
    await page.getByText("Paid", { exact: true }).first().waitFor();
    await detail.paymentForm().waitFor({ state: "detached" });
    expect((await detailOf(shop, id)).status).toBe("paid");
    expect(await owed(shop, id)).toEqual({ customer: 0, receivable: 0, invoice: 0 });
    await expect.poll(() => detail.figure("Balance")).toBe("$0.00");
    // A paid invoice may still be credited; it takes no payment and no void.
    await detail.creditForm().waitFor();
    await expect.poll(() => detail.button("Void invoice").count()).toBe(0);
    await screenshot(page, "invoice-paid");
  });

  it("voids a sent invoice after the confirmation, reversing the receivable and the stock", async () => {
    const shop = await openShop();
    const { id, detail } = await openDraft(shop, { description: "", qty: 2, unit_price_cents: 2_500, product_id: shop.rice });
    await detail.button("Send this invoice").click();
    await detail.paymentForm().waitFor();
    expect(await owed(shop, id)).toEqual({ customer: 5_250, receivable: 5_250, invoice: 5_250 });

    await detail.confirming("Void invoice", false);
    expect((await detailOf(shop, id)).status).toBe("sent");
    await detail.confirming("Void invoice", true);
    await detail.paymentForm().waitFor({ state: "detached" });
    expect((await detailOf(shop, id)).status).toBe("void");
    expect(await customerBalance(shop)).toBe(0);
    expect(await receivable(shop)).toBe(0);
    expect(await storeStock(shop)).toBe(3);
    // Nothing is offered on a void invoice but its tables and the print.
    await expect.poll(() => detail.creditForm().count()).toBe(0);
    await screenshot(shop.current.page, "invoice-void");
  });
});

describe("a draft", () => {
  it("is deleted only once the confirmation is accepted", async () => {
    const shop = await openShop();
    const { id, detail } = await openDraft(shop, { description: "Delivery", qty: 1, unit_price_cents: 1_000, product_id: null });

    await detail.confirming("Delete draft", false);
    expect(((await shop.current.bridge.invoke("list_invoices")) as Detail[]).map((each) => each.id)).toEqual([id]);
    await detail.confirming("Delete draft", true);
    await shop.current.shell.waitForPath("/invoices");
    expect(await shop.current.bridge.invoke("list_invoices")).toEqual([]);
  });

  it("is edited in the editor, keeping what the program stored", async () => {
    const shop = await openShop();
    const { id, detail } = await openDraft(shop, { description: "Delivery", qty: 1, unit_price_cents: 1_000, product_id: null });
    await detail.button("Edit invoice").click();
    const editor = new InvoicesPage(shop.current.page);
    await editor.panel().getByRole("heading", { name: `Edit invoice #${id}` }).waitFor();
    await expect.poll(() => editor.line(1).locator("#invoice-line-1-price").inputValue()).toBe("10.00");
    await editor.fillLine(1, { qty: "3" });
    await editor.button("Save changes").click();
    await editor.panel().waitFor({ state: "hidden" });
    await expect.poll(() => detail.figure("Subtotal")).toBe("$30.00");
    expect(await detailOf(shop, id)).toMatchObject({ total_cents: 3_150, tax_cents: 150 });
  });
});

describe("the editor", () => {
  it.each([
    { name: "an empty quantity", line: { description: "Tea", qty: "", price: "5" }, refusal: "enter the quantity" },
    { name: "a price with no description", line: { description: "", qty: "1", price: "5" }, refusal: "describe the line or link a product" },
  ])("refuses $name beside its buttons and stores nothing", async ({ line, refusal }) => {
    const shop = await openShop();
    const list = new InvoicesPage(shop.current.page);
    await list.open();
    await list.openNew();
    await list.chooseCustomer("Hodan Grocery");
    await list.fillLine(1, line);
    await list.button("Create draft").click();
    await list.refusal().getByText(refusal, { exact: true }).waitFor();
    expect(await shop.current.bridge.invoke("list_invoices")).toEqual([]);
  });

  it("is opened from a customer's row with the customer chosen", async () => {
    const shop = await openShop();
    const customers = new CustomersPage(shop.current.page);
    await customers.open();
    await customers.row("Hodan Grocery").getByRole("button", { name: "Actions for Hodan Grocery" }).click();
    await shop.current.page.getByRole("menuitem", { name: "Create invoice", exact: true }).click();
    const editor = new InvoicesPage(shop.current.page);
    await editor.panel().getByRole("heading", { name: "New invoice" }).waitFor();
    await expect.poll(() => editor.panel().getByLabel("Customer", { exact: true }).textContent()).toBe("Hodan Grocery");
    await editor.fillLine(1, { description: "Delivery", qty: "1", price: "10" });
    await editor.button("Create draft").click();
    await editor.panel().waitFor({ state: "hidden" });
    expect(await shop.current.bridge.invoke("list_invoices")).toMatchObject([{ customer_id: shop.customer, status: "draft" }]);
  });
});

describe("a cashier", () => {
  it("sends and takes payments but is offered neither the void nor the credit note", async () => {
    const shop = await openShop("cashier");
    const { detail } = await openDraft(shop, { description: "Delivery", qty: 1, unit_price_cents: 1_000, product_id: null });
    await detail.button("Send this invoice").click();
    await detail.paymentForm().waitFor();
    await expect.poll(() => detail.button("Void invoice").count()).toBe(0);
    await expect.poll(() => detail.creditForm().count()).toBe(0);
  });
});

describe("an invoice that cannot be read", () => {
  it("shows the failure with Try again, not that the invoice does not exist, and the invoice once it reads", async () => {
    const shop = await openShop();
    const id = (await shop.current.bridge.invoke("create_draft_invoice", {
      input: {
        customer_id: shop.customer,
        invoice_date: "2026-01-05",
        currency: "USD",
        items: [{ description: "Delivery", qty: 1, unit_price_cents: 1_000, product_id: null, fulfillment_location: "store" }],
        discount_cents: 0,
      },
    })) as number;
    let failing = true;
    await shop.current.page.route("**/invoke/get_invoice_detail", (route) =>
      failing
        ? route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("repository error: database is locked") })
        : route.continue(),
    );
    await shop.current.shell.visit(`/invoices/${id}`);
    // The read is retried three times (1 s, 2 s, 4 s) before it gives up.
    await shop.current.page.getByText("repository error: database is locked", { exact: true }).waitFor({ timeout: 20_000 });
    expect(await shop.current.page.getByText("Invoice not found.", { exact: true }).count()).toBe(0);
    await laptopScreenshot(shop.current.page, "invoice-detail-failed");

    failing = false;
    await shop.current.page.getByRole("button", { name: "Try again", exact: true }).click();
    await new InvoiceDetailPage(shop.current.page).waitFor(id, "Hodan Grocery");
  });
});

describe("loads that fail", () => {
  it("show the program's text with Try again on the list, and an unknown invoice says so", async () => {
    const shop = await openShop();
    await shop.current.shell.visit("/invoices/999");
    await shop.current.page.getByText("Invoice not found.", { exact: true }).waitFor();

    await shop.current.bridge.invoke("logout");
    await shop.current.shell.visit("/invoices");
    await shop.current.page.getByText("invalid input: not logged in", { exact: true }).waitFor({ timeout: 20_000 });
    await expect.poll(() => shop.current.page.getByText("No invoices yet — create one above.").count()).toBe(0);
    await shop.current.bridge.invoke("login", { pin: shop.current.user.pin });
    await shop.current.page.getByRole("button", { name: "Try again" }).click();
    await shop.current.page.getByText("No invoices yet — create one above.").waitFor();
  });
});
