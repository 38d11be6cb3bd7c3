// Two terminals for real: a primary bridge running the local-network server
// and a second bridge set up as its secondary from the device set-up screen,
// with a pairing code from the primary's Local Network tab.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { PinLoginPage } from "./pages/pinLoginPage";
import { ProductsPage } from "./pages/productsPage";
import { SettingsPage } from "./pages/settingsPage";
import { ShellPage } from "./pages/shellPage";
import { launchBrowser, newPage, screenshot } from "./support/browser";
import { startBridge, type RunningBridge } from "./support/bridge";
import { setUpShop, type StaffMember, type StaffRole } from "./support/signedIn";
import { StartGatePage } from "./support/startGatePage";
import { closedPort } from "./support/stubPrimary";

let browser: Browser;
const cleanups: Array<() => Promise<unknown>> = [];

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup().catch(() => {});
});

async function openPage(): Promise<Page> {
  const opened: { context: BrowserContext; page: Page } = await newPage(browser);
  cleanups.push(() => opened.context.close());
  return opened.page;
}

// A paired device's request straight to the primary's server, as the page sends it.
async function onPrimary(lanPort: number, token: string, command: string, args: object = {}) {
  const response = await fetch(`http://127.0.0.1:${lanPort}/invoke/${command}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify(args),
  });
  return { status: response.status, body: await response.text() };
}

async function signInAsOwnerOnTheNetworkTab(page: Page, primary: RunningBridge, owner: StaffMember) {
  await page.goto(primary.url);
  await new PinLoginPage(page).signIn(owner.pin);
  await new ShellPage(page).posMode().waitFor();
  const settings = new SettingsPage(page);
  await settings.open();
  await settings.openTab("Local Network");
  return settings;
}

describe("a secondary terminal against a real primary", () => {
  it("pairs with the tab's code, works on the primary's data, signs out there, survives the primary's restart and is revoked", async () => {
    const lanPort = await closedPort();
    const root = await mkdtemp(path.join(tmpdir(), "lan-e2e-"));
    cleanups.push(() => rm(root, { recursive: true, force: true }));
    const primaryData = path.join(root, "primary");
    let primary = await startBridge({ lanPort, dataDir: primaryData });
    cleanups.push(() => primary.stop());
    const staff: Record<StaffRole, StaffMember> = await setUpShop(primary, { businessName: "Hodan Shop" });
    await primary.invoke("create_product", {
      input: { name: "Tea", price_cents: 500, cost_cents: 0, currency: "USD", stock_qty: 7, created_by: staff.owner.id },
    });

    // The owner makes a code on the primary's Local Network tab.
    const primaryPage = await openPage();
    const settings = await signInAsOwnerOnTheNetworkTab(primaryPage, primary, staff.owner);
    await settings.text("0 active Secondary Terminals").waitFor();
    await settings.button("Generate pairing code").click();
    const code = (await primaryPage.getByTestId("pairing-code").textContent()) ?? "";
    expect(code).toMatch(/^[0-9]{6}$/);

    // The new register pairs with it from its device set-up screen.
    const secondary = await startBridge();
    cleanups.push(() => secondary.stop());
    const page = await openPage();
    const gate = new StartGatePage(page);
    await gate.open(secondary.url);
    await gate.connectChoice().click();
    await gate.fillPairing({ address: "127.0.0.1", port: String(lanPort), deviceName: "Register 2", code });
    await gate.button("Connect").click();
    await gate.heading("Connected").waitFor();
    await gate.button("Continue").click();

    // Past the version check to the PIN login, which the primary answers.
    const login = new PinLoginPage(page);
    await login.signIn(staff.bookkeeper.pin);
    const shell = new ShellPage(page);
    await shell.posMode().waitFor();
    const products = new ProductsPage(page);
    await products.open();
    await products.row("Tea").waitFor();
    await screenshot(page, "lan-secondary-products");

    // The primary lists the device within its 5-second poll.
    const deviceRow = primaryPage.getByTestId("device-row").filter({ hasText: "Register 2" });
    await deviceRow.getByText("Active", { exact: true }).waitFor({ timeout: 7_000 });
    await settings.text("1 active Secondary Terminal").waitFor();
    await screenshot(primaryPage, "lan-primary-network-tab");
    const role = (await secondary.invoke("get_terminal_config")) as { device_token: string };
    expect(await onPrimary(lanPort, role.device_token, "list_products")).toMatchObject({ status: 200 });

    // Signing out on the secondary ends its session on the primary.
    await shell.chooseFromUserMenu("Log out");
    await login.heading().waitFor();
    expect(await onPrimary(lanPort, role.device_token, "list_products")).toEqual({ status: 400, body: "invalid input: not logged in" });

    // A primary that goes away shows as lost within a poll, and comes back.
    await login.signIn(staff.bookkeeper.pin);
    await shell.posMode().waitFor();
    const lost = page.getByRole("heading", { name: "Connection lost", exact: true });
    await primary.stop();
    await lost.waitFor({ timeout: 9_000 });
    primary = await startBridge({ lanPort, dataDir: primaryData });
    await lost.waitFor({ state: "detached", timeout: 9_000 });
    // Its session went with the primary's restart: the next read meets
    // that, and the PIN login says so. The screens' own re-reads after the
    // reconnection may meet it before the user's next step does.
    const restartNotice = login.text("The main terminal restarted, so you need to sign in again.");
    if (!(await restartNotice.isVisible())) {
      await page.getByRole("button", { name: "Manage", exact: true }).click({ timeout: 5_000 }).catch(() => {});
      await page.getByRole("menuitem", { name: "Products" }).click({ timeout: 5_000 }).catch(() => {});
    }
    await restartNotice.waitFor({ timeout: 15_000 });
    await login.signIn(staff.bookkeeper.pin);
    await shell.posMode().waitFor();

    // Revoked on the primary, the device's token opens nothing any more.
    const again = await openPage();
    const restarted = await signInAsOwnerOnTheNetworkTab(again, primary, staff.owner);
    const row = again.getByTestId("device-row").filter({ hasText: "Register 2" });
    await row.getByRole("button", { name: "Revoke", exact: true }).click();
    await row.getByText("Revoked", { exact: true }).waitFor();
    await restarted.text("0 active Secondary Terminals").waitFor();
    expect(await onPrimary(lanPort, role.device_token, "ping")).toEqual({ status: 401, body: "" });
    // The revoked register falls back to its device set-up to be paired again,
    // on the form filled for the same primary.
    await gate.heading("Connect to a Terminal").waitFor({ timeout: 9_000 });
    expect(await gate.address().inputValue()).toBe("127.0.0.1");
    await screenshot(page, "lan-secondary-revoked");
    const devices = (await primary.invoke("list_authorized_devices")) as { device_name: string; revoked: boolean }[];
    expect(devices.map(({ device_name, revoked }) => ({ device_name, revoked }))).toEqual([
      { device_name: "Register 2", revoked: true },
    ]);
  }, 180_000);
});
