// The Settings screen against the command bridge: the program's refusals
// shown beside Save, the tax rate's round trip, edits on two tabs saved
// together, a change made elsewhere surviving a save, and the display
// preferences holding across a reload.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { SettingsPage } from "./pages/settingsPage";
import { launchBrowser, screenshot } from "./support/browser";
import { laptopScreenshot } from "./support/review";
import { signedInAs, type SignedIn } from "./support/signedIn";

interface StoredSettings {
  business_name: string | null;
  low_stock_threshold: number | null;
  tax_rate_bps: number;
  tax_label: string;
  default_revenue_account_id: number | null;
  default_tax_payable_account_id: number | null;
  [field: string]: unknown;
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

async function openSettings() {
  session = await signedInAs(browser, "owner");
  const settings = new SettingsPage(session.page);
  await settings.open();
  return { ...session, settings };
}

const storedSettings = async (current: SignedIn) => (await current.bridge.invoke("get_settings")) as StoredSettings;

describe("the program's refusals", () => {
  it("shows a rate without a Tax Payable account refused, with the amber warning, and stores nothing", async () => {
    session = await signedInAs(browser, "owner");
    // The seeded chart fills the Tax Payable default; this shop has none.
    const seeded = await storedSettings(session);
    await session.bridge.invoke("update_settings", { settings: { ...seeded, default_tax_payable_account_id: null } });
    const settings = new SettingsPage(session.page);
    await settings.open();

    await settings.openTab("Tax");
    await settings.fill("Tax rate (%)", "5");
    await settings.text("Choose a Tax Payable account before turning tax on.").waitFor();
    await settings.saveNow();
    await settings.text("invalid input: choose a Tax Payable account before turning tax on").waitFor();
    await screenshot(session.page, "settings-tax-refused");
    expect((await storedSettings(session)).tax_rate_bps).toBe(0);
  });

  it("refuses a tax name of blanks", async () => {
    const current = await openSettings();
    await current.settings.openTab("Tax");
    await current.settings.fill("What do you call it?", "    ");
    await current.settings.saveNow();
    await current.settings.text("invalid input: tax name must be 1 to 20 characters").waitFor();
    expect((await storedSettings(current)).tax_label).toBe("Tax");
  });

  it("refuses a liability account for sales revenue", async () => {
    const current = await openSettings();
    const before = await storedSettings(current);
    await current.settings.openTab("Accounts");
    await current.settings.choose("Sales revenue posts to", "Accounts Payable");
    await current.settings.saveNow();
    await current.settings
      .text("invalid input: Sales revenue must be a Income-type account, but 'Accounts Payable' is Liability-type")
      .waitFor();
    await screenshot(current.page, "settings-accounts");
    expect((await storedSettings(current)).default_revenue_account_id).toBe(before.default_revenue_account_id);
  });
});

describe("saving", () => {
  it("stores a rate of 7.5 as 750 and shows it again as 7.5", async () => {
    const current = await openSettings();
    await current.settings.openTab("Tax");
    await current.settings.fill("Tax rate (%)", "7.5");
    await current.settings.saveNow();
    // The button may read "Saving…" only after the save has been asked for.
    await expect.poll(async () => (await storedSettings(current)).tax_rate_bps).toBe(750);

    // Shown from what is stored: a fresh page signs in again and reads it.
    await current.page.reload();
    await current.login.signIn(current.user.pin);
    await current.settings.open();
    await current.settings.openTab("Tax");
    await expect.poll(() => current.settings.field("Tax rate (%)").inputValue()).toBe("7.5");
    await screenshot(current.page, "settings-tax");
  });

  it("saves edits made on two tabs together", async () => {
    const current = await openSettings();
    await current.settings.fill("Business name", "Hodan General Store");
    await current.settings.openTab("Inventory");
    await current.settings.fill("Threshold", "3");
    await current.settings.openTab("General");
    await expect.poll(() => current.settings.field("Business name").inputValue()).toBe("Hodan General Store");
    await current.settings.openTab("Inventory");
    await current.settings.saveNow();

    await expect.poll(() => storedSettings(current)).toMatchObject({ business_name: "Hodan General Store", low_stock_threshold: 3 });
    // The header follows the saved name without a reload.
    await current.shell.header().getByText("Hodan General Store", { exact: true }).waitFor();
  });

  it("keeps a field changed elsewhere after the screen loaded when saving another", async () => {
    const current = await openSettings();
    const loaded = await storedSettings(current);
    await current.bridge.invoke("update_settings", { settings: { ...loaded, low_stock_threshold: 12 } });

    await current.settings.fill("Business name", "Hodan General Store");
    await current.settings.saveNow();
    await expect.poll(() => storedSettings(current)).toMatchObject({ business_name: "Hodan General Store", low_stock_threshold: 12 });
  });
});

describe("the display preferences", () => {
  it("apply at once and hold across a reload, before Settings is opened", async () => {
    const current = await openSettings();
    await expect.poll(() => current.settings.root()).toEqual({ dark: false, fontSize: "100%" });
    await current.settings.theme("Dark").click();
    await current.settings.fontSize("Large").click();
    await expect.poll(() => current.settings.root()).toEqual({ dark: true, fontSize: "112.5%" });
    await screenshot(current.page, "settings-general-dark");

    await current.page.reload();
    await current.login.heading().waitFor();
    await expect.poll(() => current.settings.root()).toEqual({ dark: true, fontSize: "112.5%" });
    await current.login.signIn(current.user.pin);
    await current.settings.open();
    await expect.poll(() => current.settings.theme("Dark").getAttribute("aria-pressed")).toBe("true");
    await expect.poll(() => current.settings.fontSize("Large").getAttribute("aria-pressed")).toBe("true");

    await current.settings.theme("Light").click();
    await current.settings.fontSize("Medium").click();
    await expect.poll(() => current.settings.root()).toEqual({ dark: false, fontSize: "100%" });
    await screenshot(current.page, "settings-general");
  });
});

describe("the Local Network tab", () => {
  it("shows an address that cannot be read with Try again, not Loading… for ever", async () => {
    const current = await openSettings();
    let failing = true;
    // This machine's own address is whatever its network gives; the tab is tested against fixed answers.
    await current.page.route("**/invoke/get_local_network_info", (route) =>
      failing
        ? route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("no IPv4 address on the local network") })
        : route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ip: "192.168.1.20", port: 8420 }) }),
    );
    await current.settings.openTab("Local Network");
    const address = current.page.getByTestId("network-address");
    // The read is retried three times (1 s, 2 s, 4 s) before it gives up.
    await address.getByText("no IPv4 address on the local network", { exact: true }).waitFor({ timeout: 20_000 });
    expect(await address.getByText("Loading…").count()).toBe(0);
    await laptopScreenshot(current.page, "settings-network-address-failed");

    failing = false;
    await address.getByRole("button", { name: "Try again", exact: true }).click();
    await expect.poll(() => current.page.getByTestId("network-address-text").textContent()).toBe("192.168.1.20:8420");
  });
});
