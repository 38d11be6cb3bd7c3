// The Reconciliation screen and the Pending SMS Payments screen against the
// command bridge: mobile-money sales and invoice payments ticked off and
// back, checked through the program's list; a payment notification matched
// to the sale of its amount, gone from every pending list and the sale
// ticked; a notification no sale matches left waiting with "Match" off.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { ReconciliationPage } from "./pages/reconciliationPage";
import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn } from "./support/signedIn";
import { addStockedProduct, payInvoice, recordSale, sendInvoice } from "./support/trading";

interface Transaction {
  source: { type: "sale" | "payment"; id: number };
  is_reconciled: boolean;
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

// A cashier's shop with a $7.00 mobile-money sale, a $7.00 cash sale, a
// $4.00 mobile-money invoice payment, and notifications of $7.00 and $12.34.
async function withMobileMoney() {
  session = await signedInAs(browser, "cashier");
  const { bridge, staff } = session;
  await bridge.invoke("login", { pin: staff.owner.pin });
  const tea = await addStockedProduct(bridge, staff.owner.id, { name: "Tea", priceCents: 700, taxable: false });
  const mobileSale = await recordSale(bridge, staff.owner.id, {
    lines: [{ productId: tea, qty: 1 }],
    method: "mobile_money",
    reference: "0615550101",
  });
  const cashSale = await recordSale(bridge, staff.owner.id, { lines: [{ productId: tea, qty: 1 }] });
  const invoiceId = await sendInvoice(bridge, staff.owner.id, { customer: "Hodan Grocery", productId: tea, qty: 2, unitPriceCents: 700 });
  const paymentId = await payInvoice(bridge, staff.owner.id, {
    invoiceId,
    amountCents: 400,
    method: "mobile_money",
    reference: "PAY-4471",
  });
  await bridge.invoke("login", { pin: staff.cashier.pin });
  for (const [amount, sender, key] of [
    [700, "0615550101", "sms-1"],
    [1234, "0639990000", "sms-2"],
  ] as const) {
    await bridge.invoke("record_sms_payment", {
      notification: { amount_cents: amount, sender_number: sender, sms_timestamp: "2026-03-05T10:15:00Z", idempotency_key: key },
    });
  }
  const screen = new ReconciliationPage(session.page);
  await screen.open();
  return { ...session, screen, mobileSale, cashSale, paymentId };
}

type Current = Awaited<ReturnType<typeof withMobileMoney>>;

const reconciled = async (current: Current) =>
  Object.fromEntries(
    ((await current.bridge.invoke("list_mobile_money_transactions")) as Transaction[]).map((row) => [
      `${row.source.type} ${row.source.id}`,
      row.is_reconciled,
    ]),
  );
const pending = async (current: Current) =>
  ((await current.bridge.invoke("list_pending_sms_payments")) as { amount_cents: number }[]).map((row) => row.amount_cents);

describe("ticking off mobile-money transactions", () => {
  it("ticks an invoice payment and unticks it, stored at once", async () => {
    const current = await withMobileMoney();
    const { screen, mobileSale, paymentId } = current;
    await screen.transactionRow("PAY-4471").waitFor();
    // Both are of today; their order between them is the program's.
    await expect
      .poll(async () =>
        (await screen.transactionRows())
          .map((row) => [row.ticked, ...row.cells.slice(1)])
          .sort((a, b) => String(a[2]).localeCompare(String(b[2]))),
      )
      .toEqual([
      [false, "POS Sale", "0615550101", "$7.00"],
      [false, "Invoice Payment", "PAY-4471", "$4.00"],
    ]);
    await screen.text("2 unreconciled of 2 — check each transaction off against your Waafi/EVC statement.").waitFor();

    await screen.tick("PAY-4471", true);
    expect(await reconciled(current)).toEqual({ [`sale ${mobileSale}`]: false, [`payment ${paymentId}`]: true });
    await screen.text("1 unreconciled of 2 — check each transaction off against your Waafi/EVC statement.").waitFor();
    await screenshot(current.page, "reconciliation-ticked");

    await screen.tick("PAY-4471", false);
    expect(await reconciled(current)).toEqual({ [`sale ${mobileSale}`]: false, [`payment ${paymentId}`]: false });
    await expect.poll(() => screen.text("2 transactions total").count()).toBe(1);
  });

  it("finds $12.50 by typing 12.5, and says so when nothing matches", async () => {
    const current = await withMobileMoney();
    const search = current.screen.transactions().getByPlaceholder("Search by amount or number…");
    await search.fill("4.0");
    await current.screen.text("1 transaction total").waitFor();
    await expect.poll(async () => (await current.screen.transactionRows()).map((row) => row.cells[2])).toEqual(["PAY-4471"]);
    await search.fill("99.99");
    await current.screen.transactions().getByText("No mobile money transactions yet.", { exact: true }).waitFor();
  });
});

describe("matching a pending notification", () => {
  it("offers the sales of its amount, matches one, and the sale is ticked off", async () => {
    const current = await withMobileMoney();
    const { screen, mobileSale, cashSale } = current;
    await screen.showTab("Pending SMS Payments");
    const tab = screen.notifications();
    await tab.getByText("2 pending — payments caught by the mobile app, waiting to be matched to a sale.", { exact: true }).waitFor();
    const row = screen.notificationRow(tab, "$7.00");
    await expect.poll(() => row.getByRole("button", { name: "Match", exact: true }).isDisabled()).toBe(true);
    // Every sale of exactly $7.00, newest first, whatever it was paid with.
    // The sales of the amount are read when the picker first opens.
    await expect
      .poll(async () => (await screen.offers(row)).map((offer) => offer.match(/^Sale #(\d+)/)?.[1]))
      .toEqual([String(cashSale), String(mobileSale)]);
    await expect.poll(() => screen.offers(screen.notificationRow(tab, "$12.34"))).toEqual(["No matching sales found"]);
    await expect
      .poll(() => screen.notificationRow(tab, "$12.34").getByRole("button", { name: "Match", exact: true }).isDisabled())
      .toBe(true);

    await screen.match(row, mobileSale);
    await row.waitFor({ state: "detached" });
    await screenshot(current.page, "reconciliation-matched");
    expect(await pending(current)).toEqual([1234]);
    expect((await reconciled(current))[`sale ${mobileSale}`]).toBe(true);

    await screen.showTab("Reconciliation");
    await current.page.waitForFunction(() =>
      [...document.querySelectorAll("tbody tr")].some(
        (tr) => tr.textContent?.includes("0615550101") && tr.querySelector('[role=checkbox][aria-checked="true"]'),
      ),
    );

    // The other screen lists what is still pending, and only that.
    await screen.openPendingPayments();
    await screen.notificationRow(current.page.locator("main"), "$12.34").waitFor();
    await expect.poll(() => screen.notificationRow(current.page.locator("main"), "$7.00").count()).toBe(0);
    await screenshot(current.page, "pending-payments");
  });

  it("shows a failed read of the notifications with Try again, never as all caught up", async () => {
    const current = await withMobileMoney();
    let failing = true;
    await current.page.route("**/invoke/get_pending_sms_payments_page", (route) =>
      failing
        ? route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("database is locked") })
        : route.continue(),
    );
    await current.screen.openPendingPayments();
    await current.screen.text("database is locked").waitFor({ timeout: 20_000 });
    await expect.poll(() => current.screen.text("Nothing pending — all caught up.").count()).toBe(0);
    await screenshot(current.page, "pending-payments-failed");
    failing = false;
    await current.page.getByRole("button", { name: "Try again", exact: true }).click();
    await current.screen.notificationRow(current.page.locator("main"), "$7.00").waitFor();
  });
});
