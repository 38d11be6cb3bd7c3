// Two tills through what happens to a shop's main PC: a restart under a
// signed-in secondary, a hang (the primary's process stopped with its ports
// open), and the secondary's access revoked. Each ends by counting the sales
// on the primary, since no outage may lose or double one.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Browser, BrowserContext, Locator, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { PinLoginPage } from "./pages/pinLoginPage";
import { RegisterPage } from "./pages/registerPage";
import { ShellPage } from "./pages/shellPage";
import { launchBrowser, newPage, screenshot } from "./support/browser";
import { startBridge, type RunningBridge } from "./support/bridge";
import { setUpShop, type StaffMember, type StaffRole } from "./support/signedIn";
import { StartGatePage } from "./support/startGatePage";
import { closedPort } from "./support/stubPrimary";

const UNREACHABLE = "Could not reach the Primary Terminal. Check your connection.";
const EXTRAS = ["Coffee", "Sugar", "Milk", "Rice", "Flour", "Salt"];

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

interface Tills {
  lanPort: number;
  primaryData: string;
  primary: RunningBridge;
  secondary: RunningBridge;
  staff: Record<StaffRole, StaffMember>;
  page: Page;
  gate: StartGatePage;
  login: PinLoginPage;
  register: RegisterPage;
  shell: ShellPage;
}

// A primary with one product and a secondary paired from its device set-up
// screen, signed in as the cashier at the register, the window at 1366×768.
async function twoTills(): Promise<Tills> {
  const lanPort = await closedPort();
  const root = await mkdtemp(path.join(tmpdir(), "tills-e2e-"));
  cleanups.push(() => rm(root, { recursive: true, force: true }));
  const primaryData = path.join(root, "primary");
  const tills = { lanPort, primaryData } as Tills;
  tills.primary = await startBridge({ lanPort, dataDir: primaryData });
  cleanups.push(() => tills.primary.stop());
  tills.staff = await setUpShop(tills.primary, { businessName: "Hodan Shop" });
  // Enough products for a receipt taller than the order panel.
  for (const [name, sku, price] of [["Tea", "TEA-1", 500], ...EXTRAS.map((extra) => [extra, null, 100] as const)] as const) {
    await tills.primary.invoke("create_product", {
      input: { name, sku, price_cents: price, cost_cents: 0, currency: "USD", stock_qty: 7, created_by: tills.staff.owner.id },
    });
  }
  const code = (await tills.primary.invoke("generate_pairing_code")) as string;

  tills.secondary = await startBridge();
  cleanups.push(() => tills.secondary.stop());
  const opened: { context: BrowserContext; page: Page } = await newPage(browser);
  cleanups.push(() => opened.context.close());
  const page = opened.page;
  await page.setViewportSize({ width: 1366, height: 768 });
  tills.page = page;
  tills.gate = new StartGatePage(page);
  tills.login = new PinLoginPage(page);
  tills.register = new RegisterPage(page);
  tills.shell = new ShellPage(page);

  await tills.gate.open(tills.secondary.url);
  await tills.gate.connectChoice().click();
  await tills.gate.fillPairing({ address: "127.0.0.1", port: String(lanPort), deviceName: "Register 2", code });
  await tills.gate.button("Connect").click();
  await tills.gate.heading("Connected").waitFor();
  await tills.gate.button("Continue").click();
  await tills.login.signIn(tills.staff.cashier.pin);
  await tills.register.openButton().click();
  await tills.register.sku().waitFor();
  return tills;
}

// Read on the primary through its own window session.
async function salesOnPrimary(primary: RunningBridge, owner: StaffMember) {
  await primary.invoke("login", { pin: owner.pin });
  const sales = (await primary.invoke("search_sales", {})) as { total_cents: number }[];
  const products = (await primary.invoke("list_products")) as { name: string; stock_qty: number }[];
  return { totals: sales.map((sale) => sale.total_cents), teaInStock: products.find((p) => p.name === "Tea")?.stock_qty };
}

// Nothing of the element is cut off by the window or a scrolling box.
async function fullyShown(locator: Locator): Promise<boolean> {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const inside = (outer: { top: number; bottom: number; left: number; right: number }) =>
      box.top >= outer.top - 0.5 && box.bottom <= outer.bottom + 0.5 && box.left >= outer.left - 0.5 && box.right <= outer.right + 0.5;
    if (!inside({ top: 0, left: 0, bottom: window.innerHeight, right: window.innerWidth })) return false;
    for (let parent = element.parentElement; parent; parent = parent.parentElement) {
      const style = getComputedStyle(parent);
      if (style.overflowY !== "visible" || style.overflowX !== "visible") {
        if (!inside(parent.getBoundingClientRect())) return false;
      }
    }
    return true;
  });
}

describe("two tills when the main terminal restarts, hangs or revokes the secondary", () => {
  it("asks for the PIN again after the primary's restart, keeps the order, and records it once", async () => {
    const tills = await twoTills();
    const { register, login, primary } = tills;
    await register.tapProduct("Tea");
    await register.tapProduct("Tea");
    for (const extra of EXTRAS) await register.tapProduct(extra);
    await register.toPayment();

    await primary.stop();
    tills.primary = await startBridge({ lanPort: tills.lanPort, dataDir: tills.primaryData });
    // The payment view's poll of pending payments meets the new session table.
    await login.heading().waitFor({ timeout: 12_000 });
    await expect.poll(() => login.notice().textContent()).toBe(
      "The main terminal restarted, so you need to sign in again.",
    );
    await screenshot(tills.page, "two-tills-sign-in-again");

    await login.tapPin(tills.staff.cashier.pin);
    await register.checkoutButton().waitFor();
    expect(await register.checkoutButton().textContent()).toBe("Checkout — $16.00");
    await register.checkout();
    expect(await salesOnPrimary(tills.primary, tills.staff.owner)).toEqual({ totals: [1600], teaInStock: 5 });

    // The receipt's buttons are whole at the window's height.
    await screenshot(tills.page, "two-tills-receipt-1366x768");
    for (const name of ["Print", "Start new order"]) {
      expect(await fullyShown(register.button(name)), name).toBe(true);
    }
  }, 180_000);

  it("shows Connection lost over a hung primary within 8 seconds, lets no key through, and records one sale after it wakes", async () => {
    const tills = await twoTills();
    const { register, shell, page, primary } = tills;
    await register.tapProduct("Tea");
    await register.toPayment();

    primary.signal("SIGSTOP");
    const stoppedAt = Date.now();
    await register.checkoutButton().click();
    await register.sku().focus();
    await shell.connectionLost().waitFor({ timeout: 9_000 });
    expect(Date.now() - stoppedAt).toBeLessThan(8_000);
    // The checkout waiting on the primary gives up with the path's own text.
    await page.getByText(UNREACHABLE, { exact: true }).waitFor();
    await screenshot(page, "two-tills-connection-lost");

    // A scanner's code and Enter, then Tab and Enter, all stopped at the layer.
    await page.keyboard.type("TEA-1");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    await page.mouse.click(60, 20);

    primary.signal("SIGCONT");
    await shell.connectionLost().waitFor({ state: "detached", timeout: 9_000 });
    // The failure the lost connection caused is gone; the order is as it was.
    await expect.poll(() => page.getByText(UNREACHABLE, { exact: true }).count()).toBe(0);
    expect(new URL(page.url()).pathname).toBe("/pos");
    expect(await register.checkoutButton().textContent()).toBe("Checkout — $5.00");
    expect(await register.sku().inputValue()).toBe("");

    // The first checkout may have reached the primary as it woke: checking
    // out again still leaves one sale.
    await register.checkout();
    expect(await salesOnPrimary(primary, tills.staff.owner)).toEqual({ totals: [500], teaInStock: 6 });
  }, 180_000);

  it("answers a checkout sent again after its answer was lost, with a line added since, with the first sale alone", async () => {
    const tills = await twoTills();
    const { register, page, primary, lanPort } = tills;
    await register.tapProduct("Tea");
    await register.toPayment();

    // The primary records the sale, but its answer is lost on the way back,
    // as a connection reset would lose it.
    const lostAnswers: string[] = [];
    await page.route(`http://127.0.0.1:${lanPort}/invoke/record_sale`, async (route) => {
      if (route.request().method() !== "POST" || lostAnswers.length > 0) return route.continue();
      const answer = await route.fetch();
      lostAnswers.push(`${answer.status()} ${await answer.text()}`);
      await route.abort("connectionreset");
    });
    await register.checkoutButton().click();
    await page.getByText(UNREACHABLE, { exact: true }).waitFor();
    expect(lostAnswers).toHaveLength(1);
    expect(lostAnswers[0]).toMatch(/^200 \d+$/);
    const firstSale = Number(lostAnswers[0].split(" ")[1]);

    // The cashier rings up one more item and presses Checkout again.
    await register.button("Back to Register").click();
    await register.tapProduct("Coffee");
    await register.toPayment();
    expect(await register.checkoutButton().textContent()).toBe("Checkout — $6.00");
    await register.checkoutButton().click();
    await register.panel().getByText("Sale completed ✓").waitFor();
    const notice = register.refusal();
    expect((await notice.innerText()).split(/\n+/)).toEqual([
      `Sale #${firstSale} was recorded before the connection was lost. Collect $5.00 for it.`,
      "The changes made since the connection was lost were not recorded. Ring them up as a new order.",
      "Not recorded: Coffee × 1",
    ]);
    expect(await page.getByText(/a price changed/).count()).toBe(0);
    await screenshot(page, "two-tills-changed-order-after-lost-answer");

    // The primary holds the first sale alone; the coffee was not sold.
    await primary.invoke("login", { pin: tills.staff.owner.pin });
    const sales = (await primary.invoke("search_sales", {})) as { id: number; total_cents: number }[];
    expect(sales.map((sale) => [sale.id, sale.total_cents])).toEqual([[firstSale, 500]]);
    const products = (await primary.invoke("list_products")) as { name: string; stock_qty: number }[];
    const stock = Object.fromEntries(products.map((product) => [product.name, product.stock_qty]));
    expect([stock.Tea, stock.Coffee]).toEqual([6, 7]);
    const entries = (await primary.invoke("list_journal_entries", {})) as { source_type: string | null; source_id: number | null }[];
    expect(entries.filter((entry) => entry.source_type === "sale").map((entry) => entry.source_id)).toEqual([firstSale]);

    // The receipt is the recorded sale's: every line of the order is on it
    // or named as not recorded beside it.
    await register.button("Done").click();
    await register.receipt().waitFor();
    const receipt = await register.receipt().innerText();
    expect(receipt).toContain(`Sale #${firstSale}`);
    expect(receipt).toContain("Tea");
    expect(receipt).not.toContain("Coffee");
    expect(await notice.innerText()).toContain("Not recorded: Coffee × 1");
    await screenshot(page, "two-tills-changed-order-receipt");
  }, 180_000);

  it("tells a revoked till why, fills its pairing form, and asks before it becomes a shop of its own", async () => {
    const tills = await twoTills();
    const { gate, primary, secondary, page } = tills;
    const devices = (await primary.invoke("list_authorized_devices")) as { id: number }[];
    await primary.invoke("revoke_authorized_device", { deviceId: devices[0].id });

    await gate.heading("Connect to a Terminal").waitFor({ timeout: 9_000 });
    expect(await gate.alert().textContent()).toBe(
      "This till's access was revoked on the main terminal. Ask the owner for a new pairing code.",
    );
    expect(await gate.pairingValues()).toEqual({
      address: "127.0.0.1",
      port: String(tills.lanPort),
      deviceName: "Register 2",
      code: "",
    });
    await screenshot(page, "two-tills-revoked");

    await gate.button("Back").click();
    await gate.mainTerminal().click();
    const dialog = gate.dialog();
    await dialog.getByRole("heading", { name: "Start a new, separate shop on this computer?" }).waitFor();
    expect(await dialog.textContent()).toContain("a new, separate shop with empty books");
    await screenshot(page, "two-tills-new-shop-question");
    await dialog.getByRole("button", { name: "Cancel", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
    await gate.setupHeading().waitFor();
    expect((await secondary.readRoleFile()).role).toBe("secondary");
  }, 180_000);
});
