// The purchase-order screens against the command bridge: a draft made in
// the editor (with a product created on its line) and received into the
// store and the warehouse, with stock, the supplier's balance and the
// journal checked through commands; a partial return; an edit that keeps
// the order's date; a deletion asked first; and lists that failed to load.
import type { Browser, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { PurchaseOrdersPage } from "./pages/purchaseOrdersPage";
import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn } from "./support/signedIn";

interface Settings {
  default_ap_account_id: number | null;
  default_inventory_account_id: number | null;
}

interface ListedProduct {
  id: number;
  name: string;
  stock_qty: number;
  warehouse_qty: number;
}

interface OrderDetail {
  id: number;
  order_date: string;
  status: string;
  items: { id: number; product_name: string; qty: number; unit_cost_cents: number; returned_qty: number }[];
  returns: { journal_entry_id: number | null; reason: string | null }[];
}

interface JournalLine {
  account_id: number;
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

async function openOrders(prepare: (current: SignedIn) => Promise<void> = async () => {}, role: "owner" | "bookkeeper" = "bookkeeper") {
  session = await signedInAs(browser, role);
  await prepare(session);
  const screen = new PurchaseOrdersPage(session.page);
  await screen.open();
  return { ...session, screen };
}

const settingsOf = async (current: SignedIn) => (await current.bridge.invoke("get_settings")) as Settings & Record<string, unknown>;
const productNamed = async (current: SignedIn, name: string) =>
  ((await current.bridge.invoke("list_products")) as ListedProduct[]).find((product) => product.name === name)!;
const supplierBalance = async (current: SignedIn, name: string) =>
  ((await current.bridge.invoke("list_suppliers")) as { name: string; balance_cents: number }[]).find((s) => s.name === name)!
    .balance_cents;
const orderDetail = async (current: SignedIn, id: number) =>
  (await current.bridge.invoke("get_purchase_order_details", { poId: id })) as OrderDetail;

async function journalLines(current: SignedIn, entryId: number): Promise<JournalLine[]> {
  const entry = (await current.bridge.invoke("get_journal_entry_detail", { input: { entryId } })) as { lines: JournalLine[] };
  return entry.lines.map(({ account_id, debit_cents, credit_cents }) => ({ account_id, debit_cents, credit_cents }));
}

// The receipt's entry: the journal's entry whose source is the order.
async function receiptLines(current: SignedIn, orderId: number): Promise<JournalLine[]> {
  const entries = (await current.bridge.invoke("list_journal_entries")) as { id: number; source_type: string | null; source_id: number | null }[];
  const receipt = entries.filter((entry) => entry.source_type === "purchase_order" && entry.source_id === orderId);
  expect(receipt).toHaveLength(1);
  return journalLines(current, receipt[0].id);
}

async function seedSupplier(current: SignedIn, name: string) {
  return (await current.bridge.invoke("create_supplier", { input: { name, currency: "USD", created_by: current.user.id } })) as number;
}

async function seedProduct(current: SignedIn, name: string, costCents: number) {
  return (await current.bridge.invoke("create_product", {
    input: { name, price_cents: 1500, cost_cents: costCents, currency: "USD", stock_qty: 0, created_by: current.user.id },
  })) as number;
}

async function seedDraft(current: SignedIn, supplierId: number, items: { product_id: number; qty: number; unit_cost_cents: number }[], orderDate = "2024-01-15") {
  return (await current.bridge.invoke("create_draft_purchase_order", {
    input: { supplier_id: supplierId, order_date: orderDate, currency: "USD", items, created_by: current.user.id },
  })) as number;
}

async function receiveThroughCommand(current: SignedIn, orderId: number) {
  const settings = await settingsOf(current);
  await current.bridge.invoke("receive_purchase_order", {
    input: {
      po_id: orderId,
      entry_date: "2024-01-16",
      ap_account_id: settings.default_ap_account_id,
      inventory_account_id: settings.default_inventory_account_id,
      created_by: current.user.id,
    },
  });
}

// Waits until no button reads `busy`, that is until the command answered.
async function settled(page: Page, busy: string) {
  await page.waitForFunction(
    (text) => [...document.querySelectorAll("button")].every((button) => button.textContent !== text),
    busy,
  );
}

describe("drafting and receiving an order", () => {
  it("drafts an order with a product made on its line, at the running total shown", async () => {
    const current = await openOrders(async (shop) => {
      await seedSupplier(shop, "Juba Wholesale");
      await seedProduct(shop, "Rice 5kg", 750);
      await seedProduct(shop, "Free sample", 0);
    });
    const { screen } = current;
    await screen.text("No purchase orders yet — create one above.").waitFor();

    await screen.button("New purchase order").click();
    await screen.chooseSupplier("Juba Wholesale");
    // A product's cost fills the line; one without a cost empties it.
    await screen.fillLine(1, { unitCost: "3.00" });
    await screen.fillLine(1, { product: "Free sample" });
    await expect.poll(() => screen.lineCost(1).inputValue()).toBe("");
    await screen.fillLine(1, { product: "Rice 5kg", quantity: "1,000" });
    await expect.poll(() => screen.lineCost(1).inputValue()).toBe("7.50");
    await screen.button("Add line").click();
    await screen.createProductOnLine(2, { name: "Cooking oil 1L", price: "12.00", cost: "9.25" });
    await expect.poll(() => screen.lineCost(2).inputValue()).toBe("9.25");
    await screen.fillLine(2, { quantity: "4" });
    // 1,000 × 7.50 + 4 × 9.25
    await screen.editor().getByText("Total: 7537.00", { exact: true }).waitFor();
    await screenshot(current.page, "purchase-orders-editor");
    await screen.submitEditor("Create draft");
    await screen.editor().waitFor({ state: "detached" });

    const [order] = (await current.bridge.invoke("list_purchase_orders")) as { id: number; order_date: string }[];
    await expect.poll(() => screen.cells("Juba Wholesale")).toEqual(["Juba Wholesale", order.order_date, "7537.00", "Draft", "Receive"]);
    // The product made in the dialog: no stock, taxable, at the typed prices.
    expect(await current.bridge.invoke("list_products")).toContainEqual(
      expect.objectContaining({ name: "Cooking oil 1L", price_cents: 1200, cost_cents: 925, stock_qty: 0, is_taxable: true }),
    );
    await screenshot(current.page, "purchase-orders-list");
    const saved = await orderDetail(current, order.id);
    expect(saved.items.map(({ product_name, qty, unit_cost_cents }) => ({ product_name, qty, unit_cost_cents }))).toEqual([
      { product_name: "Rice 5kg", qty: 1000, unit_cost_cents: 750 },
      { product_name: "Cooking oil 1L", qty: 4, unit_cost_cents: 925 },
    ]);
    // Every choice in the editor is a select of its own: on a busy machine this flow needs longer than most.
  }, 150_000);

  it("receives a draft from its detail into the store and the warehouse", async () => {
    let orderId = 0;
    const current = await openOrders(async (shop) => {
      const supplier = await seedSupplier(shop, "Juba Wholesale");
      const rice = await seedProduct(shop, "Rice 5kg", 750);
      const oil = await seedProduct(shop, "Cooking oil 1L", 925);
      orderId = await seedDraft(shop, supplier, [
        { product_id: rice, qty: 1000, unit_cost_cents: 750 },
        { product_id: oil, qty: 4, unit_cost_cents: 925 },
      ]);
    });
    const { screen } = current;
    const order = { id: orderId, order_date: "2024-01-15" };
    await screen.openOrder("Juba Wholesale");
    await screen.text(`PO #${order.id} — Juba Wholesale`).waitFor();
    await expect.poll(() => screen.itemCells("Rice 5kg")).toEqual(["Rice 5kg", "1000", "$7.50", "$7500.00", "StoreWarehouse"]);
    await screen.receiveInto("Cooking oil 1L", "Warehouse");
    await screenshot(current.page, "purchase-order-draft");
    await screen.button("Receive this order").click();
    await screen.returnSection().waitFor();
    await screenshot(current.page, "purchase-order-received");

    expect(await productNamed(current, "Rice 5kg")).toMatchObject({ stock_qty: 1000, warehouse_qty: 0 });
    expect(await productNamed(current, "Cooking oil 1L")).toMatchObject({ stock_qty: 0, warehouse_qty: 4 });
    expect(await supplierBalance(current, "Juba Wholesale")).toBe(753_700);
    const settings = await settingsOf(current);
    expect(await receiptLines(current, order.id)).toEqual(
      expect.arrayContaining([
        { account_id: settings.default_inventory_account_id, debit_cents: 753_700, credit_cents: 0 },
        { account_id: settings.default_ap_account_id, debit_cents: 0, credit_cents: 753_700 },
      ]),
    );
    expect((await orderDetail(current, order.id)).status).toBe("received");

    // The printed order, on screen and in the print area, printed under its own title.
    await screen.button("Print").click();
    const printed = screen.printDialog();
    await printed.waitFor();
    const number = `No. ${String(order.id).padStart(6, "0")}`;
    for (const text of [number, `Date: ${order.order_date}`, "Status: Received", "$7500.00", "$37.00", "$7537.00"]) {
      await printed.getByText(text, { exact: true }).first().waitFor();
    }
    await expect.poll(() => current.page.locator("#po-print-area").textContent()).toContain(number);
    await screenshot(current.page, "purchase-order-printed");
    await current.page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { printedTitles: string[] }).printedTitles = seen;
      window.print = () => void seen.push(document.title);
    });
    const before = await current.page.title();
    await printed.getByRole("button", { name: "Print", exact: true }).click();
    await expect.poll(() => current.page.evaluate(() => (window as unknown as { printedTitles: string[] }).printedTitles)).toEqual([`PO-${order.id}`]);
    await expect.poll(() => current.page.title()).toBe(before);
    await printed.getByRole("button", { name: "Close", exact: true }).first().click();
    await printed.waitFor({ state: "detached" });
  });

  it("refuses a line whose quantity is 0 or letters and creates nothing", async () => {
    const current = await openOrders(async (shop) => {
      await seedSupplier(shop, "Juba Wholesale");
      await seedProduct(shop, "Rice 5kg", 750);
    });
    const { screen } = current;
    await screen.button("New purchase order").click();
    await screen.chooseSupplier("Juba Wholesale");
    for (const [typed, refusal] of [
      ["0", "line 1: the quantity must be above 0"],
      ["ten", "line 1: the quantity must be a number"],
    ]) {
      await screen.fillLine(1, { product: "Rice 5kg", quantity: typed });
      await screen.submitEditor("Create draft");
      await screen.editor().getByRole("alert").getByText(refusal, { exact: true }).waitFor();
    }
    expect(await current.bridge.invoke("list_purchase_orders")).toEqual([]);
  });

  it("receives every line into the store from the list, and not while a default account is unset", async () => {
    let payable: number | null = null;
    let orderId = 0;
    const current = await openOrders(async (shop) => {
      const supplier = await seedSupplier(shop, "Berbera Traders");
      const product = await seedProduct(shop, "Sugar 2kg", 300);
      orderId = await seedDraft(shop, supplier, [{ product_id: product, qty: 6, unit_cost_cents: 300 }]);
      const settings = await settingsOf(shop);
      payable = settings.default_ap_account_id;
      await shop.bridge.invoke("update_settings", { settings: { ...settings, default_ap_account_id: null } });
    }, "owner");
    const { screen } = current;
    await screen.notice().waitFor();
    await expect.poll(() => screen.row("Berbera Traders").getByRole("button", { name: "Receive" }).isDisabled()).toBe(true);
    await screenshot(current.page, "purchase-orders-not-ready");

    await current.bridge.invoke("update_settings", { settings: { ...(await settingsOf(current)), default_ap_account_id: payable } });
    await current.page.reload();
    await current.login.signIn(current.user.pin);
    await screen.open();
    await screen.row("Berbera Traders").getByRole("button", { name: "Receive" }).click();
    await screen.row("Berbera Traders").getByText("Received", { exact: true }).waitFor();
    await expect.poll(() => screen.cells("Berbera Traders")).toEqual(["Berbera Traders", "2024-01-15", "18.00", "Received", "—"]);
    expect(await productNamed(current, "Sugar 2kg")).toMatchObject({ stock_qty: 6, warehouse_qty: 0 });
    expect(await supplierBalance(current, "Berbera Traders")).toBe(1800);
    expect((await orderDetail(current, orderId)).status).toBe("received");
  });
});

describe("a draft's edits and deletion", () => {
  it("saves an edit on the order's own date and opens again with the saved lines", async () => {
    let orderId = 0;
    const current = await openOrders(async (shop) => {
      const supplier = await seedSupplier(shop, "Juba Wholesale");
      await seedSupplier(shop, "Berbera Traders");
      const product = await seedProduct(shop, "Rice 5kg", 750);
      orderId = await seedDraft(shop, supplier, [{ product_id: product, qty: 2, unit_cost_cents: 750 }]);
    });
    const { screen } = current;
    await screen.openOrder("Juba Wholesale");
    await screen.button("Edit order").click();
    await expect.poll(() => screen.lineQuantity(1).inputValue()).toBe("2");
    await expect.poll(() => screen.lineCost(1).inputValue()).toBe("7.50");
    await screen.chooseSupplier("Berbera Traders");
    await screen.fillLine(1, { quantity: "5", unitCost: "8" });
    await screen.submitEditor("Save changes");
    await screen.editor().waitFor({ state: "detached" });
    await screen.text(`PO #${orderId} — Berbera Traders`).waitFor();

    const saved = await orderDetail(current, orderId);
    expect(saved.order_date).toBe("2024-01-15");
    expect(saved.items.map(({ qty, unit_cost_cents }) => ({ qty, unit_cost_cents }))).toEqual([{ qty: 5, unit_cost_cents: 800 }]);

    await screen.button("Edit order").click();
    await expect.poll(() => screen.lineQuantity(1).inputValue()).toBe("5");
    await expect.poll(() => screen.lineCost(1).inputValue()).toBe("8");
    await expect.poll(() => screen.editor().locator("#po-supplier").textContent()).toBe("Berbera Traders");
  });

  it("asks before deleting a draft, and a declined question deletes nothing", async () => {
    const current = await openOrders(async (shop) => {
      const supplier = await seedSupplier(shop, "Juba Wholesale");
      const product = await seedProduct(shop, "Rice 5kg", 750);
      await seedDraft(shop, supplier, [{ product_id: product, qty: 2, unit_cost_cents: 750 }]);
    });
    const { screen } = current;
    await screen.openOrder("Juba Wholesale");
    const asked: string[] = [];
    current.page.once("dialog", (dialog) => {
      asked.push(dialog.message());
      void dialog.dismiss();
    });
    await screen.button("Delete draft").click();
    await expect.poll(() => asked).toEqual(["Delete this draft purchase order? This cannot be undone."]);
    expect(await current.bridge.invoke("list_purchase_orders")).toHaveLength(1);

    current.page.once("dialog", (dialog) => void dialog.accept());
    await screen.button("Delete draft").click();
    await screen.text("No purchase orders yet — create one above.").waitFor();
    expect(await current.bridge.invoke("list_purchase_orders")).toEqual([]);
  });
});

describe("returning goods to the supplier", () => {
  it("returns part of a line, lists it in the history and refuses more than remains", async () => {
    let orderId = 0;
    const current = await openOrders(async (shop) => {
      const supplier = await seedSupplier(shop, "Juba Wholesale");
      const rice = await seedProduct(shop, "Rice 5kg", 750);
      const oil = await seedProduct(shop, "Cooking oil 1L", 925);
      orderId = await seedDraft(shop, supplier, [
        { product_id: rice, qty: 10, unit_cost_cents: 750 },
        { product_id: oil, qty: 2, unit_cost_cents: 925 },
      ]);
      await receiveThroughCommand(shop, orderId);
    });
    const { screen } = current;
    await screen.openOrder("Juba Wholesale");
    const returns = screen.returnSection();
    // Nothing typed: nothing to return.
    await expect.poll(() => returns.getByRole("button", { name: "Return to supplier" }).isDisabled()).toBe(true);

    await screen.returnQuantity("Rice 5kg", "3");
    await returns.getByPlaceholder("Reason (optional)").fill("  Torn bags ");
    await returns.getByRole("button", { name: "Return to supplier" }).click();
    await settled(current.page, "Processing…");
    await screen.page.getByRole("heading", { name: "Return History" }).waitFor();
    await expect.poll(() => screen.itemCells("Rice 5kg", returns.getByRole("table"))).toEqual(["Rice 5kg", "10", "3", ""]);
    await expect.poll(() => returns.getByLabel("Return qty of Rice 5kg").inputValue()).toBe("");

    const detail = await orderDetail(current, orderId);
    expect(detail.items.find((item) => item.product_name === "Rice 5kg")!.returned_qty).toBe(3);
    expect(detail.returns[0].reason).toBe("Torn bags");
    expect(await productNamed(current, "Rice 5kg")).toMatchObject({ stock_qty: 7 });
    // 10 × 7.50 + 2 × 9.25 received, 3 × 7.50 returned.
    expect(await supplierBalance(current, "Juba Wholesale")).toBe(9350 - 2250);
    const settings = await settingsOf(current);
    expect(await journalLines(current, detail.returns[0].journal_entry_id!)).toEqual(
      expect.arrayContaining([
        { account_id: settings.default_ap_account_id, debit_cents: 2250, credit_cents: 0 },
        { account_id: settings.default_inventory_account_id, debit_cents: 0, credit_cents: 2250 },
      ]),
    );
    const [date] = (await screen.returnHistory())[0];
    await expect.poll(() => screen.returnHistory()).toEqual([[date, "3 × Rice 5kg"]]);
    expect(date).toMatch(/^\d{4}-\d{2}-\d{2} — "Torn bags"$/);
    await screenshot(current.page, "purchase-order-returned");

    // More than the 7 that remain: the program refuses, and nothing moves.
    await screen.returnQuantity("Rice 5kg", "8");
    await returns.getByRole("button", { name: "Return to supplier" }).click();
    await settled(current.page, "Processing…");
    await returns.getByRole("alert").waitFor();
    await expect.poll(() => returns.getByLabel("Return qty of Rice 5kg").inputValue()).toBe("8");
    expect(await productNamed(current, "Rice 5kg")).toMatchObject({ stock_qty: 7 });

    // The rest of the oil goes back: its line is then fully returned.
    await screen.returnQuantity("Rice 5kg", "");
    await screen.returnQuantity("Cooking oil 1L", "2");
    await returns.getByRole("button", { name: "Return to supplier" }).click();
    await returns.getByText("fully returned", { exact: true }).waitFor();
    await expect.poll(async () => (await screen.returnHistory()).map((block) => block.slice(1))).toEqual([["2 × Cooking oil 1L"], ["3 × Rice 5kg"]]);
  });
});

describe("lists that could not be read", () => {
  it("shows why the orders could not be read, and reads them again on Try again", async () => {
    let failing = true;
    session = await signedInAs(browser, "owner");
    const supplier = await seedSupplier(session, "Juba Wholesale");
    const product = await seedProduct(session, "Rice 5kg", 750);
    await seedDraft(session, supplier, [{ product_id: product, qty: 2, unit_cost_cents: 750 }]);
    await session.page.route("**/invoke/list_purchase_orders", (route) =>
      failing ? route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("database is locked") }) : route.continue(),
    );
    const screen = new PurchaseOrdersPage(session.page);
    await screen.page.getByRole("button", { name: "Manage", exact: true }).click();
    await screen.page.getByRole("menuitem", { name: "Purchase Orders", exact: true }).click();
    // After the query's own retries.
    await screen.alerts().getByText("database is locked", { exact: true }).waitFor({ timeout: 20_000 });
    await expect.poll(() => screen.text("No purchase orders yet — create one above.").count()).toBe(0);
    await expect.poll(() => screen.text("0 orders").count()).toBe(0);
    await screenshot(session.page, "purchase-orders-load-failed");

    failing = false;
    await screen.button("Try again").click();
    await screen.row("Juba Wholesale").waitFor();
    await screen.text("1 order").waitFor();
  });

  it("tells an order that failed to load from one that does not exist", async () => {
    session = await signedInAs(browser, "owner");
    await session.page.route("**/invoke/get_purchase_order_details", async (route) => {
      const { poId } = route.request().postDataJSON() as { poId: number };
      if (poId === 5) await route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("disk I/O error") });
      else await route.continue();
    });
    await session.shell.visit("/purchase-orders/99");
    const screen = new PurchaseOrdersPage(session.page);
    await screen.text("Purchase order not found.").waitFor();
    await session.shell.visit("/purchase-orders/5");
    await screen.alerts().getByText("disk I/O error", { exact: true }).waitFor({ timeout: 20_000 });
    await expect.poll(() => screen.text("Purchase order not found.").count()).toBe(0);
  });
});
