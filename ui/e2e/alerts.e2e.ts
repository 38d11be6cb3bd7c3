// The Low-stock alerts screen against the command bridge: the products at
// or below the threshold listed from the program's own list, the list
// following a change of stock, and a list that cannot be read shown as a
// failure with "Try again", never as "nothing is low".
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { AlertsPage } from "./pages/alertsPage";
import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn } from "./support/signedIn";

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

async function addProduct(current: SignedIn, name: string, stock: number) {
  return (await current.bridge.invoke("create_product", {
    input: { name, price_cents: 500, cost_cents: 0, currency: "USD", stock_qty: stock, created_by: current.user.id },
  })) as number;
}

async function setThreshold(current: SignedIn, threshold: number | null) {
  const settings = (await current.bridge.invoke("get_settings")) as Record<string, unknown>;
  await current.bridge.invoke("update_settings", { settings: { ...settings, low_stock_threshold: threshold } });
}

describe("low-stock alerts", () => {
  it("lists the store quantities at or below the threshold, and follows a change of stock", async () => {
    session = await signedInAs(browser, "owner");
    const beans = await addProduct(session, "Beans", 5);
    await addProduct(session, "Flour", 6);
    await addProduct(session, "Oil", 0);
    const salt = await addProduct(session, "Salt", 9);
    // All of Salt but one goes to the warehouse: the store is what counts.
    await session.bridge.invoke("transfer_stock", {
      input: { product_id: salt, qty: 8, direction: "to_warehouse", created_by: session.user.id },
    });
    await session.bridge.invoke("update_product", {
      product: { id: beans, name: "Beans", price_cents: 500, cost_cents: 0 },
    });
    await setThreshold(session, null);
    const alerts = new AlertsPage(session.page);
    await alerts.open();
    await expect.poll(() => alerts.listed()).toEqual([
      ["Beans", "5"],
      ["Oil", "0"],
      ["Salt", "1"],
    ]);
    await expect.poll(() => alerts.summary().textContent()).toBe("3 products at or below 5 units");
    await screenshot(session.page, "alerts");

    await setThreshold(session, 0);
    await session.page.reload();
    await session.login.signIn(session.user.pin);
    await alerts.open();
    await expect.poll(() => alerts.listed()).toEqual([["Oil", "0"]]);
    await expect.poll(() => alerts.summary().textContent()).toBe("1 product at or below 0 units");
  });

  it("says nothing is low only when the list was read and nothing is", async () => {
    session = await signedInAs(browser, "bookkeeper");
    await addProduct(session, "Rice", 40);
    const alerts = new AlertsPage(session.page);
    await alerts.open();
    await alerts.empty().waitFor();
    await expect.poll(() => alerts.summary().textContent()).toBe("0 products at or below 5 units");
  });

  it("shows a failed read of the products with Try again, and the list once it reads", async () => {
    session = await signedInAs(browser, "owner");
    await addProduct(session, "Oil", 2);
    let failing = true;
    await session.page.route("**/invoke/list_products", (route) =>
      failing
        ? route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("database is locked") })
        : route.continue(),
    );
    const alerts = new AlertsPage(session.page);
    await alerts.open();
    // The read is retried three times (1 s, 2 s, 4 s) before it gives up.
    await alerts.failure().getByText("database is locked", { exact: true }).waitFor({ timeout: 20_000 });
    await expect.poll(() => alerts.empty().count()).toBe(0);
    await expect.poll(() => alerts.summary().count()).toBe(0);
    await screenshot(session.page, "alerts-failed");

    failing = false;
    await alerts.tryAgain().click();
    await expect.poll(() => alerts.listed()).toEqual([["Oil", "2"]]);
  });
});
