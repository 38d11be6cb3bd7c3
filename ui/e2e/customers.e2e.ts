// The Customers screens against the command bridge: a customer added from
// the panel starts owing nothing and books no entry (opening balances come
// in only through the import); the detail page with an imported opening
// balance; an edit that clears the guarantor, and one that keeps what
// another terminal saved meanwhile; a failed read told apart from a missing
// customer.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { CustomersPage } from "./pages/customersPage";
import { launchBrowser, screenshot } from "./support/browser";
import { laptopScreenshot } from "./support/review";
import { secondTerminal } from "./support/secondTerminal";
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
  it("starts a customer owing nothing, with no journal entry, and shows it on the list and the detail page", async () => {
    const current = await openCustomers();
    await current.screen.add({
      name: "Hodan Grocery",
      phone: "061 555 0101",
      guarantorName: "Ali Yusuf",
      guarantorPhone: "061 555 0199",
    });
    await current.screen.panel().waitFor({ state: "hidden" });
    await current.screen.row("Hodan Grocery").waitFor();
    await expect.poll(() => current.screen.balance("Hodan Grocery")).toBe("0.00");
    await screenshot(current.page, "customers-list");

    const [stored] = await customers(current);
    expect(stored).toMatchObject({
      name: "Hodan Grocery",
      phone: "061 555 0101",
      balance_cents: 0,
      guarantor_name: "Ali Yusuf",
      guarantor_phone: "061 555 0199",
    });
    expect(await journalLines(current)).toEqual([]);

    await current.screen.openDetail("Hodan Grocery");
    await current.screen.text("$0.00").waitFor();
    await current.screen.text("No invoices yet.").waitFor();
    await current.screen.backLink().click();
    await current.screen.heading().waitFor();
  });

  // Opening balances come in only through the import, a manager's.
  it("offers no opening balance, to an owner or a cashier", async () => {
    const current = await openCustomers();
    await current.page.getByRole("button", { name: "Add customer", exact: true }).click();
    await current.screen.panel().getByLabel("Guarantor phone (optional)").waitFor();
    expect(await current.screen.panel().getByLabel("Opening balance (optional)").count()).toBe(0);
    await laptopScreenshot(current.page, "customers-add-panel");
    await current.close();

    session = await signedInAs(browser, "cashier");
    await session.shell.visit("/customers");
    const screen = new CustomersPage(session.page);
    await screen.heading().waitFor();
    await screen.add({ name: "Bilan Store", phone: "063" });
    await screen.row("Bilan Store").waitFor();
    expect((await customers(session)).map((c) => [c.name, c.balance_cents])).toEqual([["Bilan Store", 0]]);
    // The journal is a manager's to read.
    await session.bridge.invoke("login", { pin: session.staff.owner.pin });
    expect(await journalLines(session)).toEqual([]);
  });

  it("shows a customer's opening balance from the import beside what invoices account for", async () => {
    session = await signedInAs(browser, "owner");
    const settings = (await session.bridge.invoke("get_settings")) as Record<string, number | null>;
    // As the import books it: the balance owed before, against the opening-balance offset.
    const id = (await session.bridge.invoke("create_customer", {
      input: {
        name: "Hodan Grocery",
        phone: "061 555 0101",
        currency: "USD",
        opening_balance_cents: 100_050,
        ar_account_id: settings.default_ar_account_id,
        opening_balance_offset_account_id: settings.default_opening_balance_equity_account_id,
        created_by: session.user.id,
      },
    })) as number;
    expect(await journalLines(session)).toEqual([
      [
        { account_name: "Accounts Receivable", debit_cents: 100_050, credit_cents: 0 },
        { account_name: "Owner's Equity", debit_cents: 0, credit_cents: 100_050 },
      ],
    ]);
    await session.shell.visit(`/customers/${id}`);
    const screen = new CustomersPage(session.page);
    await screen.text("$1000.50").waitFor();
    await screen.text("$0.00 from invoices below, $1000.50 opening balance").waitFor();
    await screen.text("No invoices yet.").waitFor();
    await screenshot(session.page, "customer-detail");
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

describe("two terminals editing one customer", () => {
  it("keeps a guarantor another terminal saved while this one was renaming the customer", async () => {
    session = await signedInAs(browser, "owner");
    const current = { ...session, screen: new CustomersPage(session.page) };
    await current.bridge.invoke("create_customer", {
      input: { name: "Hodan Grocery", phone: "061", currency: "USD", opening_balance_cents: 0, created_by: current.user.id },
    });
    await current.screen.open();
    await current.screen.openEdit("Hodan Grocery");
    await expect.poll(() => current.screen.panel().getByLabel("Customer Phone").inputValue()).toBe("061");

    // Meanwhile the till by the door records who stands guarantor.
    const other = await secondTerminal(browser, current);
    try {
      const till = new CustomersPage(other.page);
      await till.open();
      await till.openEdit("Hodan Grocery");
      await till.saveEdit({ guarantorName: "Ali Yusuf", guarantorPhone: "062" });
      await till.panel().waitFor({ state: "hidden" });
      await expect.poll(async () => (await customers(current))[0].guarantor_name).toBe("Ali Yusuf");
    } finally {
      await other.close();
    }

    // This panel still shows no guarantor; only the name changed here.
    await current.screen.panel().getByLabel("Customer Name").fill("Hodan Grocery & Sons");
    await laptopScreenshot(current.page, "customers-edit");
    await current.screen.saveEdit({});
    await current.screen.panel().waitFor({ state: "hidden" });
    expect(await customers(current)).toMatchObject([
      { name: "Hodan Grocery & Sons", phone: "061", guarantor_name: "Ali Yusuf", guarantor_phone: "062" },
    ]);
  });
});

describe("the detail page", () => {
  it("says so for an id that names no customer", async () => {
    session = await signedInAs(browser, "owner");
    await session.shell.visit("/customers/999");
    await session.page.getByText("Customer not found.", { exact: true }).waitFor();
  });

  it("shows a read that failed with Try again, not as a missing customer, and the customer once it reads", async () => {
    session = await signedInAs(browser, "owner");
    const id = (await session.bridge.invoke("create_customer", {
      input: { name: "Hodan Grocery", phone: "061", currency: "USD", opening_balance_cents: 0, created_by: session.user.id },
    })) as number;
    let failing = true;
    await session.page.route("**/invoke/get_customer_detail", (route) =>
      failing
        ? route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("repository error: database is locked") })
        : route.continue(),
    );
    await session.shell.visit(`/customers/${id}`);
    // The read is retried three times (1 s, 2 s, 4 s) before it gives up.
    await session.page.getByText("repository error: database is locked", { exact: true }).waitFor({ timeout: 20_000 });
    expect(await session.page.getByText("Customer not found.", { exact: true }).count()).toBe(0);
    await laptopScreenshot(session.page, "customer-detail-failed");

    failing = false;
    await session.page.getByRole("button", { name: "Try again", exact: true }).click();
    await session.page.getByRole("heading", { name: "Hodan Grocery", exact: true }).waitFor();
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
