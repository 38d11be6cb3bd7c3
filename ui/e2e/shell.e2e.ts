// The application shell once signed in: what each role is offered, the
// cashier's register, a hidden screen reached by its address, signing out
// and the sidebar's shortcut.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn, type StaffRole } from "./support/signedIn";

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

async function signIn(role: StaffRole, options = {}) {
  session = await signedInAs(browser, role, options);
  return session;
}

const managerRefusal = "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier";

const everything = {
  tabs: ["Overview", "Accounts", "Journal", "Report"],
  manage: ["Products", "Customers", "Invoices", "Reconciliation", "Suppliers", "Purchase Orders"],
  direct: ["Users", "Activities", "Alerts", "Settings"],
};

describe("what each role is offered", () => {
  it.each([
    { role: "owner", start: "/", ...everything },
    { role: "bookkeeper", start: "/", ...everything },
    // The journal, suppliers and purchase orders are an owner's or a
    // bookkeeper's to read, so their entries are not offered to a cashier.
    {
      role: "cashier",
      start: "/pos",
      tabs: [],
      manage: ["Products", "Customers", "Invoices", "Reconciliation"],
      direct: ["Users", "Alerts", "Settings"],
    },
  ] as const)("a signed-in $role", async ({ role, start, tabs, manage, direct }) => {
    const { shell, bridge } = await signIn(role);
    expect(shell.path()).toBe(start);
    // A cashier's "/" is the register; the main layout shows on its other paths.
    if (role === "cashier") await shell.visit("/products");
    await shell.posMode().waitFor();

    await expect.poll(() => shell.tabLabels()).toEqual(tabs);
    await expect.poll(() => shell.manageTitles()).toEqual(manage);
    await expect.poll(() => shell.sidebarTitles()).toEqual(direct);

    // The program agrees with what was hidden.
    const suppliers = bridge.invoke("list_suppliers");
    if (role === "cashier") await expect(suppliers).rejects.toThrow(managerRefusal);
    else await expect(suppliers).resolves.toEqual([]);
  });

  it("shows the owner's shell with the business, the role and the Overview", async () => {
    const { shell, page, bridge } = await signIn("owner", { businessName: "Hodan's Corner Shop" });
    expect(shell.path()).toBe("/");
    await expect.poll(() => shell.businessName().textContent()).toBe("Hodan's Corner Shop");
    expect(((await bridge.invoke("get_settings")) as { business_name: string }).business_name).toBe(
      "Hodan's Corner Shop",
    );
    await expect.poll(() => shell.userMenu().getAttribute("aria-label")).toBe("Amina Warsame, Owner");
    await expect.poll(() => shell.userMenu().textContent()).toContain("Owner");
    await expect.poll(() => shell.activeTab().textContent()).toBe("Overview");
    await screenshot(page, "shell-owner");

    await shell.manageButton().click();
    await shell.menuItems().first().waitFor();
    await screenshot(page, "shell-manage-menu");
    await shell.page.getByRole("menuitem", { name: "Products" }).click();
    await shell.waitForPath("/products");
    await expect.poll(() => shell.manageButton().getAttribute("data-active")).toBe("true");
    await expect.poll(() => shell.activeTabLabel()).toBeNull();

    await shell.userMenu().click();
    await shell.menuItems().first().waitFor();
    await screenshot(page, "shell-user-menu");
    await page.keyboard.press("Escape");
  });

  it("shows Velmor while no business name is saved", async () => {
    const { shell, bridge } = await signIn("bookkeeper");
    await expect.poll(() => shell.businessName().textContent()).toBe("Velmor");
    expect(((await bridge.invoke("get_settings")) as { business_name: string | null }).business_name).toBeNull();
  });
});

describe("moving around", () => {
  it("marks the tab of the current path and of every path under it", async () => {
    const { shell } = await signIn("owner");
    const cases = [
      { path: "/accounts/5", tab: "Accounts" },
      { path: "/report/cash-flow", tab: "Report" },
      { path: "/report/equity-statement", tab: "Report" },
      { path: "/invoices/7", tab: null },
      { path: "/", tab: "Overview" },
    ];
    for (const { path, tab } of cases) {
      await shell.visit(path);
      await expect.poll(() => shell.activeTabLabel(), { message: path }).toBe(tab);
    }
    // A detail is not its list: the Manage button is filled on the list only.
    await shell.visit("/invoices");
    await expect.poll(() => shell.manageButton().getAttribute("data-active")).toBe("true");
    await shell.visit("/invoices/7");
    await expect.poll(() => shell.manageButton().getAttribute("data-active")).toBe("false");

    await shell.tabs().filter({ hasText: "Journal" }).click();
    await shell.waitForPath("/journal");
    await expect.poll(() => shell.activeTabLabel()).toBe("Journal");
  });

  it("opens the register with POS Mode and comes back with Exit POS mode", async () => {
    const { shell, page } = await signIn("owner");
    await shell.posMode().click();
    await shell.exitPos().waitFor();
    expect(shell.path()).toBe("/pos");
    await expect.poll(() => shell.tabs().count()).toBe(0);
    await expect.poll(() => shell.manageButton().count()).toBe(0);
    // No sidebar here, so the shortcut shows nothing.
    await page.keyboard.press("Control+b");
    await expect.poll(() => page.locator("aside").count()).toBe(0);
    await screenshot(page, "shell-pos");
    await shell.exitPos().click();
    await shell.posMode().waitFor();
    expect(shell.path()).toBe("/");
  });

  it("sends a cashier from / back to the register, replacing the history entry", async () => {
    const { shell, page } = await signIn("cashier");
    expect(shell.path()).toBe("/pos");
    await screenshot(page, "shell-cashier-pos");
    await shell.visit("/products");
    await shell.posMode().waitFor();
    await shell.visit("/", "/pos");
    await shell.exitPos().waitFor();
    // "/" was replaced, so going back returns to the products, not to "/".
    await page.goBack();
    await shell.waitForPath("/products");
    await shell.posMode().waitFor();
  });
});

describe("a screen reached by its address", () => {
  it.each([
    { path: "/suppliers", title: "Suppliers", command: "list_suppliers" },
    { path: "/journal/3", title: "Journal Entry", command: "get_journal_entry_detail" },
    { path: "/report/cash-flow", title: "Cash Flow", command: "get_cash_flow" },
    { path: "/activites", title: "Activities", command: "get_journal_entries_page" },
  ])("$path shows a cashier the program's refusal", async ({ path, title, command }) => {
    const { shell, page, bridge } = await signIn("cashier");
    await shell.visit(path);
    await shell.heading(title).waitFor();
    await expect.poll(() => shell.refusal().textContent()).toBe(managerRefusal);
    // The program refuses the screen's command before it reads any argument.
    await expect(bridge.invoke(command)).rejects.toThrow(managerRefusal);
    if (path === "/suppliers") await screenshot(page, "shell-refusal");
  });

  it("shows the screen itself to a role that may run it", async () => {
    const { shell } = await signIn("bookkeeper");
    await shell.visit("/suppliers");
    await shell.heading("Suppliers").waitFor();
    await expect.poll(() => shell.refusal().count()).toBe(0);
  });
});

describe("signing out", () => {
  it.each(["Switch user", "Log out"] as const)("%s returns to the PIN login and ends the session", async (item) => {
    const { shell, login, bridge } = await signIn("owner");
    await expect(bridge.invoke("list_users")).resolves.toBeDefined();
    await shell.chooseFromUserMenu(item);
    await login.heading().waitFor();
    await expect(bridge.invoke("list_users")).rejects.toThrow("invalid input: not logged in");
    // The next user signs in on the same page.
    await login.signIn(session!.staff.bookkeeper.pin);
    await shell.posMode().waitFor();
    await expect.poll(() => shell.userMenu().getAttribute("aria-label")).toBe("Bashir Noor, Bookkeeper");
  });

  it("starts the next person where their role starts, not on the last person's screen", async () => {
    const { shell, login, page, staff } = await signIn("owner");
    await shell.visit("/accounts");
    await shell.heading("Chart of Accounts").waitFor();
    await shell.chooseFromUserMenu("Log out");
    await login.heading().waitFor();
    expect(shell.path()).toBe("/");

    await login.signIn(staff.cashier.pin);
    await shell.exitPos().waitFor();
    expect(shell.path()).toBe("/pos");
    await screenshot(page, "shell-cashier-after-owner");
  });
});

describe("the sidebar", () => {
  it("toggles between collapsed and expanded with Ctrl+B or Cmd+B", async () => {
    const { shell, page } = await signIn("owner");
    const width = async () => (await shell.sidebar().boundingBox())?.width;
    await expect.poll(() => shell.sidebarState()).toBe("collapsed");
    await expect.poll(() => width()).toBe(64);
    await page.keyboard.press("Control+b");
    await page.waitForFunction(() => document.querySelector("aside")?.getBoundingClientRect().width === 256);
    await expect.poll(() => shell.sidebarState()).toBe("expanded");
    await shell.page.getByRole("link", { name: "Activities" }).waitFor();
    await screenshot(page, "shell-sidebar-expanded");
    await page.keyboard.press("Meta+b");
    await page.waitForFunction(() => document.querySelector("aside")?.getBoundingClientRect().width === 64);
    await expect.poll(() => shell.sidebarState()).toBe("collapsed");
  });

  // Every circle whole inside the column, and the column never wider than
  // itself: a clipped circle or a scrollbar under the icons is what a
  // too-narrow column shows.
  it.each([
    { width: 1366, height: 768 },
    { width: 1920, height: 1080 },
  ])("fits its circles without a scrollbar at $width×$height", async (size) => {
    const { shell, page } = await signIn("owner");
    await page.setViewportSize(size);
    for (const path of ["/", "/products", "/settings"]) {
      await shell.visit(path);
      for (const state of ["collapsed", "expanded"]) {
        if ((await shell.sidebarState()) !== state) await page.keyboard.press("Control+b");
        await expect.poll(() => shell.sidebarState()).toBe(state);
        await expect.poll(() => shell.sidebarFit()).toEqual({ overflowsSideways: false, clippedCircles: [] });
        if (path === "/settings") await screenshot(page, `shell-sidebar-${state}-${size.width}`);
      }
    }
  });

  it("slides in as a panel on a narrow window", async () => {
    const { shell, page } = await signIn("owner");
    await page.setViewportSize({ width: 700, height: 800 });
    await page.waitForFunction(() => document.querySelector("aside")?.getAttribute("data-state") === "closed");
    await expect.poll(() => shell.sidebarLinks().count()).toBe(0);
    await page.keyboard.press("Control+b");
    await page.waitForFunction(() => document.querySelector("aside")?.getAttribute("data-state") === "open");
    await page.waitForFunction(() => document.querySelector("aside")?.getBoundingClientRect().left === 0);
    await expect.poll(async () => (await shell.sidebar().boundingBox())?.width).toBe(288);
    await screenshot(page, "shell-narrow-panel");
    await shell.page.getByRole("link", { name: "Settings" }).click();
    await shell.waitForPath("/settings");
    await page.waitForFunction(() => document.querySelector("aside")?.getAttribute("data-state") === "closed");
    // Without a keyboard, the header's menu button opens it.
    await shell.page.getByRole("button", { name: "Menu", exact: true }).click();
    await page.waitForFunction(() => document.querySelector("aside")?.getAttribute("data-state") === "open");
  });
});
