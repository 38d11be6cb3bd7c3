// The Customers screens against the command bridge: a customer added with an
// opening balance typed with thousands separators, its entry in the journal
// and its detail page; amounts that cannot be read as shown refused; an
// edit that clears the guarantor; a balance refused while Settings lacks
// its account.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { CustomersPage } from "./pages/customersPage";
import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn } from "./support/signedIn";

interface ListedCustomer {
  id: number;
  name: string;
  phone: string;
  balance_cents: number;
  guarantor_name: string | null;
  guarantor_phone: string | null;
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

async function openCustomers() {
  session = await signedInAs(browser, "owner");
  const screen = new CustomersPage(session.page);
  await screen.open();
  return { ...session, screen };
}

const customers = async (current: SignedIn) => (await current.bridge.invoke("list_customers")) as ListedCustomer[];

// The lines of every journal entry, newest first.
async function journalLines(current: SignedIn): Promise<EntryLine[][]> {
  const page = (await current.bridge.invoke("get_journal_entries_page", {
    request: { page: 1, page_size: 50, search: null },
  })) as { items: { id: number }[] };
  const entries = [];
  for (const { id } of page.items) {
    const detail = (await current.bridge.invoke("get_journal_entry_detail", { input: { entryId: id } })) as {
      lines: EntryLine[];
    };
    entries.push(detail.lines.map(({ account_name, debit_cents, credit_cents }) => ({ account_name, debit_cents, credit_cents })));
  }
  return entries;
}

describe("adding a customer", () => {
  it("posts an opening balance typed as 1,000.50 and shows it on the list and the detail page", async () => {
    const current = await openCustomers();
    await current.screen.add({
      name: "Hodan Grocery",
      phone: "061 555 0101",
      guarantorName: "Ali Yusuf",
      guarantorPhone: "061 555 0199",
      openingBalance: "1,000.50",
    });
    await current.screen.panel().waitFor({ state: "hidden" });
    await current.screen.row("Hodan Grocery").waitFor();
    await expect.poll(() => current.screen.balance("Hodan Grocery")).toBe("1000.50");
    await screenshot(current.page, "customers-list");

    const [stored] = await customers(current);
    expect(stored).toMatchObject({
      name: "Hodan Grocery",
      phone: "061 555 0101",
      balance_cents: 100_050,
      guarantor_name: "Ali Yusuf",
      guarantor_phone: "061 555 0199",
    });
    const detail = await current.bridge.invoke("get_customer_detail", { input: { customerId: stored.id } });
    expect(detail).toMatchObject({ name: "Hodan Grocery", balance_cents: 100_050, invoices: [] });
    expect(await journalLines(current)).toEqual([
      [
        { account_name: "Accounts Receivable", debit_cents: 100_050, credit_cents: 0 },
        { account_name: "Owner's Equity", debit_cents: 0, credit_cents: 100_050 },
      ],
    ]);

    await current.screen.openDetail("Hodan Grocery");
    await current.screen.text("$1000.50").waitFor();
    await current.screen.text("$0.00 from invoices below, $1000.50 opening balance").waitFor();
    await current.screen.text("No invoices yet.").waitFor();
    await screenshot(current.page, "customer-detail");
    await current.screen.backLink().click();
    await current.screen.heading().waitFor();
  });

  it.each([
    { typed: "1,00", refusal: "the opening balance has commas out of place — write it like 1,000.50" },
    { typed: "1.000,50", refusal: "the opening balance has commas out of place — write it like 1,000.50" },
    { typed: "ten", refusal: "the opening balance must be a number" },
    { typed: "-20", refusal: "the opening balance cannot be negative" },
  ])("refuses an opening balance of $typed and stores nothing", async ({ typed, refusal }) => {
    const current = await openCustomers();
    await current.screen.add({ name: "Bilan Store", phone: "063", openingBalance: typed });
    await current.screen.refusal().getByText(refusal, { exact: true }).waitFor();
    // What was typed stays for the correction.
    await expect.poll(() => current.screen.panel().getByLabel("Opening balance (optional)").inputValue()).toBe(typed);
    if (typed === "1,00") await screenshot(current.page, "customers-amount-refused");
    expect(await customers(current)).toEqual([]);
    expect(await journalLines(current)).toEqual([]);
  });

  it("refuses a balance while Settings has no Accounts Receivable default, and adds the customer without one", async () => {
    session = await signedInAs(browser, "owner");
    const settings = (await session.bridge.invoke("get_settings")) as Record<string, unknown>;
    await session.bridge.invoke("update_settings", { settings: { ...settings, default_ar_account_id: null } });
    const screen = new CustomersPage(session.page);
    await screen.open();

    await screen.add({ name: "Bilan Store", phone: "063", openingBalance: "50" });
    const refusal = 'choose a default "Accounts Receivable" account in Settings before entering opening balances';
    await screen.refusal().getByText(refusal, { exact: true }).waitFor();
    expect(await customers(session)).toEqual([]);

    await screen.panel().getByLabel("Opening balance (optional)").fill("");
    await screen.panel().getByRole("button", { name: "Add customer", exact: true }).click();
    await screen.row("Bilan Store").waitFor();
    expect((await customers(session)).map((c) => [c.name, c.balance_cents])).toEqual([["Bilan Store", 0]]);
    expect(await journalLines(session)).toEqual([]);
  });

  it("shows the program's refusal of an empty phone beside the buttons", async () => {
    const current = await openCustomers();
    await current.screen.add({ name: "Bilan Store", phone: "  " });
    await current.screen.refusal().waitFor();
    await expect.poll(() => current.screen.refusal().textContent()).toMatch(/phone/);
    expect(await customers(current)).toEqual([]);
  });
});

describe("editing a customer", () => {
  it("renames and clears the guarantor, keeping the balance", async () => {
    session = await signedInAs(browser, "owner");
    const current = { ...session, screen: new CustomersPage(session.page) };
    await current.bridge.invoke("create_customer", {
      input: {
        name: "Hodan Grocery",
        phone: "061",
        currency: "USD",
        guarantor_name: "Ali Yusuf",
        guarantor_phone: "062",
        opening_balance_cents: 0,
        created_by: current.user.id,
      },
    });
    await current.screen.open();

    await current.screen.openEdit("Hodan Grocery");
    await expect.poll(() => current.screen.panel().getByLabel("Guarantor Name (optional)").inputValue()).toBe("Ali Yusuf");
    await screenshot(current.page, "customers-edit");
    await current.screen.saveEdit({ name: " Hodan Grocery & Sons ", guarantorName: "", guarantorPhone: "" });
    await current.screen.panel().waitFor({ state: "hidden" });
    await current.screen.row("Hodan Grocery & Sons").waitFor();

    expect(await customers(current)).toMatchObject([
      { name: "Hodan Grocery & Sons", phone: "061", balance_cents: 0, guarantor_name: null, guarantor_phone: null },
    ]);
  });
});

describe("the detail page", () => {
  it("says so for an id that names no customer", async () => {
    session = await signedInAs(browser, "owner");
    await session.shell.visit("/customers/999");
    await session.page.getByText("Customer not found.", { exact: true }).waitFor();
  });
});

describe("the workbook export", () => {
  it("is offered to an owner and not to a cashier, who may not run it", async () => {
    const owner = await openCustomers();
    await owner.page.getByRole("button", { name: "Export to Excel", exact: true }).waitFor();
    await owner.close();
    session = await signedInAs(browser, "cashier");
    await session.shell.visit("/customers");
    await new CustomersPage(session.page).heading().waitFor();
    await session.page.getByRole("table").waitFor();
    await expect.poll(() => session!.page.getByRole("button", { name: "Export to Excel", exact: true }).count()).toBe(0);
  });
});
