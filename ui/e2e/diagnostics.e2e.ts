// Diagnostics in the browser against the command bridge: a screen that fails
// to render is caught and reported once, a problem report reaches a stub of
// the vendor's server (and says so when it is down), the debug overlay opens
// for an owner and not for a cashier, and the About tab checks a loopback
// update feed by hand while the banner offers what the feed has.
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";

import type { Browser, Request } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { DiagnosticsPage } from "./pages/diagnosticsPage";
import { SettingsPage } from "./pages/settingsPage";
import { launchBrowser, screenshot } from "./support/browser";
import { signedInAs, type SignedIn } from "./support/signedIn";
import { feedDocument, startUpdateFeed, type UpdateFeed } from "./support/updateFeed";

let browser: Browser;
let session: SignedIn | undefined;
let vendor: { server: Server; url: string; bodies: unknown[] } | undefined;
let feed: UpdateFeed | undefined;

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

afterEach(async () => {
  await session?.close();
  session = undefined;
  if (vendor) await new Promise((resolve) => vendor!.server.close(resolve));
  vendor = undefined;
  await feed?.stop();
  feed = undefined;
});

async function readBody(request: IncomingMessage): Promise<string> {
  let text = "";
  for await (const chunk of request) text += chunk;
  return text;
}

async function startVendorStub() {
  const bodies: unknown[] = [];
  const server = createServer((request, response) => {
    void readBody(request).then((text) => {
      bodies.push(JSON.parse(text));
      response.writeHead(200).end("{}");
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  vendor = { server, url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, bodies };
  return vendor;
}

describe("a screen that fails to render", () => {
  it("shows the failure panel, reports it once, and Try again starts afresh", async () => {
    session = await signedInAs(browser, "owner");
    const diagnostics = new DiagnosticsPage(session.page);
    const reports: Request[] = [];
    session.page.on("request", (request) => {
      if (request.url().endsWith("/invoke/report_error")) reports.push(request);
    });
    // A reply of the wrong shape: the staff screen cannot draw it.
    await session.page.route("**/invoke/list_users", (route) =>
      route.fulfill({ status: 200, contentType: "application/json", body: "{}" }),
    );
    await session.shell.visit("/users");
    await diagnostics.failurePanel().waitFor();
    await diagnostics.status("This has been reported. Restarting the app usually resolves it.").waitFor();
    await screenshot(session.page, "diagnostics-render-failure");
    await expect.poll(() => reports.length).toBe(1);
    const sent = reports[0].postDataJSON() as { input: { error_type: string; message: string; stack_trace: string | null } };
    expect(sent.input.error_type).toBe("ui_render_failure");
    // The component stack: the chain of screens the failure was raised in.
    expect(sent.input.stack_trace).toMatch(/\n\s+at /);

    await session.page.unroute("**/invoke/list_users");
    await diagnostics.tryAgain().click();
    // The gate starts from its first step: the PIN login, as after a reload.
    await session.login.heading().waitFor();
    expect(reports).toHaveLength(1);
  });
});

describe("Report a problem", () => {
  it("sends the description as typed with the contact to the vendor, and says when it cannot", async () => {
    const stub = await startVendorStub();
    session = await signedInAs(browser, "cashier", { bridge: { args: ["--vendor-url", stub.url] } });
    const settings = new SettingsPage(session.page);
    await session.shell.visit("/settings");
    await settings.openTab("Report");
    const diagnostics = new DiagnosticsPage(session.page);

    await expect.poll(() => diagnostics.button("Send report").isDisabled()).toBe(true);
    await diagnostics.description().fill("   ");
    await expect.poll(() => diagnostics.button("Send report").isDisabled()).toBe(true);
    await diagnostics.description().fill("  The receipt printer skips lines");
    await diagnostics.contact().fill("0712 345 678");
    await diagnostics.button("Send report").click();
    await diagnostics.status("Sent. Thank you.").waitFor();
    await expect.poll(() => diagnostics.description().inputValue()).toBe("");
    await expect.poll(() => diagnostics.contact().inputValue()).toBe("0712 345 678");
    await expect.poll(() => stub.bodies.length).toBe(1);
    expect(stub.bodies[0]).toMatchObject({ description: "  The receipt printer skips lines", contact_info: "0712 345 678" });
    await screenshot(session.page, "diagnostics-report-sent");

    // The vendor's server goes away.
    await new Promise((resolve) => stub.server.close(resolve));
    vendor = undefined;
    await diagnostics.description().fill("Still skipping");
    await diagnostics.button("Send report").click();
    await diagnostics.status("Could not send — check your connection and try again.").waitFor();
  });
});

describe("the debug overlay", () => {
  it.each([
    { role: "owner" as const, opens: true },
    { role: "cashier" as const, opens: false },
  ])("opens with Ctrl+Shift+D for a $role: $opens", async ({ role, opens }) => {
    session = await signedInAs(browser, role);
    const diagnostics = new DiagnosticsPage(session.page);
    await diagnostics.toggleOverlay();
    if (!opens) {
      await session.page.waitForTimeout(500);
      await expect.poll(() => diagnostics.overlay().count()).toBe(0);
      return;
    }
    // The program's own log is asked for while the overlay is open.
    const polled = session.page.waitForRequest((request) => request.url().endsWith("/invoke/get_debug_logs"));
    await diagnostics.overlay().waitFor();
    await diagnostics.overlay().getByText("Debug log — this device is primary").waitFor();
    await polled;
    await screenshot(session.page, "diagnostics-overlay");
    await diagnostics.toggleOverlay();
    await diagnostics.overlay().waitFor({ state: "detached" });
  });
});

describe("updates", () => {
  it("offers a newer version in the banner and the About tab's check by hand", async () => {
    feed = await startUpdateFeed({ "latest.json": feedDocument("0.1.22"), "windows.json": feedDocument("0.1.22", "windows-x86_64") });
    session = await signedInAs(browser, "owner", { bridge: { args: feed.bridgeArgs("latest.json") } });
    const diagnostics = new DiagnosticsPage(session.page);
    await diagnostics.banner("0.1.22").waitFor();
    await diagnostics.button("Update now").waitFor();

    const settings = new SettingsPage(session.page);
    await settings.open();
    await settings.openTab("About us");
    await session.page.getByText(/^Version 0\.1\.21 · build [0-9a-f]{7} · \d{4}-\d\d-\d\dT\d\d:\d\d$/).waitFor();
    await diagnostics.button("Check for updates").click();
    await diagnostics.status("You have v0.1.21. v0.1.22 is available.").waitFor();
    await screenshot(session.page, "diagnostics-about-update");
  });

  it.each([
    { feedName: "windows.json", text: "Automatic updates aren't available for this type of install. Download the latest installer instead." },
    { feedName: "older.json", text: "You're on the latest version (v0.1.21)." },
    { feedName: null, text: "Update check failed: update checks are off in this build" },
  ])("reports $text", async ({ feedName, text }) => {
    feed = await startUpdateFeed({ "windows.json": feedDocument("0.1.22", "windows-x86_64"), "older.json": feedDocument("0.1.20") });
    session = await signedInAs(browser, "owner", { bridge: { args: feedName ? feed.bridgeArgs(feedName) : [] } });
    const settings = new SettingsPage(session.page);
    await settings.open();
    await settings.openTab("About us");
    const diagnostics = new DiagnosticsPage(session.page);
    await diagnostics.button("Check for updates").click();
    await diagnostics.status(text).waitFor();
    await expect.poll(() => session!.page.getByText(/is available\.$/).count()).toBe(0);
  });
});
