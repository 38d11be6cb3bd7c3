// The dashboard, the reports hub and the report pages against the command
// bridge: a ledger posted through the program's own commands (sales, a
// refund, an invoice and its payment, a received purchase order, an
// expense, a transfer), every figure on screen checked against hand-worked
// amounts and against the trial balance the program sends; the two
// workbook exports read back with openpyxl; and reads that fail shown as
// failures, never as zeros or as nothing owed.
import { execFile } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { DashboardPage } from "./pages/dashboardPage";
import { ReportPage, ReportsHubPage } from "./pages/reportsPage";
import type { RunningBridge } from "./support/bridge";
import { launchBrowser, screenshot } from "./support/browser";
import { installDesktopStandIn, type DesktopStandIn } from "./support/desktopStandIn";
import { signedInAs, type SignedIn, type StaffMember } from "./support/signedIn";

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
let scratch: string | undefined;

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

afterEach(async () => {
  await session?.close();
  session = undefined;
  if (scratch) await rm(scratch, { recursive: true, force: true });
  scratch = undefined;
});

// Every business date is today's in UTC, as the screens post them; the
// report periods start from the local date, which the browser shares here.
const today = () => new Date().toISOString().slice(0, 10);
function shiftDays(iso: string, days: number): string {
  const date = new Date(`${iso}T00:00:00Z`);
  date.setUTCDate(date.getUTCDate() + days);
  return date.toISOString().slice(0, 10);
}
function firstOfPreviousMonth(iso: string): string {
  const date = new Date(`${iso}T00:00:00Z`);
  date.setUTCDate(1);
  date.setUTCMonth(date.getUTCMonth() - 1);
  return date.toISOString().slice(0, 10);
}

// The default accounts every posting names, as the settings hold them.
async function defaults(bridge: RunningBridge) {
  const settings = (await bridge.invoke("get_settings")) as Record<string, number | null>;
  return {
    cash: settings.default_cash_account_id!,
    mobile: settings.default_mobile_money_account_id!,
    revenue: settings.default_revenue_account_id!,
    ar: settings.default_ar_account_id!,
    ap: settings.default_ap_account_id!,
    inventory: settings.default_inventory_account_id!,
    cogs: settings.default_cogs_account_id!,
    discount: settings.default_discount_account_id!,
    expense: settings.default_general_expense_account_id!,
    equity: settings.default_opening_balance_equity_account_id!,
  };
}

async function addRice(bridge: RunningBridge, owner: StaffMember, accounts: Awaited<ReturnType<typeof defaults>>) {
  // 20 in the store at 8.00: Inventory 160.00 from Owner's Equity.
  return (await bridge.invoke("create_product", {
    input: {
      name: "Rice 5kg",
      price_cents: 1_500,
      cost_cents: 800,
      currency: "USD",
      stock_qty: 20,
      inventory_account_id: accounts.inventory,
      opening_stock_offset_account_id: accounts.equity,
      created_by: owner.id,
    },
  })) as number;
}

async function sell(
  bridge: RunningBridge,
  owner: StaffMember,
  accounts: Awaited<ReturnType<typeof defaults>>,
  productId: number,
  qty: number,
  method: "cash" | "mobile_money",
) {
  return (await bridge.invoke("record_sale", {
    input: {
      entry_date: today(),
      cashier_id: owner.id,
      items: [{ product_id: productId, qty, fulfillment_location: "store" }],
      payment_method: method,
      payment_account_id: method === "cash" ? accounts.cash : accounts.mobile,
      revenue_account_id: accounts.revenue,
      currency: "USD",
      cogs_account_id: accounts.cogs,
      inventory_account_id: accounts.inventory,
      discount_account_id: accounts.discount,
      discount_cents: 0,
    },
  })) as number;
}

async function payExpense(bridge: RunningBridge, owner: StaffMember, accounts: Awaited<ReturnType<typeof defaults>>, cents: number) {
  await bridge.invoke("create_journal_entry", {
    input: {
      entry_date: today(),
      memo: "Electricity",
      currency: "USD",
      lines: [
        { account_id: accounts.expense, debit_cents: cents, credit_cents: 0 },
        { account_id: accounts.cash, debit_cents: 0, credit_cents: cents },
      ],
      created_by: owner.id,
    },
  });
}

// The whole shop's month, each posting with its journal lines worked by hand:
//   opening stock 20 × 8.00      Inventory 160.00 / Owner's Equity 160.00
//   cash sale 3 × 15.00          Cash 45.00 / Sales 45.00; COGS 24.00 / Inventory 24.00
//   mobile sale 1 × 15.00        Mobile 15.00 / Sales 15.00; COGS 8.00 / Inventory 8.00
//   refund 1 of the cash sale    Sales 15.00 / Cash 15.00; Inventory 8.00 / COGS 8.00
//   invoice 2 × 15.00 sent       AR 30.00 / Sales 30.00; COGS 16.00 / Inventory 16.00
//   payment of 10.00 in cash     Cash 10.00 / AR 10.00
//   order 10 × 8.00 received     Inventory 80.00 / AP 80.00
//   electricity 7.00             General Expenses 7.00 / Cash 7.00
//   transfer 10.00               Mobile 10.00 / Cash 10.00
// Cash 23.00, Mobile 25.00, AR 20.00, Inventory 200.00 (25 × 8.00), AP 80.00,
// equity 160.00; revenue 75.00, COGS 40.00, expenses 7.00, net income 28.00.
async function postMonth(bridge: RunningBridge, owner: StaffMember) {
  const accounts = await defaults(bridge);
  const rice = await addRice(bridge, owner, accounts);
  // An uncosted product in stock, which the valuation flags.
  await bridge.invoke("create_product", {
    input: { name: "Cooking Oil", price_cents: 900, cost_cents: 0, currency: "USD", stock_qty: 5, created_by: owner.id },
  });
  const cashSale = await sell(bridge, owner, accounts, rice, 3, "cash");
  await sell(bridge, owner, accounts, rice, 1, "mobile_money");
  await bridge.invoke("record_refund", {
    input: {
      sale_id: cashSale,
      items: [{ product_id: rice, qty: 1, fulfillment_location: "store" }],
      reason: "Torn bag",
      entry_date: today(),
      payment_account_id: accounts.cash,
      revenue_account_id: accounts.revenue,
      discount_account_id: accounts.discount,
      cogs_account_id: accounts.cogs,
      inventory_account_id: accounts.inventory,
      created_by: owner.id,
    },
  });

  const customer = (await bridge.invoke("create_customer", {
    input: { name: "Hodan Ali", phone: "+252 61 555 0199", currency: "USD", created_by: owner.id },
  })) as number;
  const invoice = (await bridge.invoke("create_draft_invoice", {
    input: {
      customer_id: customer,
      invoice_date: today(),
      due_date: today(),
      currency: "USD",
      items: [{ description: "Rice 5kg", qty: 2, unit_price_cents: 1_500, product_id: rice }],
    },
  })) as number;
  await bridge.invoke("send_invoice", {
    input: {
      invoice_id: invoice,
      entry_date: today(),
      ar_account_id: accounts.ar,
      revenue_account_id: accounts.revenue,
      cogs_account_id: accounts.cogs,
      inventory_account_id: accounts.inventory,
      discount_account_id: accounts.discount,
      created_by: owner.id,
    },
  });
  await bridge.invoke("record_payment", {
    input: {
      invoice_id: invoice,
      payment_date: today(),
      amount_cents: 1_000,
      currency: "USD",
      method: "cash",
      ar_account_id: accounts.ar,
      payment_account_id: accounts.cash,
      created_by: owner.id,
    },
  });

  const supplier = (await bridge.invoke("create_supplier", {
    input: { name: "Juba Wholesale", currency: "USD", created_by: owner.id },
  })) as number;
  const order = (await bridge.invoke("create_draft_purchase_order", {
    input: {
      supplier_id: supplier,
      order_date: today(),
      currency: "USD",
      items: [{ product_id: rice, qty: 10, unit_cost_cents: 800 }],
      created_by: owner.id,
    },
  })) as number;
  await bridge.invoke("receive_purchase_order", {
    input: {
      po_id: order,
      entry_date: today(),
      ap_account_id: accounts.ap,
      inventory_account_id: accounts.inventory,
      created_by: owner.id,
    },
  });

  await payExpense(bridge, owner, accounts, 700);
  await bridge.invoke("record_fund_transfer", {
    input: {
      from_account_id: accounts.cash,
      to_account_id: accounts.mobile,
      amount_cents: 1_000,
      entry_date: today(),
      memo: "Float",
      created_by: owner.id,
    },
  });
  return accounts;
}

// One day's trade for the cases that need figures but not the whole month:
//   opening stock 20 × 8.00      Inventory 160.00 / Owner's Equity 160.00
//   cash sale 4 × 15.00          Cash 60.00 / Sales 60.00; COGS 32.00 / Inventory 32.00
// Assets 188.00 = equity 160.00 + earnings 28.00.
async function postDay(bridge: RunningBridge, owner: StaffMember) {
  const accounts = await defaults(bridge);
  const rice = await addRice(bridge, owner, accounts);
  await sell(bridge, owner, accounts, rice, 4, "cash");
  return accounts;
}

// The statements' figures from the trial balance and the chart alone, as a
// bookkeeper would add them up: each type's normal balance.
async function ledgerTotals(bridge: RunningBridge) {
  const rows = (await bridge.invoke("get_trial_balance")) as TrialBalanceRow[];
  const chart = (await bridge.invoke("list_accounts")) as Account[];
  const byType: Record<string, number> = { asset: 0, liability: 0, equity: 0, income: 0, expense: 0 };
  for (const row of rows) {
    const type = chart.find((account) => account.id === row.account_id)!.account_type;
    const debit = row.total_debits - row.total_credits;
    byType[type] += type === "asset" || type === "expense" ? debit : -debit;
  }
  const balanceOf = (id: number) => {
    const found = rows.find((row) => row.account_id === id);
    return found ? found.total_debits - found.total_credits : 0;
  };
  return { ...byType, balanceOf } as Record<"asset" | "liability" | "equity" | "income" | "expense", number> & {
    balanceOf: (id: number) => number;
  };
}

const money = (cents: number) => (cents < 0 ? "$-" : "$") + (Math.abs(cents) / 100).toFixed(2);

async function openHub(current: SignedIn) {
  const hub = new ReportsHubPage(current.page);
  await hub.open();
  return hub;
}

describe("the dashboard", () => {
  it("shows cash, profit, receivables, the margin and the activities after a sale and an expense", async () => {
    session = await signedInAs(browser, "owner");
    const { bridge, user, page } = session;
    // The day's sale, then electricity of 7.00 from the till.
    const accounts = await postDay(bridge, user);
    await payExpense(bridge, user, accounts, 700);
    // Customers who owe 50.00 from before, and nothing.
    for (const [name, phone, cents] of [
      ["Hodan Ali", "+252 61 555 0199", 5_000],
      ["Guled Omar", "+252 61 555 0142", 0],
    ] as const) {
      await bridge.invoke("create_customer", {
        input: {
          name,
          phone,
          currency: "USD",
          opening_balance_cents: cents,
          ar_account_id: accounts.ar,
          opening_balance_offset_account_id: accounts.equity,
          created_by: user.id,
        },
      });
    }

    // Signing in landed on the dashboard before anything was posted; it
    // reads again when it comes on screen.
    await new ReportsHubPage(page).open();
    const dashboard = new DashboardPage(page);
    await dashboard.open();
    const hour = new Date().getHours();
    await expect.poll(() => dashboard.heading().textContent()).toBe(
      hour < 12 ? "Good Morning" : hour < 18 ? "Good Afternoon" : "Good Evening",
    );
    await expect.poll(() => dashboard.totalBalance().textContent()).toBe("$53.00");
    // Revenue 60.00; expenses COGS 32.00 + 7.00; net 21.00, a 35 % margin.
    await expect.poll(() => dashboard.stat("Total Revenue")).toBe("$60.00");
    await expect.poll(() => dashboard.stat("Total Expenses")).toBe("$39.00");
    await expect.poll(() => dashboard.stat("Net Profit")).toBe("$21.00");
    await expect.poll(() => dashboard.stat("Accounts Receivable")).toBe("$50.00");
    await expect.poll(() => dashboard.ring().getAttribute("aria-label")).toBe("Margin 35%");
    // 35 % of 48 ticks is 16.8: 17 lit.
    await expect.poll(() => dashboard.litTicks().count()).toBe(17);
    await expect.poll(() => dashboard.cashRows()).toEqual([["Cash", "$53.00"]]);
    // Only the sale is an activity: the expense, opening stock and balances
    // are not. Its amount is the sale's 60.00, not its debits with the 32.00 of cost.
    await expect
      .poll(() => dashboard.activityRows())
      .toEqual([["POS Sale — POS sale", "$60.00", "Posted", today()]]);
    await screenshot(page, "dashboard");

    const ledger = await ledgerTotals(bridge);
    expect(ledger.income).toBe(6_000);
    expect(ledger.expense).toBe(3_900);
    expect(ledger.balanceOf(accounts.cash) + ledger.balanceOf(accounts.mobile)).toBe(5_300);

    await dashboard.activities().getByRole("link").first().click();
    await page.waitForURL((url) => /^\/journal\/\d+$/.test(url.pathname));
  });
});

describe("the statements over a posted month", () => {
  // One posted month for every page: the longest case here, hence its own time limit.
  it("agree with the trial balance and the hand-worked figures, on the hub and on every report page", { timeout: 150_000 }, async () => {
    session = await signedInAs(browser, "bookkeeper");
    const current = session;
    const { bridge, staff, page } = current;
    const accounts = await postMonth(bridge, staff.owner);
    const ledger = await ledgerTotals(bridge);
    expect(ledger).toMatchObject({ asset: 26_800, liability: 8_000, equity: 16_000, income: 7_500, expense: 4_700 });

    const hub = await openHub(current);
    await expect
      .poll(() => hub.headlines())
      .toEqual({
        "Trial Balance": "Balanced",
        "Income Statement": money(ledger.income - ledger.expense),
        "Balance Sheet": money(ledger.asset),
        "Cash Flow": "$48.00",
        "Inventory Valuation": "$200.00",
        "Customer Statements": "$20.00",
        "Supplier Statements": "$80.00",
        "Equity Statement": money(ledger.equity + ledger.income - ledger.expense),
      });
    await screenshot(page, "reports-hub");

    // The income statement from the first of last month, picked in the calendar.
    const income = new ReportPage(page, "Income Statement");
    await income.openFromHub(hub, "Income Statement");
    const from = firstOfPreviousMonth(today());
    await income.pick("From", from);
    await expect.poll(() => income.pickerText("From")).toBe(
      new Date(`${from}T12:00:00`).toLocaleDateString("en-US", { month: "short", day: "numeric", year: "numeric" }),
    );
    await expect.poll(() => income.lines("Full Breakdown")).toEqual([
      ["Revenue", "$75.00"],
      ["Sales Revenue", "$75.00"],
      ["Net Revenue", "$75.00"],
      ["Cost of Goods Sold", "$-40.00"],
      ["Gross Profit", "$35.00"],
      ["Operating Expenses", "$-7.00"],
      ["General Expenses", "$-7.00"],
      ["Net Income", money(ledger.income - ledger.expense)],
    ]);
    await expect.poll(() => income.stat("Revenue")).toBe(money(ledger.income));
    await expect.poll(() => income.stat("Net Income")).toBe("$28.00");
    await screenshot(page, "report-income-statement");

    await page.getByRole("link", { name: "Back to Reports" }).click();
    const balance = new ReportPage(page, "Balance Sheet");
    await balance.openFromHub(hub, "Balance Sheet");
    await balance.text("Balanced — Assets equal Liabilities + Equity.").waitFor();
    // The chart's order, by name.
    await expect.poll(() => balance.lines("Assets")).toEqual([
      ["Accounts Receivable", "$20.00"],
      ["Cash", "$23.00"],
      ["Inventory", "$200.00"],
      ["Mobile Money", "$25.00"],
      ["Total Assets", money(ledger.asset)],
    ]);
    await expect.poll(() => balance.lines("Liabilities & Equity")).toEqual([
      ["Accounts Payable", "$80.00"],
      ["Total Liabilities", money(ledger.liability)],
      ["Owner's Equity", "$160.00"],
      ["Current Earnings", "$28.00"],
      ["Total Liabilities & Equity", money(ledger.asset)],
    ]);
    await screenshot(page, "report-balance-sheet");

    await page.getByRole("link", { name: "Back to Reports" }).click();
    const cash = new ReportPage(page, "Cash Flow");
    await cash.openFromHub(hub, "Cash Flow");
    await cash.text("Ending cash matches your real current balance — the numbers check out.").waitFor();
    await expect.poll(() => cash.stat("Beginning Cash")).toBe("$0.00");
    await expect.poll(() => cash.stat("Net Change")).toBe("+$48.00");
    await expect.poll(() => cash.stat("Ending Cash")).toBe(money(ledger.balanceOf(accounts.cash) + ledger.balanceOf(accounts.mobile)));
    // Sales 45.00 + 15.00; the refund −15.00; the payment 10.00; the expense −7.00;
    // the transfer moves cash between the two accounts and nets to nothing.
    await expect.poll(() => cash.tableRows("Cash Movement by Activity")).toEqual([
      ["Manual Entries", "$-7.00"],
      ["Payments Received", "+$10.00"],
      ["refund", "$-15.00"],
      ["POS Sales", "+$60.00"],
      ["transfer", "+$0.00"],
    ]);
    await screenshot(page, "report-cash-flow");
    // A period ending yesterday has nothing to check against today's balance.
    await cash.pick("To", shiftDays(today(), -1));
    await cash.banner().waitFor({ state: "detached" });

    await page.getByRole("link", { name: "Back to Reports" }).click();
    const equity = new ReportPage(page, "Statement of Changes in Equity");
    await equity.openFromHub(hub, "Equity Statement");
    // This month: the opening stock is a contribution, and the month ends on
    // the balance sheet's equity with its earnings.
    const closing = money(ledger.equity + ledger.income - ledger.expense);
    await expect.poll(() => equity.lines("Equity Roll-Forward")).toEqual([
      ["Beginning Equity", "$0.00"],
      ["Net Income for Period", "$28.00"],
      ["Owner Contributions", "$160.00"],
      ["Owner Draws", "$0.00"],
      ["Ending Equity", closing],
    ]);
    // From tomorrow everything posted is before the period.
    const tomorrow = shiftDays(today(), 1);
    await equity.pick("To", tomorrow);
    await equity.pick("From", tomorrow);
    await expect.poll(() => equity.lines("Equity Roll-Forward")).toEqual([
      ["Beginning Equity", closing],
      ["Net Income for Period", "$0.00"],
      ["Owner Contributions", "$0.00"],
      ["Owner Draws", "$0.00"],
      ["Ending Equity", closing],
    ]);
    await screenshot(page, "report-equity-statement");

    await page.getByRole("link", { name: "Back to Reports" }).click();
    const inventory = new ReportPage(page, "Inventory Valuation");
    await inventory.openFromHub(hub, "Inventory Valuation");
    await inventory
      .text("1 product in stock has no cost set — the total below is understated until it's corrected.")
      .waitFor();
    await expect.poll(() => inventory.tableRows("Inventory Valuation")).toEqual([
      ["Rice 5kg", "25", "0", "25", "$8.00", "$200.00"],
      ["Cooking Oil", "5", "0", "5", "$0.00 ⚠", "$0.00"],
      ["Total Inventory Value", "$200.00"],
    ]);
    expect(ledger.balanceOf(accounts.inventory)).toBe(20_000);
    await screenshot(page, "report-inventory-valuation");

    await page.getByRole("link", { name: "Back to Reports" }).click();
    const aging = new ReportPage(page, "Customer Statements — AR Aging");
    await aging.openFromHub(hub, "Customer Statements");
    // Due today: current, nothing overdue.
    await expect
      .poll(() => aging.tableRows("AR Aging"))
      .toEqual([
        ["Hodan Ali", "$20.00", "—", "—", "—", "—", "$20.00"],
        ["Total", "$20.00", "$0.00", "$0.00", "$0.00", "$0.00", "$20.00"],
      ]);
    await screenshot(page, "report-customer-aging");

    await page.getByRole("link", { name: "Back to Reports" }).click();
    const suppliers = new ReportPage(page, "Supplier Statements");
    await suppliers.openFromHub(hub, "Supplier Statements");
    await expect
      .poll(() => suppliers.tableRows("Supplier Statements"))
      .toEqual([
        ["Juba Wholesale", "$80.00"],
        ["Total", "$80.00"],
      ]);
    expect(ledger.liability).toBe(8_000);
    await screenshot(page, "report-supplier-statements");
  });
});

const readWorkbookScript = fileURLToPath(new URL("../../tests/spreadsheet/read_workbook.py", import.meta.url));

// The rows of the workbook's first sheet as openpyxl reads them.
async function workbookRows(file: string): Promise<(string | null)[][]> {
  const { stdout } = await promisify(execFile)("/usr/bin/python3", [readWorkbookScript, file]);
  return (JSON.parse(stdout) as { rows: (string | null)[][] }).rows;
}

describe("the exports", () => {
  it("write the balance sheet and the income statement where the save dialog pointed", async () => {
    let desktop: DesktopStandIn | undefined;
    session = await signedInAs(browser, "owner", {
      beforeLoad: async (context) => {
        desktop = await installDesktopStandIn(context);
      },
    });
    const { bridge, user, page } = session;
    await postDay(bridge, user);
    scratch = await mkdtemp(path.join(tmpdir(), "reports-export-"));
    const sheetFile = path.join(scratch, "sheet.xlsx");
    const incomeFile = path.join(scratch, "income.xlsx");
    desktop!.queuePicks(sheetFile, incomeFile);

    const hub = await openHub(session);
    const balance = new ReportPage(page, "Balance Sheet");
    await balance.openFromHub(hub, "Balance Sheet");
    await balance.text("Balanced — Assets equal Liabilities + Equity.").waitFor();
    await balance.button("Export to Excel").click();
    await expect.poll(async () => (await workbookRows(sheetFile).catch(() => [])).length).toBeGreaterThan(0);
    const sheetRows = await workbookRows(sheetFile);
    expect(sheetRows).toContainEqual(["Total Assets", "188.00"]);
    expect(sheetRows).toContainEqual(["  Current Earnings", "28.00"]);
    // The opening stock's 160.00 and the day's earnings, as on the hub's equity card.
    expect(sheetRows).toContainEqual(["Total Equity", "188.00"]);
    expect(sheetRows).toContainEqual(["Total Liabilities + Equity", "188.00"]);

    await page.getByRole("link", { name: "Back to Reports" }).click();
    const income = new ReportPage(page, "Income Statement");
    await income.openFromHub(hub, "Income Statement");
    await income.text("Full Breakdown").waitFor();
    await income.button("Export to Excel").click();
    await expect.poll(async () => (await workbookRows(incomeFile).catch(() => [])).length).toBeGreaterThan(0);
    const incomeRows = await workbookRows(incomeFile);
    expect(incomeRows).toContainEqual(["Net Income", "28.00"]);

    expect(desktop!.dialogs).toEqual([
      { op: "save_file_dialog", args: { defaultPath: "balance sheet.xlsx", filters: [{ name: "Excel", extensions: ["xlsx"] }] } },
      { op: "save_file_dialog", args: { defaultPath: "income-statement.xlsx", filters: [{ name: "Excel", extensions: ["xlsx"] }] } },
    ]);
    expect(desktop!.messages).toEqual([]);
  });

  it("leaves the income statement's export off without a discount account, and the statement still runs", async () => {
    session = await signedInAs(browser, "owner");
    const { bridge, user, page } = session;
    await postDay(bridge, user);
    const settings = (await bridge.invoke("get_settings")) as Record<string, unknown>;
    await bridge.invoke("update_settings", { settings: { ...settings, default_discount_account_id: null } });

    const hub = await openHub(session);
    const income = new ReportPage(page, "Income Statement");
    await income.openFromHub(hub, "Income Statement");
    await expect.poll(() => income.stat("Net Income")).toBe("$28.00");
    await expect.poll(() => income.warnings().allTextContents()).toEqual([
      "No Discounts account configured — discounts aren't separated and Export to Excel can't run until that's set in Settings.",
    ]);
    await expect.poll(() => income.button("Export to Excel").isDisabled()).toBe(true);
    await screenshot(page, "report-income-no-discount-account");
  });
});

describe("a read that fails", () => {
  it("shows its error with Try again, never $0.00 or nothing owed, and reads again once it can", async () => {
    session = await signedInAs(browser, "owner");
    const { bridge, page, user } = session;
    await postDay(bridge, user);
    const hub = await openHub(session);
    await expect.poll(() => hub.headline("Balance Sheet")).toBe("$188.00");

    // The window's session ends under the screens: every statement is refused.
    await bridge.invoke("logout");
    const aging = new ReportPage(page, "Customer Statements — AR Aging");
    await aging.openFromHub(hub, "Customer Statements");
    await aging.tryAgain().waitFor({ timeout: 20_000 });
    await expect.poll(() => aging.failure().textContent()).toContain("not logged in");
    await expect.poll(() => aging.text("No outstanding balances — everyone's paid up.").count()).toBe(0);
    await expect.poll(() => page.getByText("$0.00").count()).toBe(0);
    await screenshot(page, "report-failed-load");

    const dashboard = new DashboardPage(page);
    await dashboard.open();
    await dashboard.failure().getByRole("button", { name: "Try again" }).waitFor({ timeout: 20_000 });
    await expect.poll(() => dashboard.failure().textContent()).toContain("not logged in");
    await expect.poll(() => dashboard.totalBalance().textContent()).toBe("—");
    await expect.poll(() => dashboard.stat("Total Revenue")).toBe("—");
    await expect.poll(() => page.getByText("$0.00").count()).toBe(0);
    await screenshot(page, "dashboard-failed-load");

    await bridge.invoke("login", { pin: user.pin });
    await dashboard.failure().getByRole("button", { name: "Try again" }).click();
    await expect.poll(() => dashboard.totalBalance().textContent()).toBe("$60.00");
  });
});
