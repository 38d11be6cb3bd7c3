// The spreadsheet imports of the Products, Suppliers and Customers screens
// against the command bridge, with the window's file dialog answered by a
// workbook: the result box names every duplicate skipped and every row
// refused, stock and balances are booked only when asked for, and an import
// that would have to drop them for want of an account is refused first.
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { CustomersPage } from "./pages/customersPage";
import { ProductsPage } from "./pages/productsPage";
import { SuppliersPage } from "./pages/suppliersPage";
import { startBridge } from "./support/bridge";
import { launchBrowser, screenshot } from "./support/browser";
import { laptopScreenshot } from "./support/review";
import { installDesktopStandIn, type DesktopStandIn } from "./support/desktopStandIn";
import { setUpShop, signedInAs, type SignedIn } from "./support/signedIn";

interface Settings {
  default_inventory_account_id: number | null;
  default_ap_account_id: number | null;
  default_opening_balance_equity_account_id: number | null;
}

let browser: Browser;
let session: SignedIn | undefined;
let desktop: DesktopStandIn | undefined;
let scratch: string | undefined;

// A workbook as a dialog would pick it.
interface PickedFile {
  name: string;
  base64: string;
}

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

afterEach(async () => {
  await session?.close();
  session = undefined;
  desktop = undefined;
  if (scratch) await rm(scratch, { recursive: true, force: true });
  scratch = undefined;
});

// Signed in again on a page whose file dialogs pick, in turn, the files
// that `prepare` gives once it has set the shop up.
async function signedInWithFiles(prepare: (current: SignedIn) => Promise<PickedFile[]>) {
  session = await signedInAs(browser, "owner");
  const files = await prepare(session);
  desktop = await installDesktopStandIn(session.page.context());
  scratch = await mkdtemp(path.join(tmpdir(), "imports-"));
  for (const file of files) {
    const picked = path.join(scratch, file.name);
    await writeFile(picked, Buffer.from(file.base64, "base64"));
    desktop.queuePicks(picked);
  }
  await session.page.reload();
  await session.login.signIn(session.user.pin);
  await session.shell.posMode().waitFor();
  return session;
}

// The workbook of products written by openpyxl: Green tea (10 in store at
// 1.25), Salt (3 at no readable cost) and Sugar, an empty row 4 and a row 6
// whose price is an error value.
async function productWorkbook(): Promise<PickedFile> {
  const bytes = await readFile(new URL("../../tests/spreadsheet/fixtures/openpyxl_products.xlsx", import.meta.url));
  return { name: "products.xlsx", base64: bytes.toString("base64") };
}

// The n-th message box (from 1), once the screen has shown it.
async function shellMessage(count: number): Promise<string> {
  await expect.poll(() => desktop!.messages.length, { timeout: 15_000 }).toBeGreaterThanOrEqual(count);
  return desktop!.messages[count - 1];
}

async function settingsOf(current: SignedIn) {
  return (await current.bridge.invoke("get_settings")) as Settings & Record<string, unknown>;
}

async function balanceOf(current: SignedIn, accountId: number) {
  const rows = (await current.bridge.invoke("get_trial_balance")) as { account_id: number; total_debits: number; total_credits: number }[];
  const row = rows.find((r) => r.account_id === accountId);
  return (row?.total_debits ?? 0) - (row?.total_credits ?? 0);
}

describe("importing the catalogue", () => {
  it("names the duplicate and the refused rows, and books starting stock from the chosen account", async () => {
    const current = await signedInWithFiles(async (shop) => {
      await shop.bridge.invoke("create_product", {
        input: { name: "Sugar", price_cents: 150, cost_cents: 0, currency: "USD", stock_qty: 0, created_by: shop.user.id },
      });
      // With no opening-balance account in Settings, nothing is chosen for the stock's value.
      const settings = await settingsOf(shop);
      await shop.bridge.invoke("update_settings", { settings: { ...settings, default_opening_balance_equity_account_id: null } });
      return [await productWorkbook()];
    });
    const screen = new ProductsPage(current.page);
    await screen.open();

    // Ticked without an account: refused before any file is asked for.
    await screen.includeStock().click();
    // Never Inventory itself, which the stock's entry debits.
    expect(await screen.options(screen.stockSource())).not.toContain("Inventory");
    await screen.button("Import from Excel").click();
    expect(await shellMessage(1)).toBe(
      'You checked "include starting stock" but haven\'t selected an account for it. Please choose an account before importing.',
    );

    await screen.choose(screen.stockSource(), "Cash");
    await screen.button("Import from Excel").click();
    expect(await shellMessage(2)).toBe(
      "Imported 2 products.\n\nSkipped 1 duplicate: Sugar\n\n2 rows failed: row 4 (missing name); row 6 (invalid price)",
    );
    await screen.row("Green tea").waitFor();
    await screenshot(current.page, "products-imported");

    const listed = (await current.bridge.invoke("list_products")) as { name: string; stock_qty: number; cost_cents: number }[];
    expect(listed.map(({ name, stock_qty, cost_cents }) => ({ name, stock_qty, cost_cents }))).toEqual([
      { name: "Green tea", stock_qty: 10, cost_cents: 125 },
      { name: "Salt", stock_qty: 3, cost_cents: 0 },
      { name: "Sugar", stock_qty: 0, cost_cents: 0 },
    ]);
    // Green tea's 10 × 1.25 moved from Cash into Inventory; Salt at no cost books nothing.
    const settings = await settingsOf(current);
    const accounts = (await current.bridge.invoke("list_accounts")) as { id: number; name: string }[];
    const cash = accounts.find((account) => account.name === "Cash")!;
    expect(await balanceOf(current, settings.default_inventory_account_id!)).toBe(1250);
    expect(await balanceOf(current, cash.id)).toBe(-1250);
  });
});

describe("importing stock the shop already holds", () => {
  it("books its value against Owner's Equity, offered first and chosen, not against Inventory", async () => {
    const current = await signedInWithFiles(async () => [await productWorkbook()]);
    const screen = new ProductsPage(current.page);
    await screen.open();
    await screen.includeStock().click();
    await expect.poll(() => screen.stockSource().textContent()).toBe("Owner's Equity");
    const offered = await screen.options(screen.stockSource());
    expect(offered[0]).toBe("Owner's Equity");
    expect(offered).toContain("Cash");
    expect(offered).not.toContain("Inventory");
    await laptopScreenshot(current.page, "products-import-stock-source");

    await screen.button("Import from Excel").click();
    expect(await shellMessage(1)).toBe("Imported 3 products.\n\n2 rows failed: row 4 (missing name); row 6 (invalid price)");
    await screen.row("Green tea").waitFor();
    // Green tea's 10 × 1.25 into Inventory, offset to Owner's Equity; Cash untouched and no valuation mismatch.
    const settings = await settingsOf(current);
    const accounts = (await current.bridge.invoke("list_accounts")) as { id: number; name: string }[];
    const named = (name: string) => accounts.find((account) => account.name === name)!.id;
    expect(await balanceOf(current, settings.default_inventory_account_id!)).toBe(1250);
    expect(await balanceOf(current, named("Owner's Equity"))).toBe(-1250);
    expect(await balanceOf(current, named("Cash"))).toBe(0);
    const health = (await current.bridge.invoke("run_ledger_health_check")) as { issues: unknown[] };
    expect(health.issues).toEqual([]);
  });
});

describe("importing suppliers and customers", () => {
  it("refuses opening balances while Accounts Payable is unset, then imports them and skips a supplier already there", async () => {
    // The workbook another shop exported: one supplier owed 2,500.75, one owed nothing.
    const other = await startBridge();
    let workbook: PickedFile;
    try {
      const staff = await setUpShop(other);
      const defaults = (await other.invoke("get_settings")) as Settings;
      for (const [name, cents] of [["Juba Wholesale", 250_075], ["Berbera Traders", 0]] as const) {
        await other.invoke("create_supplier", {
          input: {
            name,
            currency: "USD",
            opening_balance_cents: cents,
            ap_account_id: cents > 0 ? defaults.default_ap_account_id : null,
            opening_balance_offset_account_id: cents > 0 ? defaults.default_opening_balance_equity_account_id : null,
            created_by: staff.owner.id,
          },
        });
      }
      workbook = { name: "suppliers.xlsx", base64: (await other.invoke("export_suppliers_bytes")) as string };
    } finally {
      await other.stop();
    }

    let payable: number | null = null;
    const current = await signedInWithFiles(async (shop) => {
      await shop.bridge.invoke("create_supplier", { input: { name: "Berbera Traders", currency: "USD", created_by: shop.user.id } });
      const settings = await settingsOf(shop);
      payable = settings.default_ap_account_id;
      await shop.bridge.invoke("update_settings", { settings: { ...settings, default_ap_account_id: null } });
      return [workbook];
    });
    const screen = new SuppliersPage(current.page);
    await screen.open();
    await screen.importFromExcel({ includeBalances: true });
    expect(await shellMessage(1)).toBe(
      'choose a default "Accounts Payable" account in Settings before importing opening balances',
    );
    expect((await current.bridge.invoke("list_suppliers")) as unknown[]).toHaveLength(1);

    // Set again in Settings; the screen reads the settings when it is next shown.
    const settings = await settingsOf(current);
    await current.bridge.invoke("update_settings", { settings: { ...settings, default_ap_account_id: payable } });
    await new ProductsPage(current.page).open();
    await screen.open();
    await screen.importFromExcel({ includeBalances: true });
    expect(await shellMessage(2)).toBe("Imported 1 supplier.\n\nSkipped 1 duplicate: Berbera Traders");
    await screen.row("Juba Wholesale").waitFor();
    await expect.poll(() => screen.cells("Juba Wholesale")).toEqual(["Juba Wholesale", "—", "2500.75"]);
    await screenshot(current.page, "suppliers-imported");
    expect(await current.bridge.invoke("list_suppliers")).toMatchObject([
      { name: "Berbera Traders", balance_cents: 0 },
      { name: "Juba Wholesale", balance_cents: 250_075 },
    ]);
    expect(await balanceOf(current, payable!)).toBe(-250_075);
  });

  it("reports an import of customers who are all there already as none imported, naming each", async () => {
    const current = await signedInWithFiles(async (shop) => {
      for (const [name, phone] of [["Hodan Ali", "0611"], ["Abdi Farah", "0612"]]) {
        await shop.bridge.invoke("create_customer", {
          input: { name, phone, currency: "USD", opening_balance_cents: 0, created_by: shop.user.id },
        });
      }
      return [{ name: "customers.xlsx", base64: (await shop.bridge.invoke("export_customers_bytes")) as string }];
    });
    const screen = new CustomersPage(current.page);
    await screen.open();
    await screen.importFromExcel({ includeBalances: false });
    expect(await shellMessage(1)).toBe("Imported 0 customers.\n\nSkipped 2 duplicates: Abdi Farah, Hodan Ali");
    expect(desktop!.messages).toHaveLength(1);
    expect((await current.bridge.invoke("list_customers")) as unknown[]).toHaveLength(2);
  });
});
