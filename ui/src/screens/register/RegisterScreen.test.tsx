import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { AppSettings, Product, SmsPaymentNotification } from "../../lib/commands";
import { renderScreen } from "../../testing/screen";
import { RegisterScreen } from "./RegisterScreen";

const sent: { command: string; args: Record<string, unknown> }[] = [];
const failing = new Map<string, string>();
// The catalogue's price of tea, which a case may change under the register.
let teaPrice = 999;

const TEA: Product = {
  id: 1,
  sku: "TEA-1",
  name: "Tea",
  price_cents: 999,
  cost_cents: 0,
  currency: "USD",
  stock_qty: 10,
  warehouse_qty: 0,
  is_active: true,
  is_taxable: true,
};

const SETTINGS = {
  default_cash_account_id: 1,
  default_mobile_money_account_id: 2,
  default_revenue_account_id: 3,
  default_cogs_account_id: 4,
  default_inventory_account_id: 5,
  default_discount_account_id: 6,
  default_tax_payable_account_id: 7,
  tax_rate_bps: 0,
  tax_label: "Tax",
} as Partial<AppSettings>;

function notification(): SmsPaymentNotification {
  const received = new Date(Date.now() - 60_000).toISOString().slice(0, 19).replace("T", " ");
  return {
    id: 5,
    amount_cents: 999,
    sender_number: "0612345678",
    sms_timestamp: "",
    idempotency_key: "k",
    matched_sale_id: null,
    received_at: received,
    match_reason: null,
  };
}

vi.mock("../../lib/channel", () => ({
  invokeLocal: async (command: string, args: Record<string, unknown> = {}) => {
    sent.push({ command, args });
    const failure = failing.get(command);
    if (failure) throw failure;
    switch (command) {
      case "list_products":
        return [{ ...TEA, price_cents: teaPrice }];
      case "list_customers":
        return [];
      case "get_settings":
        return SETTINGS;
      case "list_pending_sms_payments":
        return [notification()];
      case "record_sale":
        return 41;
      case "get_sale_detail":
        return {
          id: 41,
          sale_date: "2026-03-01",
          customer_id: null,
          cashier_id: 2,
          total_cents: 999,
          currency: "USD",
          payment_method: "mobile_money",
          reference_number: "0612345678",
          items: [{ product_id: 1, product_name: "Tea", qty: 1, unit_price_cents: 999, line_total_cents: 999, cost_cents: 0, refunded_qty: 0, tax_cents: 0 }],
          refunds: null,
          discount_cents: 0,
          tax_cents: 0,
          tax_rate_bps: 0,
        };
      case "match_sms_payment":
        return null;
    }
    throw `unknown command: ${command}`;
  },
}));

// Whether the primary ended the session when the register leaves the screen.
let lapsed = false;
vi.mock("../../session/currentUser", () => ({
  useCurrentUser: () => ({ id: 2, name: "Cali Hassan", role: "cashier", is_active: true }),
  sessionLapsed: () => lapsed,
}));

beforeEach(() => {
  sent.length = 0;
  failing.clear();
  teaPrice = 999;
  lapsed = false;
});

afterEach(cleanup);

function showRegister() {
  return renderScreen(
    <MemoryRouter>
      <RegisterScreen />
    </MemoryRouter>,
  );
}

async function toPayment(discount?: { mode: "$" | "%"; text: string; total: string }) {
  const shown = showRegister();
  fireEvent.click(screen.getByRole("button", { name: "Open Register" }));
  fireEvent.click(await screen.findByRole("button", { name: /Tea/ }));
  if (discount) {
    fireEvent.click(screen.getByRole("button", { name: discount.mode }));
    fireEvent.change(screen.getByLabelText("Discount"), { target: { value: discount.text } });
  }
  fireEvent.click(screen.getByRole("button", { name: `Continue to Payment — ${discount?.total ?? "$9.99"}` }));
  return shown;
}

function recordedSales() {
  return sent.filter((each) => each.command === "record_sale").map((each) => each.args.input as Record<string, unknown>);
}

const UNREACHABLE = "Could not reach the Primary Terminal. Check your connection.";
const CHANGED = "invalid input: this checkout was already recorded as sale 41; the order has changed since";

describe("the payment view", () => {
  it("says why the customers and the notifications are missing when they could not be read", async () => {
    failing.set("list_customers", "database is locked");
    failing.set("list_pending_sms_payments", "database is locked");
    await toPayment();
    // Each list fails on its own read.
    await waitFor(() =>
      expect(screen.queryAllByRole("alert").map((alert) => alert.textContent)).toEqual([
        "Customers could not be read: database is locked" + "Try again",
        "Payment notifications could not be read: database is locked" + "Try again",
      ]),
    );
  });

  it("after a sale whose notification could not be matched, says it is still pending", async () => {
    failing.set("match_sms_payment", "notification 5 was matched on another terminal");
    await toPayment();
    fireEvent.click(await screen.findByRole("button", { name: "Use this payment" }));
    fireEvent.click(screen.getByRole("button", { name: "Checkout — $9.99" }));
    await screen.findByText("Sale completed ✓");
    const notice = screen.getByRole("alert");
    expect(notice.textContent).toBe(
      "The sale is recorded, but its mobile-money payment is still pending (notification 5 was matched on another terminal). Match it from Pending SMS Payments.",
    );
    expect(within(notice).getByRole("link", { name: "Pending SMS Payments" }).getAttribute("href")).toBe("/pending-payments");
    const sale = sent.find((each) => each.command === "record_sale")!.args.input as Record<string, unknown>;
    expect(sale).toMatchObject({ payment_method: "mobile_money", reference_number: "0612345678", payment_account_id: 2 });
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    await waitFor(() => expect(document.getElementById("receipt-print-area")?.textContent).toContain("Sale #41"));
    expect(screen.getByRole("alert").textContent).toContain("still pending");
  });
});

describe("the order when the register leaves the screen", () => {
  it.each([
    { case: "for a sign-in the primary asked for, comes back as it was", lapsedOnLeaving: true, kept: true },
    { case: "in the ordinary way, is gone", lapsedOnLeaving: false, kept: false },
  ])("$case", async ({ lapsedOnLeaving, kept }) => {
    await toPayment();
    lapsed = lapsedOnLeaving;
    cleanup();
    lapsed = false;
    showRegister();
    if (kept) {
      expect(await screen.findByRole("button", { name: "Checkout — $9.99" })).toBeTruthy();
      expect(sent.filter((each) => each.command === "record_sale")).toEqual([]);
    } else {
      expect(screen.getByRole("button", { name: "Open Register" })).toBeTruthy();
    }
    // Taken back once: a later visit starts afresh.
    cleanup();
    showRegister();
    expect(screen.getByRole("button", { name: "Open Register" })).toBeTruthy();
  });
});

describe("the checkout's key", () => {
  it("stays with the order through a failed checkout and is new for the next order", async () => {
    failing.set("record_sale", "Could not reach the Primary Terminal. Check your connection.");
    await toPayment();
    const checkoutButton = () => screen.getByRole("button", { name: "Checkout — $9.99" });
    fireEvent.click(checkoutButton());
    await screen.findByText("Could not reach the Primary Terminal. Check your connection.");
    failing.delete("record_sale");
    fireEvent.click(checkoutButton());
    await screen.findByText("Sale completed ✓");
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    fireEvent.click(await screen.findByRole("button", { name: "Start new order" }));
    fireEvent.click(await screen.findByRole("button", { name: /Tea/ }));
    fireEvent.click(screen.getByRole("button", { name: "Continue to Payment — $9.99" }));
    fireEvent.click(checkoutButton());
    await screen.findByText("Sale completed ✓");

    const keys = recordedSales().map((each) => each.idempotency_key);
    expect(keys).toHaveLength(3);
    expect(keys[0]).toMatch(/^[0-9a-f]{32}$/);
    expect(keys[1]).toBe(keys[0]);
    expect(keys[2]).not.toBe(keys[0]);
  });

  it("sends an order the cashier did not change as it was sent, though a price moved under its percent discount", async () => {
    failing.set("record_sale", UNREACHABLE);
    const { client } = await toPayment({ mode: "%", text: "10", total: "$8.99" });
    fireEvent.click(screen.getByRole("button", { name: "Checkout — $8.99" }));
    await screen.findByText(UNREACHABLE);
    teaPrice = 1099;
    await act(() => client.invalidateQueries({ queryKey: ["products"] }));
    await screen.findByRole("button", { name: "Checkout — $9.89" });
    failing.delete("record_sale");
    fireEvent.click(screen.getByRole("button", { name: "Checkout — $9.89" }));
    await screen.findByText("Sale completed ✓");

    const [first, again] = recordedSales();
    expect(again).toEqual(first);
    expect(first.discount_cents).toBe(100);
    // The sale recorded at the earlier price: the cashier collects what was recorded.
    expect(screen.getByRole("alert").textContent).toContain("a price changed after the order was rung up");
  });
});

describe("a checkout sent again after its answer was lost and the order changed", () => {
  it("shows the recorded sale as what was sold and says what was not recorded", async () => {
    failing.set("record_sale", UNREACHABLE);
    await toPayment();
    fireEvent.click(screen.getByRole("button", { name: "Checkout — $9.99" }));
    await screen.findByText(UNREACHABLE);
    // A second tea is rung up; the primary had recorded the first checkout.
    fireEvent.click(screen.getByRole("button", { name: "Back to Register" }));
    const catalogue = await screen.findByRole("region", { name: "Products" });
    fireEvent.click(within(catalogue).getByRole("button", { name: /Tea/ }));
    fireEvent.click(screen.getByRole("button", { name: "Continue to Payment — $19.98" }));
    failing.set("record_sale", CHANGED);
    fireEvent.click(screen.getByRole("button", { name: "Checkout — $19.98" }));

    await screen.findByText("Sale completed ✓");
    const notice = [
      "Sale #41 was recorded before the connection was lost. Collect $9.99 for it.",
      "The changes made since the connection was lost were not recorded. Ring them up as a new order.",
      "Not recorded: Tea × 1",
    ];
    expect(screen.getAllByRole("alert").map((alert) => alert.textContent)).toEqual([notice.join("")]);
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    await waitFor(() => expect(document.getElementById("receipt-print-area")?.textContent).toContain("Sale #41"));
    expect(screen.getAllByRole("alert").map((alert) => alert.textContent)).toEqual([notice.join("")]);

    const keys = recordedSales().map((each) => each.idempotency_key);
    expect(keys).toEqual([keys[0], keys[0]]);
    expect(sent.filter((each) => each.command === "match_sms_payment")).toEqual([]);
  });

  it("matches the chosen mobile-money payment to the recorded sale when it is of that sale's amount", async () => {
    failing.set("record_sale", UNREACHABLE);
    await toPayment();
    fireEvent.click(await screen.findByRole("button", { name: "Use this payment" }));
    fireEvent.click(screen.getByRole("button", { name: "Checkout — $9.99" }));
    await screen.findByText(UNREACHABLE);
    fireEvent.click(screen.getByRole("button", { name: "Back to Register" }));
    fireEvent.click(within(await screen.findByRole("region", { name: "Products" })).getByRole("button", { name: /Tea/ }));
    fireEvent.click(screen.getByRole("button", { name: "Continue to Payment — $19.98" }));
    failing.set("record_sale", CHANGED);
    fireEvent.click(screen.getByRole("button", { name: "Checkout — $19.98" }));

    await screen.findByText("Sale completed ✓");
    expect(sent.filter((each) => each.command === "match_sms_payment").map((each) => each.args)).toEqual([
      { input: { notification_id: 5, sale_id: 41 } },
    ]);
    expect(screen.getByRole("alert").textContent).toMatch(
      /^Sale #41 was recorded before the connection was lost\. Its mobile-money payment of \$9\.99 is matched to it\./,
    );
  });

  it("keeps the order and asks again when the recorded sale cannot be read", async () => {
    failing.set("record_sale", CHANGED);
    failing.set("get_sale_detail", "database is locked");
    await toPayment();
    fireEvent.click(screen.getByRole("button", { name: "Checkout — $9.99" }));
    await screen.findByText(
      "Sale #41 was recorded before the connection was lost, but it could not be read (database is locked). Press Checkout again.",
    );
    expect(screen.queryByText("Sale completed ✓")).toBeNull();
    failing.delete("get_sale_detail");
    fireEvent.click(screen.getByRole("button", { name: "Checkout — $9.99" }));
    await screen.findByText("Sale completed ✓");
  });
});
