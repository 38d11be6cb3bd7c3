// Stock on the Products screen against the command bridge: adjustments in
// and out booked against the chosen accounts, transfers between the store
// and the warehouse, the movement history, and the quantities the screen
// refuses to send.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { ProductsPage } from "./pages/productsPage";
import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn } from "./support/signedIn";

interface ListedProduct {
  id: number;
  name: string;
  stock_qty: number;
  warehouse_qty: number;
}

interface Movement {
  qty_change: number;
  reason: string;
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

// A signed-in owner on the Products screen with one product of 10 in the store.
async function withProduct(costCents = 0) {
  session = await signedInAs(browser, "owner");
  const id = (await session.bridge.invoke("create_product", {
    input: { name: "Maize flour", price_cents: 900, cost_cents: 0, currency: "USD", stock_qty: 10, created_by: session.user.id },
  })) as number;
  if (costCents > 0) {
    await session.bridge.invoke("update_product", {
      product: { id, name: "Maize flour", price_cents: 900, cost_cents: costCents },
    });
  }
  const screen = new ProductsPage(session.page);
  await screen.open();
  await screen.row("Maize flour").waitFor();
  return { ...session, screen, id };
}

const stored = async (current: SignedIn, id: number) =>
  ((await current.bridge.invoke("list_products")) as ListedProduct[]).find((product) => product.id === id)!;
const movements = async (current: SignedIn, id: number) =>
  ((await current.bridge.invoke("get_stock_movements", { productId: id })) as Movement[]).map((m) => [m.reason, m.qty_change]);

describe("adjusting stock", () => {
  it("takes stock in and out, booked against the accounts chosen, and shows the history", async () => {
    const current = await withProduct(250);
    const { screen } = current;
    await screen.rowAction("Maize flour", "Adjust stock");
    await screen.text("Currently 10 in stock.").waitFor();
    const quantity = screen.panel().getByPlaceholder("Quantity");
    const apply = screen.panel().getByRole("button", { name: "Apply adjustment", exact: true });

    await quantity.fill("4");
    // Stock in debits Inventory: the stock cannot be paid for from Inventory itself.
    const paidFrom = await screen.options(screen.field("adjust-account"));
    expect(paidFrom).toContain("Cash");
    expect(paidFrom).not.toContain("Inventory");
    await screen.choose(screen.field("adjust-account"), "Cash");
    await screen.submit("Apply adjustment", "Saving…");
    await expect.poll(() => quantity.inputValue()).toBe("");
    await expect.poll(() => apply.isDisabled()).toBe(true);

    await screen.choose(screen.panel().getByLabel("Direction"), "Stock out");
    await screen.choose(screen.field("adjust-reason"), "Correction (fix a miscount)");
    await quantity.fill("3");
    if ((await screen.field("adjust-account").textContent()) === "Select account…") {
      await screen.choose(screen.field("adjust-account"), "Cost of Goods Sold");
    }
    await screen.submit("Apply adjustment", "Saving…");
    await screen.panel().getByRole("cell", { name: "-3", exact: true }).waitFor();

    expect(await stored(current, current.id)).toMatchObject({ stock_qty: 11, warehouse_qty: 0 });
    expect(await movements(current, current.id)).toEqual([
      ["correction", -3],
      ["purchase", 4],
    ]);
    await expect.poll(async () => (await screen.history()).slice(0, 2)).toEqual([
      { reason: "Correction", change: "-3" },
      { reason: "Purchase", change: "+4" },
    ]);
    // The direction and reason stay for the next adjustment.
    await expect.poll(() => screen.panel().getByLabel("Direction").textContent()).toBe("Stock out");
    await screenshot(current.page, "products-adjust");
    await screen.closePanel();
    await expect.poll(async () => (await screen.cells("Maize flour"))[3]).toBe("11");
  });

  it.each([
    ["-3", "Stock in", 'a minus sign does not go with "Stock in" — choose "Stock out" to take stock away'],
    ["\u22123", "Stock in", 'a minus sign does not go with "Stock in" — choose "Stock out" to take stock away'],
    ["abc", "Stock in", "the quantity must be a number"],
    ["2.5", "Stock out", "the quantity must be a whole number"],
    ["0", "Stock out", "the quantity must be above 0"],
  ])("refuses %j with %s and sends nothing", async (typed, direction, message) => {
    const current = await withProduct();
    const { screen } = current;
    await screen.rowAction("Maize flour", "Adjust stock");
    await screen.choose(screen.panel().getByLabel("Direction"), direction);
    await screen.panel().getByPlaceholder("Quantity").fill(typed);
    if ((await screen.field("adjust-account").textContent()) === "Select account…") {
      await screen.choose(screen.field("adjust-account"), direction === "Stock in" ? "Cash" : "Cost of Goods Sold");
    }
    await screen.submit("Apply adjustment", "Saving…");
    await expect.poll(() => screen.refusal().textContent()).toBe(message);
    expect(await stored(current, current.id)).toMatchObject({ stock_qty: 10 });
    expect(await movements(current, current.id)).toEqual([]);
  });

  it("shows the program's refusal of taking more than the store holds", async () => {
    const current = await withProduct();
    const { screen } = current;
    await screen.rowAction("Maize flour", "Adjust stock");
    await screen.choose(screen.panel().getByLabel("Direction"), "Stock out");
    await screen.panel().getByPlaceholder("Quantity").fill("11");
    if ((await screen.field("adjust-account").textContent()) === "Select account…") {
      await screen.choose(screen.field("adjust-account"), "Cost of Goods Sold");
    }
    await screen.submit("Apply adjustment", "Saving…");
    await screen.refusal().waitFor();
    await screenshot(current.page, "products-adjust-refused");
    await expect.poll(() => screen.panel().getByPlaceholder("Quantity").inputValue()).toBe("11");
    expect(await stored(current, current.id)).toMatchObject({ stock_qty: 10 });
  });
});

describe("transferring stock", () => {
  it("moves stock to the warehouse and back, each move two history rows", async () => {
    const current = await withProduct();
    const { screen } = current;
    await screen.rowAction("Maize flour", "Transfer stock");
    await screen.text("Store: 10").waitFor();
    const quantity = screen.panel().getByPlaceholder("Quantity");
    await quantity.fill("5");
    await screen.submit("Transfer", "Transferring…");
    await screen.panel().getByRole("cell", { name: "+5", exact: true }).waitFor();
    expect(await stored(current, current.id)).toMatchObject({ stock_qty: 5, warehouse_qty: 5 });
    await expect.poll(() => screen.history()).toEqual([
      { reason: "Transfer", change: expect.stringMatching(/^[-+]5$/) },
      { reason: "Transfer", change: expect.stringMatching(/^[-+]5$/) },
    ]);
    expect((await movements(current, current.id)).map(([, change]) => change).sort()).toEqual([-5, 5]);

    await screen.choose(screen.panel().getByLabel("Transfer direction"), "Warehouse → Store");
    await quantity.fill("2");
    await screen.submit("Transfer", "Transferring…");
    await screen.panel().getByRole("cell", { name: "-2", exact: true }).waitFor();
    expect(await stored(current, current.id)).toMatchObject({ stock_qty: 7, warehouse_qty: 3 });
    await screenshot(current.page, "products-transfer");

    // More than the warehouse holds is the program's to refuse.
    await quantity.fill("4");
    await screen.submit("Transfer", "Transferring…");
    await screen.refusal().waitFor();
    expect(await stored(current, current.id)).toMatchObject({ stock_qty: 7, warehouse_qty: 3 });
    await screen.closePanel();
    await expect.poll(() => screen.cells("Maize flour")).toEqual(["Maize flour", "9.00", "0.00", "7", "0.00", "3", "0.00", "Actions for Maize flour"]);
  });

  it.each([
    ["-5", "the quantity must be above 0"],
    ["five", "the quantity must be a number"],
  ])("refuses %j and moves nothing", async (typed, message) => {
    const current = await withProduct();
    await current.screen.rowAction("Maize flour", "Transfer stock");
    await current.screen.panel().getByPlaceholder("Quantity").fill(typed);
    await current.screen.submit("Transfer", "Transferring…");
    await expect.poll(() => current.screen.refusal().textContent()).toBe(message);
    expect(await stored(current, current.id)).toMatchObject({ stock_qty: 10, warehouse_qty: 0 });
  });
});
