// The ledger screens against the command bridge: a manual entry whose
// balance line agrees with what the program posts or refuses, a fund
// transfer and its account ledger, a sale's entry reprinting its receipt and
// a refund's leading to the original sale, the trial balance and the chart agreeing
// with the entries posted, an account added, and loads that fail (the
// chart's balances among them) shown as failures until they are tried again.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { AccountLedgerPage } from "./pages/accountLedgerPage";
import { ChartOfAccountsPage } from "./pages/chartOfAccountsPage";
import { JournalEntryPage, JournalPage } from "./pages/journalPage";
import { TrialBalancePage } from "./pages/trialBalancePage";
import { launchBrowser, screenshot } from "./support/browser";
import { laptopScreenshot } from "./support/review";
import { signedInAs, type SignedIn } from "./support/signedIn";
import { addStockedProduct, recordSale, setTaxRate } from "./support/trading";

interface Account {
  id: number;
  name: string;
  account_type: string;
}

interface EntryLine {
  account_name: string;
  debit_cents: number;
  credit_cents: number;
}

interface Entry {
  id: number;
  memo: string | null;
  source_type: string;
  lines: EntryLine[];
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

async function accountIds(current: SignedIn): Promise<Record<string, number>> {
  const accounts = (await current.bridge.invoke("list_accounts")) as Account[];
  return Object.fromEntries(accounts.map((account) => [account.name, account.id]));
}

// Every entry with its lines, newest first.
async function entries(current: SignedIn): Promise<Entry[]> {
  const page = (await current.bridge.invoke("get_journal_entries_page", {
    request: { page: 1, page_size: 50, search: null },
  })) as { items: { id: number }[] };
  const found = [];
  for (const { id } of page.items) {
    const detail = (await current.bridge.invoke("get_journal_entry_detail", { input: { entryId: id } })) as Entry;
    found.push({
      id,
      memo: detail.memo,
      source_type: detail.source_type,
      lines: detail.lines.map(({ account_name, debit_cents, credit_cents }) => ({ account_name, debit_cents, credit_cents })),
    });
  }
  return found;
}

async function postEntry(current: SignedIn, memo: string, lines: [number, number, number][]) {
  return (await current.bridge.invoke("create_journal_entry", {
    input: {
      entry_date: "2026-01-05",
      memo,
      currency: "USD",
      lines: lines.map(([account_id, debit_cents, credit_cents]) => ({ account_id, debit_cents, credit_cents })),
      created_by: current.user.id,
    },
  })) as number;
}

describe("a manual journal entry", () => {
  it("is balanced on screen exactly when the program posts it", async () => {
    session = await signedInAs(browser, "bookkeeper");
    const journal = new JournalPage(session.page);
    await journal.open();
    await session.page.getByText("No journal entries yet — post your first one above.").waitFor();

    await journal.openNewEntry();
    // Nothing with an account yet: the program would refuse it.
    await expect.poll(() => journal.balanceLine().textContent()).toBe("Debits: 0.00 — Credits: 0.00 (not balanced yet)");

    // A third line's credit has no account: it is neither counted nor sent.
    await journal.fillEntry("Owner puts in cash", [
      { account: "Cash", debit: "1,250.00" },
      { account: "Owner's Equity", credit: "1000" },
      { credit: "250" },
    ]);
    await expect.poll(() => journal.balanceLine().textContent()).toBe("Debits: 1250.00 — Credits: 1000.00 (not balanced yet)");
    await journal.button("Post entry").click();
    await journal.refusal().waitFor();
    await expect.poll(() => journal.refusal().textContent()).toMatch(/balance/);
    expect(await entries(session)).toEqual([]);

    await journal.panel().getByLabel("Credit of line 2").fill("1,250");
    await expect.poll(() => journal.balanceLine().textContent()).toBe("Debits: 1250.00 — Credits: 1250.00 (balanced)");
    await screenshot(session.page, "journal-new-entry");
    await journal.button("Post entry").click();
    await journal.panel().waitFor({ state: "hidden" });

    const [posted] = await entries(session);
    expect(posted).toMatchObject({
      memo: "Owner puts in cash",
      source_type: "manual",
      lines: [
        { account_name: "Cash", debit_cents: 125_000, credit_cents: 0 },
        { account_name: "Owner's Equity", debit_cents: 0, credit_cents: 125_000 },
      ],
    });
    await journal.entryLink(posted.id).waitFor();
    await expect
      .poll(async () => {
        const [row = []] = await journal.rows();
        return [row[0], row[2], row[3], row[4], row[5]];
      })
      .toEqual([`#${posted.id}`, "Owner puts in cash", "Manual", "1250.00", "1250.00"]);
    await screenshot(session.page, "journal-list");

    // The panel opens empty again after a posting.
    await journal.openNewEntry();
    await expect.poll(() => journal.panel().getByLabel("Memo (optional)").inputValue()).toBe("");
    await session.page.keyboard.press("Escape");

    await journal.entryLink(posted.id).click();
    const detail = new JournalEntryPage(session.page);
    await detail.heading(posted.id).waitFor();
    await expect.poll(() => detail.rows()).toEqual([
      ["Cash", "$1250.00", "$0.00"],
      ["Owner's Equity", "$0.00", "$1250.00"],
      ["Total", "$1250.00", "$1250.00"],
    ]);
    // A manual entry leads to no sale.
    await expect.poll(() => detail.link("View sale").count()).toBe(0);
    await screenshot(session.page, "journal-entry-detail");
  });
});

describe("a fund transfer", () => {
  it("moves money between two asset accounts, shows in the filtered list and in both ledgers", async () => {
    session = await signedInAs(browser, "bookkeeper");
    const ids = await accountIds(session);
    await postEntry(session, "Opening cash", [
      [ids["Cash"], 50_000, 0],
      [ids["Owner's Equity"], 0, 50_000],
    ]);
    const journal = new JournalPage(session.page);
    await journal.open();

    await journal.openTransfer();
    await journal.fillTransfer("Cash", "Cash", "300");
    await journal.panel().getByText("From and To can't be the same account.").waitFor();
    await expect.poll(() => journal.button("Transfer").isDisabled()).toBe(true);
    await journal.fillTransfer("Cash", "Mobile Money", "1,00");
    await journal.panel().getByText("the amount has commas out of place — write it like 1,000.50").waitFor();
    await expect.poll(() => journal.button("Transfer").isDisabled()).toBe(true);
    await journal.panel().getByLabel("Amount (USD)").fill("300");
    await screenshot(session.page, "journal-transfer");
    await journal.button("Transfer").click();
    await journal.panel().waitFor({ state: "hidden" });

    const [transfer] = await entries(session);
    expect(transfer).toMatchObject({
      memo: "Fund transfer",
      source_type: "transfer",
      lines: [
        { account_name: "Mobile Money", debit_cents: 30_000, credit_cents: 0 },
        { account_name: "Cash", debit_cents: 0, credit_cents: 30_000 },
      ],
    });

    await journal.filterBySource("Transfer");
    await session.page.getByText("1 entry total").waitFor();
    await expect.poll(async () => (await journal.rows()).map((row) => row[3])).toEqual(["Transfer"]);
    await journal.filterBySource("All");
    await session.page.getByText("2 entries total").waitFor();

    await session.shell.visit(`/accounts/${ids["Cash"]}`);
    const ledger = new AccountLedgerPage(session.page);
    await ledger.heading("Cash").waitFor();
    const today = new Date().toISOString().slice(0, 10);
    await expect.poll(() => ledger.rows()).toEqual([
      ["2026-01-05", "Opening cash", "$500.00", "$0.00"],
      [today, "Fund transfer", "$0.00", "$300.00"],
      ["Total", "$500.00", "$300.00"],
    ]);
    await screenshot(session.page, "account-ledger");
  });
});

describe("an entry behind a sale or a refund", () => {
  it("leads to the sale and reprints its receipt, and a refund's entry leads to the original sale", async () => {
    session = await signedInAs(browser, "owner");
    const { bridge, user, page, shell } = session;
    await setTaxRate(bridge, 500);
    const rice = await addStockedProduct(bridge, user.id, { name: "Rice", priceCents: 300 });
    const saleId = await recordSale(bridge, user.id, { lines: [{ productId: rice, qty: 3 }], discountCents: 50, method: "mobile_money" });
    const settings = (await bridge.invoke("get_settings")) as Record<string, number | string | null>;
    await bridge.invoke("record_refund", {
      input: {
        sale_id: saleId,
        items: [{ product_id: rice, qty: 1 }],
        entry_date: new Date().toISOString().slice(0, 10),
        payment_account_id: settings.default_mobile_money_account_id,
        revenue_account_id: settings.default_revenue_account_id,
        discount_account_id: settings.default_discount_account_id,
        cogs_account_id: settings.default_cogs_account_id,
        inventory_account_id: settings.default_inventory_account_id,
        created_by: user.id,
      },
    });
    const entryOf = async (source: string) =>
      ((await bridge.invoke("get_journal_entries_page", {
        request: { page: 1, page_size: 20, filters: [["source_type", source]], search: null },
      })) as { items: { id: number }[] }).items[0].id;
    const saleEntry = await entryOf("sale");
    const refundEntry = await entryOf("refund");
    const sale = (await bridge.invoke("get_sale_detail", { input: { entryId: saleId } })) as {
      total_cents: number;
      discount_cents: number;
      tax_cents: number;
    };
    expect(sale.discount_cents).toBe(50);
    expect(sale.tax_cents).toBeGreaterThan(0);

    await shell.visit(`/journal/${saleEntry}`);
    const detail = new JournalEntryPage(page);
    await detail.heading(saleEntry).waitFor();
    await expect.poll(() => detail.link("View original sale").count()).toBe(0);
    await detail.button("Print receipt").click();
    await detail.receipt().getByText(`Sale #${saleId}`, { exact: false }).first().waitFor();
    // The receipt's subtotal is before discount and tax, so its total is the
    // sale's own, on screen and in the copy that prints.
    const money = (cents: number) => `$${(cents / 100).toFixed(2)}`;
    await expect.poll(() => detail.documentRows(detail.receipt())).toEqual([
      "Rice × 3 | $9.00",
      "Subtotal | $9.00",
      "Discount | -$0.50",
      `${settings.tax_label || "Tax"} (5%) | ${money(sale.tax_cents)}`,
      `Total | ${money(sale.total_cents)}`,
    ]);
    expect(900 - 50 + sale.tax_cents).toBe(sale.total_cents);
    const rows = await detail.documentRows(detail.receipt());
    await expect.poll(() => detail.documentRows(detail.printArea())).toEqual(rows);
    await expect.poll(() => detail.receipt().textContent()).toContain("Paid by Mobile Money");
    await screenshot(page, "journal-entry-receipt");
    await page.keyboard.press("Escape");
    await detail.receipt().waitFor({ state: "detached" });

    await detail.link("View sale").click();
    await shell.waitForPath(`/sales/${saleId}`);

    await shell.visit(`/journal/${refundEntry}`);
    await detail.heading(refundEntry).waitFor();
    await expect.poll(() => detail.link("View sale").count()).toBe(0);
    await expect.poll(() => detail.button("Print receipt").count()).toBe(0);
    await detail.link("View original sale").click();
    await shell.waitForPath(`/sales/${saleId}`);
  });
});

describe("the trial balance and the chart", () => {
  it("agree with the entries posted, in the chart's order, and an account can be added", async () => {
    session = await signedInAs(browser, "owner");
    const ids = await accountIds(session);
    await postEntry(session, "Capital", [
      [ids["Cash"], 100_000, 0],
      [ids["Owner's Equity"], 0, 100_000],
    ]);
    await postEntry(session, "Stock bought on credit", [
      [ids["Inventory"], 40_000, 0],
      [ids["Accounts Payable"], 0, 40_000],
    ]);
    // Paying more than is owed leaves the payable's balance negative.
    await postEntry(session, "Supplier paid", [
      [ids["Accounts Payable"], 45_000, 0],
      [ids["Cash"], 0, 45_000],
    ]);

    await session.shell.visit("/trial-balance");
    const trial = new TrialBalancePage(session.page);
    await trial.badge("Balanced").waitFor();
    await trial.text("4 accounts with activity").waitFor();
    await expect.poll(() => trial.rows()).toEqual([
      ["Cash", "1000.00", "450.00"],
      ["Inventory", "400.00", "0.00"],
      ["Accounts Payable", "450.00", "400.00"],
      ["Owner's Equity", "0.00", "1000.00"],
      ["Total", "1850.00", "1850.00"],
    ]);
    const reply = (await session.bridge.invoke("get_trial_balance")) as { account_id: number }[];
    expect(reply.map((row) => row.account_id)).toEqual([
      ids["Cash"],
      ids["Inventory"],
      ids["Accounts Payable"],
      ids["Owner's Equity"],
    ]);
    await screenshot(session.page, "trial-balance");

    await trial.page.getByRole("link", { name: "Inventory", exact: true }).click();
    await new AccountLedgerPage(session.page).heading("Inventory").waitFor();

    const chart = new ChartOfAccountsPage(session.page);
    await chart.open();
    await expect.poll(() => chart.balance("Cash")).toBe("$550.00");
    await expect.poll(() => chart.balance("Accounts Payable")).toBe("$-50.00");
    await expect.poll(() => chart.balance("Sales Revenue")).toBe("$0.00");
    await expect.poll(async () => (await chart.rows()).filter((row) => /\(\d+\)$/.test(row))).toEqual([
      "ASSETS (4)",
      "LIABILITIES (2)",
      "EQUITY (1)",
      "INCOME (1)",
      "EXPENSES (3)",
    ]);

    await chart.add("  Petty Cash  ", "Asset");
    await chart.panel().waitFor({ state: "hidden" });
    await chart.row("Petty Cash").waitFor();
    await expect.poll(() => chart.balance("Petty Cash")).toBe("$0.00");
    await session.page.getByText("ASSETS (5)").waitFor();
    const stored = (await session.bridge.invoke("list_accounts")) as Account[];
    expect(stored.filter((account) => account.name === "Petty Cash")).toMatchObject([{ account_type: "asset" }]);
    await screenshot(session.page, "chart-of-accounts");
  });
});

describe("a chart whose balances cannot be read", () => {
  it("shows the program's refusal with Try again in place of the balances, never $0.00", async () => {
    session = await signedInAs(browser, "owner");
    const ids = await accountIds(session);
    await postEntry(session, "Capital", [
      [ids["Cash"], 100_000, 0],
      [ids["Owner's Equity"], 0, 100_000],
    ]);
    // The window's one session passes to a cashier while this page still shows the owner's screens.
    await session.bridge.invoke("login", { pin: session.staff.cashier.pin });
    const chart = new ChartOfAccountsPage(session.page);
    await chart.open();
    const refusal = "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier";
    // The read is retried three times (1 s, 2 s, 4 s) before it gives up.
    await session.page.getByText(refusal, { exact: true }).waitFor({ timeout: 20_000 });
    await expect.poll(() => chart.balance("Cash")).toBe("—");
    expect(await session.page.getByText("$0.00", { exact: true }).count()).toBe(0);
    await laptopScreenshot(session.page, "chart-of-accounts-refused");

    await session.bridge.invoke("login", { pin: session.user.pin });
    await session.page.getByRole("button", { name: "Try again", exact: true }).click();
    await expect.poll(() => chart.balance("Cash")).toBe("$1000.00");
    await expect.poll(() => chart.balance("Owner's Equity")).toBe("$1000.00");
    expect(await session.page.getByText(refusal, { exact: true }).count()).toBe(0);
  });
});

describe("a load that fails", () => {
  it("shows the program's text with Try again, never an empty ledger, and reads again when asked", async () => {
    session = await signedInAs(browser, "bookkeeper");
    // The window's session ends under the page, as when the user is deactivated elsewhere.
    await session.bridge.invoke("logout");
    const notLoggedIn = session.page.getByText("invalid input: not logged in", { exact: true });
    const tryAgain = session.page.getByRole("button", { name: "Try again" });

    // Each read is retried before it counts as failed.
    const screens = [
      { path: "/trial-balance", title: "Trial Balance", empty: "No ledger activity yet — post a journal entry to see it here." },
      { path: "/journal", title: "Journal Entries", empty: "No journal entries yet — post your first one above." },
    ];
    for (const { path, title, empty } of screens) {
      await session.shell.visit(path);
      await session.shell.heading(title).waitFor();
      await notLoggedIn.waitFor({ timeout: 20_000 });
      await expect.poll(() => session!.page.getByText(empty).count()).toBe(0);
      await expect.poll(() => session!.page.getByText("Balanced", { exact: true }).count()).toBe(0);
    }
    await screenshot(session.page, "journal-load-failed");

    await session.bridge.invoke("login", { pin: session.user.pin });
    await tryAgain.click();
    await session.page.getByText("No journal entries yet — post your first one above.").waitFor();
  });
});
