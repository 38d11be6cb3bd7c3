// The Products screen against the command bridge: adding a product with and
// without starting stock of value (booked against Owner's Equity unless
// another source is chosen, never against Inventory itself), editing it
// while another terminal edits it too, the low-stock badge, and the refusals
// of amounts and quantities the screen cannot read as shown.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { ProductsPage } from "./pages/productsPage";
import { launchBrowser, screenshot } from "./support/browser";
import { laptopScreenshot } from "./support/review";
import { secondTerminal } from "./support/secondTerminal";
import { signedInAs, type SignedIn } from "./support/signedIn";

interface ListedProduct {
  id: number;
  sku: string | null;
  name: string;
  price_cents: number;
  cost_cents: number;
  stock_qty: number;
  warehouse_qty: number;
  is_taxable: boolean;
}

interface TrialBalanceRow {
  account_id: number;
  total_debits: number;
  total_credits: number;
}

interface Account {
  id: number;
  name: string;
  account_type: string;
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

async function openProducts(role: "owner" | "cashier" = "owner") {
  session = await signedInAs(browser, role);
  const screen = new ProductsPage(session.page);
  if (role === "cashier") await session.shell.exitPos().click();
  await screen.open();
  return { ...session, screen };
}

const products = async (current: SignedIn) => (await current.bridge.invoke("list_products")) as ListedProduct[];
const product = async (current: SignedIn, name: string) => (await products(current)).find((p) => p.name === name);
const accountNamed = async (current: SignedIn, name: string) =>
  ((await current.bridge.invoke("list_accounts")) as Account[]).find((account) => account.name === name)!;

// A product made through the program, as another terminal would.
async function seedProduct(current: SignedIn, name: string, fields: { price?: number; cost?: number; stock?: number } = {}) {
  const settings = (await current.bridge.invoke("get_settings")) as { default_inventory_account_id: number | null };
  const cash = await accountNamed(current, "Cash");
  const valued = (fields.stock ?? 0) > 0 && (fields.cost ?? 0) > 0;
  return (await current.bridge.invoke("create_product", {
    input: {
      name,
      price_cents: fields.price ?? 1000,
      cost_cents: fields.cost ?? 0,
      currency: "USD",
      stock_qty: fields.stock ?? 0,
      opening_stock_offset_account_id: valued ? cash.id : null,
      inventory_account_id: valued ? settings.default_inventory_account_id : null,
      created_by: current.user.id,
    },
  })) as number;
}

// Where starting stock's value may come from: the opening-balance offset
// account first, then the asset accounts by name without Inventory, which
// the entry debits.
async function stockSources(current: SignedIn): Promise<string[]> {
  const accounts = (await current.bridge.invoke("list_accounts")) as Account[];
  const assets = accounts
    .filter((account) => account.account_type === "asset" && account.name !== "Inventory")
    .map((account) => account.name)
    .sort((a, b) => a.localeCompare(b));
  return ["Owner's Equity", ...assets];
}

// What an account holds on its debit side: debits less credits.
async function debitBalance(current: SignedIn, accountId: number): Promise<number> {
  const rows = (await current.bridge.invoke("get_trial_balance")) as TrialBalanceRow[];
  const row = rows.find((r) => r.account_id === accountId);
  return (row?.total_debits ?? 0) - (row?.total_credits ?? 0);
}

describe("adding and editing products", () => {
  it("books starting stock the shop already owns against Owner's Equity unless told otherwise", async () => {
    const current = await openProducts();
    await current.screen.fillAdd({ name: "Sugar 1kg", price: "1.50", cost: "0.90", stock: "40" });
    const source = current.screen.field("product-offset-account");
    await expect.poll(() => source.textContent()).toBe("Owner's Equity");
    expect(await current.screen.options(source)).toEqual(await stockSources(current));
    await laptopScreenshot(current.page, "products-add-starting-stock");
    await current.screen.submit("Add product", "Adding…");
    await current.screen.panel().waitFor({ state: "detached" });

    // 40 × 0.90 into Inventory, offset to Owner's Equity; Cash untouched.
    const settings = (await current.bridge.invoke("get_settings")) as { default_inventory_account_id: number };
    expect(await debitBalance(current, settings.default_inventory_account_id)).toBe(3600);
    expect(await debitBalance(current, (await accountNamed(current, "Owner's Equity")).id)).toBe(-3600);
    expect(await debitBalance(current, (await accountNamed(current, "Cash")).id)).toBe(0);
    const health = (await current.bridge.invoke("run_ledger_health_check")) as { issues: unknown[] };
    expect(health.issues).toEqual([]);
  });

  it("adds a product with starting stock of value, booked from the chosen account", async () => {
    const current = await openProducts();
    await current.screen.fillAdd({ name: "Rice bag (5kg)", sku: "600123", price: "1,250.00", cost: "7.00", stock: "12" });
    await current.screen.text("Paid from (asset account)").waitFor();
    await current.screen.choose(current.screen.field("product-offset-account"), "Cash");
    await screenshot(current.page, "products-add");
    await current.screen.submit("Add product", "Adding…");
    await current.screen.panel().waitFor({ state: "detached" });

    await expect.poll(() => current.screen.cells("Rice bag (5kg)")).toEqual(["Rice bag (5kg)", "1250.00", "7.00", "12", "84.00", "0", "0.00", "Actions for Rice bag (5kg)"]);
    expect(await product(current, "Rice bag (5kg)")).toMatchObject({
      sku: "600123",
      price_cents: 125000,
      cost_cents: 700,
      stock_qty: 12,
      warehouse_qty: 0,
      is_taxable: true,
    });
    // The opening stock's value, 12 × 7.00, moved from Cash into Inventory.
    const settings = (await current.bridge.invoke("get_settings")) as { default_inventory_account_id: number };
    const cash = await accountNamed(current, "Cash");
    const movedTo = async (accountId: number) => {
      const rows = (await current.bridge.invoke("get_trial_balance")) as TrialBalanceRow[];
      const row = rows.find((r) => r.account_id === accountId);
      return (row?.total_debits ?? 0) - (row?.total_credits ?? 0);
    };
    expect(await movedTo(settings.default_inventory_account_id)).toBe(8400);
    expect(await movedTo(cash.id)).toBe(-8400);

    // The panel opens empty again, the box ticked.
    await current.screen.button("Add product").click();
    await expect.poll(() => current.screen.field("product-name").inputValue()).toBe("");
    await expect.poll(() => current.screen.field("product-taxable").getAttribute("data-state")).toBe("checked");
  });

  it("edits a product's name, prices, SKU and tax flag, and leaves its stock alone", async () => {
    const current = await openProducts();
    await seedProduct(current, "Sugar 1kg", { price: 250, cost: 180, stock: 9 });
    await current.screen.search().fill("Sugar");
    await current.screen.row("Sugar 1kg").waitFor();
    await current.screen.rowAction("Sugar 1kg", "Edit");
    await expect.poll(() => current.screen.field("edit-price").inputValue()).toBe("2.50");
    await expect.poll(() => current.screen.field("edit-cost").inputValue()).toBe("1.80");
    await current.screen.field("edit-name").fill("  Sugar 2kg ");
    await current.screen.field("edit-sku").fill("700777");
    await current.screen.field("edit-price").fill("1,005.50");
    await current.screen.field("edit-taxable").click();
    await current.screen.submit("Save changes", "Saving…");
    await current.screen.panel().waitFor({ state: "detached" });
    await current.screen.search().fill("");
    await current.screen.row("Sugar 2kg").waitFor();
    expect(await product(current, "Sugar 2kg")).toMatchObject({
      sku: "700777",
      price_cents: 100550,
      cost_cents: 180,
      stock_qty: 9,
      is_taxable: false,
    });

    // Clearing the SKU clears it in the program.
    await current.screen.rowAction("Sugar 2kg", "Edit");
    await current.screen.field("edit-sku").fill("   ");
    await current.screen.submit("Save changes", "Saving…");
    await current.screen.panel().waitFor({ state: "detached" });
    expect((await product(current, "Sugar 2kg"))?.sku).toBeNull();
  });

  it("keeps a price another terminal saved while this one was renaming the product", async () => {
    const current = await openProducts();
    await seedProduct(current, "Black tea", { price: 300, cost: 120 });
    await current.screen.search().fill("tea");
    await current.screen.row("Black tea").waitFor();
    await current.screen.rowAction("Black tea", "Edit");
    await expect.poll(() => current.screen.field("edit-price").inputValue()).toBe("3.00");

    // Meanwhile the till by the door puts the price up.
    const other = await secondTerminal(browser, current);
    try {
      const till = new ProductsPage(other.page);
      await till.open();
      await till.rowAction("Black tea", "Edit");
      await expect.poll(() => till.field("edit-price").inputValue()).toBe("3.00");
      await till.field("edit-price").fill("3.50");
      await till.submit("Save changes", "Saving…");
      await till.panel().waitFor({ state: "detached" });
      await expect.poll(async () => (await product(current, "Black tea"))?.price_cents).toBe(350);
    } finally {
      await other.close();
    }

    // This panel still shows 3.00; only the name changed here.
    await current.screen.field("edit-name").fill("Black tea 250g");
    await laptopScreenshot(current.page, "products-edit");
    await current.screen.submit("Save changes", "Saving…");
    await current.screen.panel().waitFor({ state: "detached" });
    expect(await product(current, "Black tea 250g")).toMatchObject({ price_cents: 350, cost_cents: 120, sku: null, is_taxable: true });
    await expect.poll(async () => (await current.screen.cells("Black tea 250g")).slice(0, 3)).toEqual(["Black tea 250g", "3.50", "1.20"]);
  });

  it("marks store stock at or below the threshold, and the warehouse never", async () => {
    const current = await openProducts();
    const settings = (await current.bridge.invoke("get_settings")) as Record<string, unknown>;
    await current.bridge.invoke("update_settings", { settings: { ...settings, low_stock_threshold: 3, tax_rate_bps: 0 } });
    await seedProduct(current, "At threshold", { stock: 3 });
    await seedProduct(current, "Above threshold", { stock: 4 });
    await current.page.reload();
    await current.login.signIn(current.user.pin);
    await current.screen.open();
    await current.screen.row("Above threshold").waitFor();
    // The mark waits on the settings' threshold, read apart from the list.
    await expect.poll(async () => (await current.screen.cells("At threshold"))[3]).toBe("3 — Low stock");
    await expect.poll(async () => (await current.screen.cells("Above threshold"))[3]).toBe("4");
    await expect.poll(() => current.screen.footer().textContent()).toBe("2 products total");
    // An owner may take the catalogue out as a workbook.
    await current.screen.button("Export to Excel").waitFor();
    await screenshot(current.page, "products-list");
  });
});

describe("what the screen refuses to send", () => {
  it.each([
    [{ name: "Oil", price: "" }, "enter the price"],
    [{ name: "   ", price: "5" }, "enter the name"],
    [{ name: "Oil", price: "1,00" }, "the price has commas out of place — write it like 1,000.50"],
    [{ name: "Oil", price: "5", cost: "seven" }, "the cost must be a number"],
    [{ name: "Oil", price: "5", stock: "ten" }, "the starting stock must be a number"],
  ])("%j: %s, and nothing is added", async (fields, message) => {
    const current = await openProducts();
    await current.screen.fillAdd(fields);
    await current.screen.submit("Add product", "Adding…");
    await expect.poll(() => current.screen.refusal().textContent()).toBe(message);
    expect(await products(current)).toEqual([]);
  });

  it("shows the program's refusal of a repeated SKU and keeps what was typed", async () => {
    const current = await openProducts();
    await current.bridge.invoke("create_product", {
      input: { name: "Tea", sku: "555", price_cents: 100, cost_cents: 0, currency: "USD", stock_qty: 0, created_by: current.user.id },
    });
    await current.screen.fillAdd({ name: "Coffee", sku: "555", price: "3" });
    await current.screen.submit("Add product", "Adding…");
    await current.screen.refusal().waitFor();
    await expect.poll(() => current.screen.refusal().textContent()).not.toBe("");
    await screenshot(current.page, "products-add-refused");
    await expect.poll(() => current.screen.field("product-name").inputValue()).toBe("Coffee");
    expect((await products(current)).map((p) => p.name)).toEqual(["Tea"]);
  });
});
