// The first run of a new primary and signing in: the business set-up, the
// first owner's account, and the PIN login on the keypad and the keyboard,
// into the application.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { BusinessSetupPage } from "./pages/businessSetupPage";
import { FirstUserPage } from "./pages/firstUserPage";
import { PinLoginPage } from "./pages/pinLoginPage";
import { ShellPage } from "./pages/shellPage";
import { launchBrowser, newPage, screenshot } from "./support/browser";
import { startBridge, type RunningBridge } from "./support/bridge";
import { StartGatePage } from "./support/startGatePage";
import { setUpShop } from "./support/signedIn";

let browser: Browser;
let bridge: RunningBridge;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  bridge = await startBridge();
  ({ context, page } = await newPage(browser));
});

afterEach(async () => {
  await context?.close();
  await bridge?.stop();
});

interface Settings {
  business_name: string | null;
  default_cash_account_id: number | null;
}

const settings = async () => (await bridge.invoke("get_settings")) as Settings;

// A one-pixel PNG and the first bytes of a JPEG: the program checks the
// picture's leading bytes, not the whole image.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);
const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46]);

async function pictures(): Promise<{ png: string; jpeg: string; remove: () => Promise<void> }> {
  const folder = await mkdtemp(path.join(tmpdir(), "logo-e2e-"));
  const png = path.join(folder, "shop.png");
  const jpeg = path.join(folder, "shop.jpg");
  await writeFile(png, PNG);
  await writeFile(jpeg, JPEG);
  return { png, jpeg, remove: () => rm(folder, { recursive: true, force: true }) };
}

describe("the first run of a new primary", () => {
  it("names the business with its logo, then creates the owner, who signs in", async () => {
    // This bridge's dialogs pick the PNG, then the JPEG, then are cancelled.
    const picked = await pictures();
    await bridge.stop();
    bridge = await startBridge({ pickFiles: [picked.png, picked.jpeg, "cancel"] });

    const gate = new StartGatePage(page);
    const business = new BusinessSetupPage(page);
    const firstUser = new FirstUserPage(page);
    const login = new PinLoginPage(page);

    await gate.open(bridge.url);
    await gate.mainTerminal().click();
    await business.heading().waitFor();
    await business.text("This shows up on receipts, invoices, and everywhere else in the app.").waitFor();
    await business.text("No logo").waitFor();
    await expect.poll(() => business.logoButton().textContent()).toBe("Upload logo (optional)");

    // Each pick is stored at once and shown; a second replaces the first; a
    // cancelled dialog changes nothing.
    const logoPath = async () => ((await bridge.invoke("get_settings")) as { logo_path: string | null }).logo_path;
    for (const copy of ["business_logo.png", "business_logo.jpg", "business_logo.jpg"]) {
      const answered = page.waitForResponse("**/invoke/set_business_logo");
      await business.logoButton().click();
      await answered;
      // "Selecting…" lasts until the settings have been read again.
      await expect.poll(() => business.logoButton().textContent()).toBe("Change logo");
      expect(await logoPath()).toBe(path.join(bridge.dataDir, copy));
      await expect.poll(() => business.logoImage().getAttribute("src")).toBe(
        "asset://localhost/" + encodeURIComponent(path.join(bridge.dataDir, copy)),
      );
    }
    await picked.remove();

    // Blanks alone are no name.
    await expect.poll(() => business.continueButton().isDisabled()).toBe(true);
    await business.name().fill("   ");
    await expect.poll(() => business.continueButton().isDisabled()).toBe(true);
    await business.name().fill("  Hodan's Corner Shop  ");
    await expect.poll(() => business.continueButton().isEnabled()).toBe(true);
    await screenshot(page, "business-setup");
    await business.continueButton().click();

    await firstUser.heading().waitFor();
    expect((await settings()).business_name).toBe("Hodan's Corner Shop");
    await firstUser
      .text("You're the first person here — this account is automatically the Owner.")
      .waitFor();
    await expect.poll(() => firstUser.createButton().isDisabled()).toBe(true);
    await firstUser.name().fill("Amina");
    await firstUser.pin().fill("12345");
    await expect.poll(() => firstUser.createButton().isDisabled()).toBe(true);
    await firstUser.pin().fill("123456");
    await expect.poll(() => firstUser.createButton().isEnabled()).toBe(true);
    await screenshot(page, "first-user");
    await firstUser.createButton().click();

    await login.heading().waitFor();
    expect(await bridge.invoke("list_users")).toContainEqual({
      id: expect.any(Number),
      name: "Amina",
      role: "owner",
      is_active: true,
    });
    expect((await settings()).default_cash_account_id).not.toBeNull();
    await screenshot(page, "pin-login");
    await login.tapPin("123456");

    const shell = new ShellPage(page);
    await shell.posMode().waitFor();
    expect(shell.path()).toBe("/");
    await expect.poll(() => shell.businessName().textContent()).toBe("Hodan's Corner Shop");
    await expect.poll(() => shell.userMenu().getAttribute("aria-label")).toBe("Amina, Owner");
  });

  it("shows the settings' refusal under the name and keeps it for another try", async () => {
    await page.route("**/invoke/update_settings", (route) =>
      route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("invalid input: disk is full") }),
    );
    const business = new BusinessSetupPage(page);
    await page.goto(bridge.url);
    await new StartGatePage(page).mainTerminal().click();
    await business.saveName("Hodan's Corner Shop");
    await business.text("invalid input: disk is full").waitFor();
    await business.heading().waitFor();
    await expect.poll(() => business.name().inputValue()).toBe("Hodan's Corner Shop");
    expect((await settings()).business_name).toBeNull();
  });
});

describe("the first-user screen", () => {
  beforeEach(async () => {
    await bridge.invoke("confirm_primary_setup");
    await page.goto(bridge.url);
  });

  it("keeps only the first six digits of a pasted PIN", async () => {
    const firstUser = new FirstUserPage(page);
    await firstUser.pin().focus();
    await firstUser.pin().fill("12-34 56-78");
    await expect.poll(() => firstUser.pin().inputValue()).toBe("123456");
    await firstUser.pin().pressSequentially("9a");
    await expect.poll(() => firstUser.pin().inputValue()).toBe("123456");
  });

  it.each([
    { recommended: true, seeded: true },
    { recommended: false, seeded: false },
  ])("with the accounts box ticked $recommended seeds the chart: $seeded", async ({ recommended, seeded }) => {
    const firstUser = new FirstUserPage(page);
    const login = new PinLoginPage(page);
    await firstUser.create("Amina", "246810", { recommended });
    await login.heading().waitFor();
    expect((await settings()).default_cash_account_id !== null).toBe(seeded);
    expect(((await bridge.invoke("list_accounts")) as unknown[]).length > 0).toBe(seeded);
  });

  it("shows the program's refusal and keeps what was typed", async () => {
    const firstUser = new FirstUserPage(page);
    await firstUser.create("   ", "246810");
    await firstUser.text("invalid input: name must not be empty").waitFor();
    await expect.poll(() => firstUser.name().inputValue()).toBe("   ");
    await expect.poll(() => firstUser.pin().inputValue()).toBe("246810");
    expect(await bridge.invoke("needs_first_user_setup")).toBe(true);
  });
});

describe("the PIN login", () => {
  let login: PinLoginPage;

  beforeEach(async () => {
    await setUpShop(bridge);
    login = new PinLoginPage(page);
    await page.goto(bridge.url);
    await login.heading().waitFor();
  });

  // Signed in as the cashier, the bridge's session refuses what only an owner may do.
  const cashierRefusal = "invalid input: this action requires one of [Owner] — your role is Cashier";
  async function expectSignedInAsCashier() {
    await login.heading().waitFor({ state: "detached" });
    await expect(
      bridge.invoke("create_user", { input: { name: "Dahir", pin: "999999", role: "cashier" } }),
    ).rejects.toThrow(cashierRefusal);
  }

  it.each([
    { how: "on the keypad", enter: (pin: string) => login.tapPin(pin) },
    { how: "on the keyboard", enter: (pin: string) => login.typePin(pin) },
  ])("signs in $how with the sixth digit", async ({ enter }) => {
    await enter("11235");
    await login.waitForDots(5);
    await expect.poll(() => login.heading().isVisible()).toBe(true);
    await enter("8");
    await expectSignedInAsCashier();
  });

  it("shows a wrong PIN's refusal, clears the dots, and signs in at the next try", async () => {
    await login.typePin("000000");
    await login.text("invalid input: incorrect PIN").waitFor();
    await login.waitForDots(0);
    await screenshot(page, "pin-login-refused");
    // The refusal stays until the next sixth digit.
    await login.tapPin("11235");
    await expect.poll(() => login.text("invalid input: incorrect PIN").isVisible()).toBe(true);
    await login.tapPin("8");
    await expectSignedInAsCashier();
  });

  it("removes digits with Backspace and ignores other keys", async () => {
    await login.typePin("12");
    await page.keyboard.press("Backspace");
    await login.waitForDots(1);
    await login.key("⌫").click();
    await login.waitForDots(0);
    // Nothing to remove, and nothing else counts.
    await page.keyboard.press("Backspace");
    for (const key of ["a", "Enter", "Space", "Control+1"]) await page.keyboard.press(key);
    await expect.poll(() => login.filledDots()).toBe(0);
    await login.typePin("112358");
    await expectSignedInAsCashier();
  });
});
