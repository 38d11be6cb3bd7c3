// The Suppliers screen against the command bridge: a supplier added from the
// panel starts owed nothing and books no entry (opening balances come in only
// through the import), one without a phone, and a blank name sends nothing.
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
  it("starts a supplier at nothing owed with no journal entry, and one without a phone", async () => {
    const current = await openSuppliers();
    await current.screen.text("No suppliers yet — add your first one above.").waitFor();
    const entriesBefore = (await current.bridge.invoke("list_journal_entries")) as unknown[];

    await current.screen.add({ name: "Juba Wholesale", phone: "+252 61 555 0100" });
    await current.screen.row("Juba Wholesale").waitFor();
    // Spaces alone are no phone.
    await current.screen.add({ name: "Berbera Traders", phone: "   " });
    await current.screen.row("Berbera Traders").waitFor();

    await expect.poll(() => current.screen.cells("Juba Wholesale")).toEqual(["Juba Wholesale", "+252 61 555 0100", "0.00"]);
    await expect.poll(() => current.screen.cells("Berbera Traders")).toEqual(["Berbera Traders", "—", "0.00"]);
    await current.screen.text("2 suppliers").waitFor();
    await screenshot(current.page, "suppliers-list");

    expect(await suppliers(current)).toMatchObject([
      { name: "Berbera Traders", phone: null, balance_cents: 0 },
      { name: "Juba Wholesale", phone: "+252 61 555 0100", balance_cents: 0 },
    ]);
    expect(await current.bridge.invoke("list_journal_entries")).toEqual(entriesBefore);
  });

  it("sends nothing for a name of spaces and keeps the panel open", async () => {
    const current = await openSuppliers();
    await current.screen.add({ name: "   ", phone: "+252 61 555 0100" });
    await current.screen.panel().getByLabel("Phone (optional)").waitFor();
    await expect.poll(() => current.screen.panel().getByLabel("Opening balance (optional)").count()).toBe(0);
    await screenshot(current.page, "suppliers-add-panel");
    expect(await suppliers(current)).toEqual([]);
  });
});
