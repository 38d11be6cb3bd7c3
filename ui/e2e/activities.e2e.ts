// The Activities screen against the command bridge: a sale, a sent invoice
// and a payment listed from the journal, newest first, with a refund left
// out of both the rows and the count; a page that cannot be read shown as
// a failure, never as "No activity yet.".
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { ActivitiesPage } from "./pages/activitiesPage";
import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn } from "./support/signedIn";
import { addStockedProduct, payInvoice, recordSale, sendInvoice } from "./support/trading";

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

describe("the activities feed", () => {
  it("lists a sale, an invoice and a payment, newest first, and leaves a refund out", async () => {
    session = await signedInAs(browser, "owner");
    const { bridge, user } = session;
    const rice = await addStockedProduct(bridge, user.id, { name: "Rice", priceCents: 300, costCents: 120, taxable: false });
    const saleId = await recordSale(bridge, user.id, { lines: [{ productId: rice, qty: 2 }] });
    const invoiceId = await sendInvoice(bridge, user.id, { customer: "Hodan Grocery", productId: rice, qty: 5, unitPriceCents: 300 });
    await payInvoice(bridge, user.id, { invoiceId, amountCents: 400 });
    const settings = (await bridge.invoke("get_settings")) as Record<string, number>;
    await bridge.invoke("record_refund", {
      input: {
        sale_id: saleId,
        items: [{ product_id: rice, qty: 1 }],
        entry_date: new Date().toISOString().slice(0, 10),
        payment_account_id: settings.default_cash_account_id,
        revenue_account_id: settings.default_revenue_account_id,
        discount_account_id: settings.default_discount_account_id,
        cogs_account_id: settings.default_cogs_account_id,
        inventory_account_id: settings.default_inventory_account_id,
        created_by: user.id,
      },
    });

    const screen = new ActivitiesPage(session.page);
    await screen.open();
    await screen.waitForRows();
    // Amounts are what the customer paid or owes, not the entry's debits
    // (which add the cost of the goods sold).
    await expect
      .poll(async () => (await screen.rows()).map(({ activity, amount, status }) => [activity.split(" — ")[0], amount, status]))
      .toEqual([
      ["Payment Received", "$4.00", "Posted"],
      ["Invoice Sent", "$15.00", "Posted"],
      ["POS Sale", "$6.00", "Posted"],
    ]);
    const rows = await screen.rows();
    // The journal's page, read as the screen reads it, holds the same three.
    const page = (await bridge.invoke("get_journal_entries_page", {
      request: { page: 1, page_size: 10, filters: [["source_type", "sale"], ["source_type", "invoice"], ["source_type", "payment"]] },
    })) as { items: { id: number; source_type: string }[]; total_count: number };
    expect(page.items.map((item) => item.source_type)).toEqual(["payment", "invoice", "sale"]);
    expect(rows.map((row) => row.link)).toEqual(page.items.map((item) => `/journal/${item.id}`));
    // Four entries in the journal; the refund is no activity.
    await expect.poll(() => screen.footer().textContent()).toBe("3 activities total");
    await expect.poll(() => screen.text("Page 1 of 1").count()).toBe(1);
    await screenshot(session.page, "activities");
  });

  it("shows a failed read with Try again rather than no activity", async () => {
    session = await signedInAs(browser, "bookkeeper");
    let failing = true;
    await session.page.route("**/invoke/get_journal_entries_page", (route) =>
      failing
        ? route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("database is locked") })
        : route.continue(),
    );
    const screen = new ActivitiesPage(session.page);
    await screen.open();
    // The read is retried three times (1 s, 2 s, 4 s) before it gives up.
    await screen.text("database is locked").waitFor({ timeout: 20_000 });
    await expect.poll(() => screen.text("No activity yet.").count()).toBe(0);
    await expect.poll(() => screen.footer().count()).toBe(0);
    await screenshot(session.page, "activities-failed");

    failing = false;
    await session.page.getByRole("button", { name: "Try again", exact: true }).click();
    await screen.text("No activity yet.").waitFor();
    await expect.poll(() => screen.footer().textContent()).toBe("0 activities total");
  });
});
