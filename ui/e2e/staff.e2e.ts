// The Staff accounts screen against the command bridge: adding a login, a
// PIN already in use refused, taking a login out of service and bringing it
// back with a new PIN that then signs in, and the last owner kept.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { StaffPage } from "./pages/staffPage";
import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn } from "./support/signedIn";

interface ListedUser {
  id: number;
  name: string;
  role: string;
  is_active: boolean;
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

async function openStaff() {
  session = await signedInAs(browser, "owner");
  const staff = new StaffPage(session.page);
  await staff.open();
  return { ...session, screen: staff };
}

const listed = async (current: SignedIn) => (await current.bridge.invoke("list_users")) as ListedUser[];
const member = async (current: SignedIn, name: string) => (await listed(current)).find((user) => user.name === name);

const inUse = "invalid input: this PIN is already in use by another active staff member";

describe("staff accounts", () => {
  it("adds a login, and refuses one whose PIN another active member uses", async () => {
    const current = await openStaff();
    await current.screen.addStaff("Hodan Yusuf", "424242", "Bookkeeper");
    await current.screen.row("Hodan Yusuf").waitFor();
    await expect.poll(() => current.screen.name().inputValue()).toBe("");
    await expect.poll(() => current.screen.pin().inputValue()).toBe("");
    await expect.poll(() => current.screen.role().textContent()).toBe("Bookkeeper");
    expect(await member(current, "Hodan Yusuf")).toMatchObject({ role: "bookkeeper", is_active: true });

    const before = (await listed(current)).length;
    await current.screen.addStaff("Ifrah Ahmed", current.staff.owner.pin, "Cashier");
    await current.screen.text(inUse).waitFor();
    await expect.poll(() => current.screen.name().inputValue()).toBe("Ifrah Ahmed");
    expect((await listed(current)).length).toBe(before);
    await screenshot(current.page, "staff");
  });

  it("deactivates a login after asking, and reactivates it with a new PIN that then signs in", async () => {
    const current = await openStaff();
    const cashier = current.staff.cashier;
    // The signed-in owner's own row offers no way out.
    await current.screen.row(current.user.name).waitFor();
    await expect.poll(() => current.screen.rowButton(current.user.name, "Deactivate").count()).toBe(0);

    await current.screen.deactivate(cashier.name);
    await current.screen.rowButton(cashier.name, "Reactivate").waitFor();
    await expect.poll(() => current.screen.status(cashier.name)).toBe("Deactivated");
    expect(await member(current, cashier.name)).toMatchObject({ is_active: false });

    // A PIN an active member uses is refused here too.
    await current.screen.reactivate(cashier.name, current.staff.bookkeeper.pin);
    await current.screen.row(cashier.name).getByText(inUse, { exact: true }).waitFor();
    await screenshot(current.page, "staff-reactivate");

    await current.screen.reactivate(cashier.name, "975310");
    await current.screen.rowButton(cashier.name, "Deactivate").waitFor();
    await expect.poll(() => current.screen.status(cashier.name)).toBe("Active");
    expect(await member(current, cashier.name)).toMatchObject({ is_active: true });

    // Signing in afresh with the new PIN: a cashier starts at the register.
    await current.page.goto(current.bridge.url);
    await current.login.signIn("975310");
    await current.shell.exitPos().waitFor();
    expect(current.shell.path()).toBe("/pos");
  });

  it("never lets the last active owner be deactivated, even when asked directly", async () => {
    const current = await openStaff();
    await expect(current.bridge.invoke("deactivate_user", { userId: current.user.id })).rejects.toThrow(
      "invalid input: cannot deactivate the last active owner — create another owner first",
    );
    expect(await member(current, current.user.name)).toMatchObject({ is_active: true });
  });
});
