// The Suppliers screen against the command bridge: a supplier added with an
// opening balance typed with thousands separators, its balance on the list
// and in the program, one without a phone, and amounts refused.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { SuppliersPage } from "./pages/suppliersPage";
import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn } from "./support/signedIn";

interface ListedSupplier {
  name: string;
  phone: string | null;
  balance_cents: number;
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

async function openSuppliers() {
  session = await signedInAs(browser, "owner");
  const screen = new SuppliersPage(session.page);
  await screen.open();
  return { ...session, screen };
}

const suppliers = async (current: SignedIn) => (await current.bridge.invoke("list_suppliers")) as ListedSupplier[];

describe("adding a supplier", () => {
  it("stores an opening balance typed as 2,500.75 and a supplier without a phone", async () => {
    const current = await openSuppliers();
    await current.screen.text("No suppliers yet — add your first one above.").waitFor();

    await current.screen.add({ name: "Juba Wholesale", phone: "+252 61 555 0100", openingBalance: "2,500.75" });
    await current.screen.row("Juba Wholesale").waitFor();
    // Spaces alone are no phone.
    await current.screen.add({ name: "Berbera Traders", phone: "   " });
    await current.screen.row("Berbera Traders").waitFor();

    expect(await current.screen.cells("Juba Wholesale")).toEqual(["Juba Wholesale", "+252 61 555 0100", "2500.75"]);
    expect(await current.screen.cells("Berbera Traders")).toEqual(["Berbera Traders", "—", "0.00"]);
    await current.screen.text("2 suppliers").waitFor();
    await screenshot(current.page, "suppliers-list");

    expect(await suppliers(current)).toMatchObject([
      { name: "Berbera Traders", phone: null, balance_cents: 0 },
      { name: "Juba Wholesale", phone: "+252 61 555 0100", balance_cents: 250_075 },
    ]);
  });

  it.each([
    { typed: "2,50", refusal: "the opening balance has commas out of place — write it like 1,000.50" },
    { typed: "lots", refusal: "the opening balance must be a number" },
  ])("refuses an opening balance of $typed and stores nothing", async ({ typed, refusal }) => {
    const current = await openSuppliers();
    await current.screen.add({ name: "Juba Wholesale", openingBalance: typed });
    await current.screen.refusal().getByText(refusal, { exact: true }).waitFor();
    if (typed === "2,50") await screenshot(current.page, "suppliers-amount-refused");
    expect(await suppliers(current)).toEqual([]);
  });
});
