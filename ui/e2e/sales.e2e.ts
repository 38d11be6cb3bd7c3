// A sale's detail page against the command bridge: a bookkeeper's partial
// refund checked in the sale, the stock and the refund's journal entry; a
// refund past what remains refused with the program's text, changing
// nothing; a cashier shown the sale and its refunds but no refund form; a
// sale that cannot be read shown as a failure, not as a missing sale.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { SaleDetailPage } from "./pages/saleDetailPage";
import { launchBrowser, screenshot } from "./support/browser";
import { laptopScreenshot } from "./support/review";
import { addStockedProduct, recordSale, setTaxRate } from "./support/trading";
import { signedInAs, type SignedIn, type StaffRole } from "./support/signedIn";

interface SaleDetail {
  total_cents: number;
  items: { product_name: string; qty: number; refunded_qty: number }[];
  refunds:
    | {
        id: number;
        journal_entry_id: number | null;
        gross_cents: number;
        discount_cents: number;
        tax_cents: number;
        total_cents: number;
        reason: string | null;
      }[]
    | null;
}

interface EntryLine {
  account_name: string;
  debit_cents: number;
  credit_cents: number;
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

// A shop with 5 % tax and a cash sale of 3 rice at $3.00 and 4 salt at
// $0.50 with $1.00 off, made by the owner; then `role` signed in on its page.
async function withSale(role: StaffRole, open = true) {
  session = await signedInAs(browser, role);
  const { bridge, staff } = session;
  // The window's one session: set the shop up as the owner, then hand it back.
  await bridge.invoke("login", { pin: staff.owner.pin });
  await setTaxRate(bridge, 500);
  const rice = await addStockedProduct(bridge, staff.owner.id, { name: "Rice", priceCents: 300, costCents: 150 });
  const salt = await addStockedProduct(bridge, staff.owner.id, { name: "Salt", priceCents: 50, costCents: 20 });
  const saleId = await recordSale(bridge, staff.owner.id, {
    lines: [
      { productId: rice, qty: 3 },
      { productId: salt, qty: 4 },
    ],
    discountCents: 100,
  });
  const entries = await journalCount(bridge);
  await bridge.invoke("login", { pin: staff[role].pin });
  const screen = new SaleDetailPage(session.page);
  if (open) await screen.open(saleId);
  return { ...session, screen, saleId, rice, salt, entries };
}

type Current = Awaited<ReturnType<typeof withSale>>;

const saleDetail = async (current: Current) =>
  (await current.bridge.invoke("get_sale_detail", { input: { entryId: current.saleId } })) as SaleDetail;
const stockOf = async (current: Current, id: number) =>
  ((await current.bridge.invoke("list_products")) as { id: number; stock_qty: number }[]).find((p) => p.id === id)!.stock_qty;
const entryLines = async (current: Current, entryId: number) =>
  (
    (await current.bridge.invoke("get_journal_entry_detail", { input: { entryId } })) as { lines: EntryLine[] }
  ).lines.map(({ account_name, debit_cents, credit_cents }) => ({ account_name, debit_cents, credit_cents }));
// Read as the owner: the journal is not a cashier's to read.
async function journalCount(bridge: SignedIn["bridge"]): Promise<number> {
  const page = await bridge.invoke("get_journal_entries_page", { request: { page: 1, page_size: 1 } });
  return (page as { total_count: number }).total_count;
}

describe("a sale's detail", () => {
  it("shows the lines and the totals the program recorded", async () => {
    const current = await withSale("bookkeeper");
    await expect.poll(() => current.screen.itemRows()).toEqual([
      ["Rice", "3", "$3.00", "", "$9.00"],
      ["Salt", "4", "$0.50", "", "$2.00"],
    ]);
    // $11.00 of goods, $1.00 off spread 82/18 cents, 5 % on $8.18 and $1.82.
    await expect.poll(() => current.screen.totals()).toEqual([
      ["Subtotal", "$11.00"],
      ["Discount", "-$1.00"],
      ["Tax (5%)", "$0.50"],
      ["Total", "$10.50"],
    ]);
    expect((await saleDetail(current)).total_cents).toBe(1050);
    await expect.poll(() => current.screen.accountSelect().textContent()).toBe("Cash");
  });
});

describe("a partial refund", () => {
  it("gives back two of three rice, restocks them and posts the reversal", async () => {
    const current = await withSale("bookkeeper");
    const { screen } = current;
    await screen.refundQty("Rice").fill("2");
    await screen.reason("  torn bag ");
    await screen.process();

    await screen.history().waitFor();
    const [refund] = (await saleDetail(current)).refunds!;
    expect(refund).toMatchObject({ reason: "torn bag", gross_cents: 600 });
    await expect.poll(() => screen.refunds()).toEqual([
      { headline: expect.stringMatching(/^\d{4}-\d{2}-\d{2} — "torn bag" · -\$\d+\.\d{2}$/), items: ["2 × Rice"] },
    ]);
    expect((await screen.refunds())[0].headline).toContain(`-$${(refund.total_cents / 100).toFixed(2)}`);
    // The fields are emptied and the line still has one to refund.
    await expect.poll(() => screen.refundQty("Rice").inputValue()).toBe("");
    await expect.poll(() => screen.form().getByLabel("Reason (optional)").inputValue()).toBe("");
    await screenshot(current.page, "sale-detail-refunded");

    const sale = await saleDetail(current);
    expect(sale.items.map((item) => [item.product_name, item.qty, item.refunded_qty])).toEqual([
      ["Rice", 3, 2],
      ["Salt", 4, 0],
    ]);
    expect(await stockOf(current, current.rice)).toBe(19);
    const lines = await entryLines(current, refund.journal_entry_id!);
    const sum = (key: "debit_cents" | "credit_cents") => lines.reduce((total, line) => total + line[key], 0);
    expect(sum("debit_cents")).toBe(sum("credit_cents"));
    expect(lines).toContainEqual({ account_name: "Cash", debit_cents: 0, credit_cents: refund.total_cents });
    expect(lines).toContainEqual({ account_name: "Inventory", debit_cents: 300, credit_cents: 0 });
    expect(lines).toContainEqual({ account_name: "Cost of Goods Sold", debit_cents: 0, credit_cents: 300 });

    // Its receipt: the refunded line at the sale's price, the sale's discount
    // share given back and its tax, on screen and in the print area alike.
    await screen.openReceipt();
    const cents = (value: number) => (value / 100).toFixed(2);
    await expect.poll(() => screen.documentRows(screen.receipt())).toEqual([
      "Rice × 2 | -$6.00",
      "Subtotal | -$6.00",
      `Discount | +$${cents(refund.discount_cents)}`,
      `Tax (5%) | -$${cents(refund.tax_cents)}`,
      `Total Refunded | -$${cents(refund.total_cents)}`,
    ]);
    expect(refund.gross_cents - refund.discount_cents + refund.tax_cents).toBe(refund.total_cents);
    const rows = await screen.documentRows(screen.receipt());
    await expect.poll(() => screen.documentRows(screen.printArea())).toEqual(rows);
    await expect.poll(() => screen.receipt().textContent()).toContain(`Refund #${refund.id} for Sale #${current.saleId}`);
    await expect.poll(() => screen.receipt().textContent()).toContain("Reason: torn bag");
    await screenshot(current.page, "sale-detail-refund-receipt");
    await current.page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { printedTitles: string[] }).printedTitles = seen;
      window.print = () => void seen.push(document.title);
    });
    const pageTitle = await current.page.title();
    await screen.receipt().getByRole("button", { name: "Print", exact: true }).click();
    await expect.poll(() => current.page.evaluate(() => (window as unknown as { printedTitles: string[] }).printedTitles)).toEqual([
      `Refund-${refund.id}`,
    ]);
    await expect.poll(() => current.page.title()).toBe(pageTitle);
    await screen.receipt().getByRole("button", { name: "Close", exact: true }).first().click();
    await screen.receipt().waitFor({ state: "detached" });

    // The last rice: the line is then fully refunded and offers no field.
    await screen.refundQty("Rice").fill("1");
    await screen.process();
    await screen.text("fully refunded").waitFor();
    await expect.poll(async () => (await screen.itemRows()).map((row) => row[3])).toEqual(["fully refunded", ""]);
    await expect.poll(async () => (await screen.refunds()).map((box) => box.items)).toEqual([["1 × Rice"], ["2 × Rice"]]);
    expect(await stockOf(current, current.rice)).toBe(20);
  });
});

describe("a cashier", () => {
  it("sees the sale and its refunds but is offered no refund, which the program would refuse", async () => {
    const current = await withSale("cashier", false);
    const { bridge, staff } = current;
    await bridge.invoke("login", { pin: staff.owner.pin });
    const settings = (await bridge.invoke("get_settings")) as Record<string, number | null>;
    await bridge.invoke("record_refund", {
      input: {
        sale_id: current.saleId,
        items: [{ product_id: current.rice, qty: 1 }],
        reason: "Torn bag",
        entry_date: new Date().toISOString().slice(0, 10),
        payment_account_id: settings.default_cash_account_id,
        revenue_account_id: settings.default_revenue_account_id,
        discount_account_id: settings.default_discount_account_id,
        cogs_account_id: settings.default_cogs_account_id,
        inventory_account_id: settings.default_inventory_account_id,
        created_by: staff.owner.id,
      },
    });
    await bridge.invoke("login", { pin: staff.cashier.pin });

    await current.screen.open(current.saleId);
    await expect.poll(() => current.screen.refunds()).toEqual([
      { headline: expect.stringMatching(/^\d{4}-\d{2}-\d{2} — "Torn bag" · -\$\d+\.\d{2}$/), items: ["1 × Rice"] },
    ]);
    // No quantity column and no form: only the lines and the totals.
    await expect.poll(() => current.screen.itemRows()).toEqual([
      ["Rice", "3", "$3.00", "$9.00"],
      ["Salt", "4", "$0.50", "$2.00"],
    ]);
    await expect.poll(() => current.screen.totals()).toEqual([
      ["Subtotal", "$11.00"],
      ["Discount", "-$1.00"],
      ["Tax (5%)", "$0.50"],
      ["Total", "$10.50"],
    ]);
    expect(await current.page.getByRole("columnheader", { name: "Refund qty" }).count()).toBe(0);
    expect(await current.screen.form().count()).toBe(0);
    expect(await current.page.getByRole("button", { name: "Process refund" }).count()).toBe(0);
    // The journal is not a cashier's to open.
    expect(await current.page.getByRole("link", { name: "View journal entry" }).count()).toBe(0);
    await laptopScreenshot(current.page, "sale-detail-cashier");
    // The refund's receipt is still there to reprint.
    await current.screen.openReceipt();
    await current.screen.receipt().getByText("Reason: Torn bag", { exact: true }).waitFor();
  });
});

describe("a refused refund", () => {
  it.each([
    {
      role: "bookkeeper" as const,
      typed: "5",
      refusal: /^invalid input: cannot refund 5 of product \d+ — only 3 remain refundable$/,
    },
  ])("a $role typing $typed sees the program's text and nothing changes", async ({ role, typed, refusal }) => {
    const current = await withSale(role);
    await current.screen.refundQty("Rice").fill(typed);
    await current.screen.process();
    await expect.poll(() => current.screen.refusal().textContent()).toMatch(refusal);
    // What was typed stays for the correction.
    await expect.poll(() => current.screen.refundQty("Rice").inputValue()).toBe(typed);
    await screenshot(current.page, `sale-detail-refused-${role}`);

    expect((await saleDetail(current)).refunds).toBeNull();
    expect(await stockOf(current, current.rice)).toBe(17);
    await current.bridge.invoke("login", { pin: current.staff.owner.pin });
    expect(await journalCount(current.bridge)).toBe(current.entries);
  });

  it("is not sent while a quantity cannot be read", async () => {
    const current = await withSale("bookkeeper");
    await current.screen.refundQty("Rice").fill("1.5");
    await current.screen.refusal().getByText("the refund quantity of Rice must be a whole number", { exact: true }).waitFor();
    await expect.poll(() => current.screen.processButton().isDisabled()).toBe(true);
  });
});

describe("reading the sale", () => {
  it("shows a failed read with Try again, and the sale once it reads", async () => {
    const current = await withSale("bookkeeper", false);
    let failing = true;
    await current.page.route("**/invoke/get_sale_detail", (route) =>
      failing
        ? route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("database is locked") })
        : route.continue(),
    );
    await current.shell.visit(`/sales/${current.saleId}`);
    // The read is retried three times (1 s, 2 s, 4 s) before it gives up.
    await current.screen.text("database is locked").waitFor({ timeout: 20_000 });
    await expect.poll(() => current.screen.text("Sale not found.").count()).toBe(0);
    await screenshot(current.page, "sale-detail-failed");
    failing = false;
    await current.page.getByRole("button", { name: "Try again", exact: true }).click();
    await current.screen.heading(current.saleId).waitFor();
  });

  it("says so for an id that names no sale", async () => {
    session = await signedInAs(browser, "owner");
    await session.shell.visit("/sales/999");
    await session.page.getByText("Sale not found.", { exact: true }).waitFor();
  });
});
