// The start gate in a real browser against the command bridge: device set-up,
// pairing with a primary, and a secondary's connection to its primary.
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

import type { Browser, BrowserContext } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { launchBrowser, newPage, screenshot } from "./support/browser";
import { startBridge, type RunningBridge } from "./support/bridge";
import { StartGatePage } from "./support/startGatePage";
import {
  closedPort,
  json,
  primaryAnswers,
  startStubPrimary,
  type StubAnswer,
  type StubPrimary,
} from "./support/stubPrimary";

const version = (
  JSON.parse(readFileSync(new URL("../package.json", import.meta.url), "utf8")) as { version: string }
).version;
const token = "x".repeat(32);
const unreachable = "Could not reach the Primary Terminal. Check your connection.";

let browser: Browser;
let bridge: RunningBridge;
let context: BrowserContext;
let gate: StartGatePage;
const stubs: StubPrimary[] = [];

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  bridge = await startBridge();
  const opened = await newPage(browser);
  context = opened.context;
  gate = new StartGatePage(opened.page);
});

afterEach(async () => {
  await context?.close();
  await bridge?.stop();
  for (const stub of stubs.splice(0)) await stub.close();
});

async function stubPrimary(answers?: Map<string, StubAnswer>): Promise<StubPrimary> {
  const stub = await startStubPrimary(answers);
  stubs.push(stub);
  return stub;
}

function becomeSecondaryOf(port: number) {
  return bridge.invoke("save_secondary_config", {
    input: { primary_ip: "127.0.0.1", primary_port: port, device_token: token },
  });
}

describe("a terminal without a role", () => {
  it("asks for the device's role", async () => {
    await gate.open(bridge.url);
    await gate.setupHeading().waitFor();
    await gate.text("Every device needs to know its role before it can be used.").waitFor();
    await expect.poll(() => gate.mainTerminal().textContent()).toContain(
      "This device holds the shop's data. Most setups start here.",
    );
    await expect.poll(() => gate.connectChoice().textContent()).toContain(
      "This is an extra register, connecting to an existing Main Terminal.",
    );
    await screenshot(gate.page, "gate-device-setup");
  });

  it("becomes the primary with Main Terminal, and later starts skip the set-up", async () => {
    await gate.open(bridge.url);
    await gate.mainTerminal().click();
    await gate.heading("Set up your business").waitFor();
    expect(existsSync(path.join(bridge.dataDir, "harbek.sqlite"))).toBe(true);
    expect((await bridge.readRoleFile()).role).toBe("primary");

    await gate.page.reload();
    // No user has a PIN yet.
    await gate.heading("Set up your account").waitFor();
    await expect.poll(() => gate.setupHeading().count()).toBe(0);
  });
});

describe("failures during the start", () => {
  const cases = [
    { command: "needs_terminal_setup", act: async () => {}, then: "Set up this device" },
    { command: "confirm_primary_setup", act: () => gate.mainTerminal().click(), then: "Set up your business" },
  ];

  it.each(cases)("show the text of a failed $command and try it again", async ({ command, act, then }) => {
    let failures = 1;
    await gate.page.route(`**/invoke/${command}`, (route) =>
      failures-- > 0
        ? route.fulfill({ status: 422, contentType: "application/json", body: JSON.stringify("disk I/O error") })
        : route.continue(),
    );
    await gate.open(bridge.url);
    await act();
    await gate.text("disk I/O error").waitFor();
    await gate.button("Try again").click();
    await gate.heading(then).waitFor();
    await expect.poll(() => gate.text("disk I/O error").count()).toBe(0);
  });
});

describe("pairing with a primary", () => {
  const typed = { address: "10.0.0.7", port: "8421", deviceName: "Register 2", code: "482913" };

  it("shows the form's fields and keeps what was typed across Back", async () => {
    await gate.open(bridge.url);
    await gate.connectChoice().click();
    await gate.heading("Connect to a Terminal").waitFor();
    await gate.text("Enter the address and pairing code shown on the Main Terminal's Settings screen.").waitFor();

    const fields = [
      { label: "Terminal address", id: "primary-ip", value: "", placeholder: "192.168.1.5" },
      { label: "Port", id: "primary-port", value: "8420", placeholder: null },
      { label: "This device's name", id: "device-name", value: "", placeholder: "e.g. Register 2" },
      { label: "Pairing code", id: "pairing-code", value: "", placeholder: null },
    ];
    for (const field of fields) {
      const input = gate.page.getByLabel(field.label, { exact: true });
      expect({
        label: field.label,
        id: await input.getAttribute("id"),
        value: await input.inputValue(),
        placeholder: await input.getAttribute("placeholder"),
      }).toEqual(field);
    }

    await gate.fillPairing(typed);
    await gate.button("Back").click();
    await gate.setupHeading().waitFor();
    await gate.connectChoice().click();
    await expect.poll(() => gate.pairingValues()).toEqual(typed);
  });

  it("shows the browser's network error when nothing answers, and stays on the form", async () => {
    const form = { ...typed, address: "127.0.0.1", port: String(await closedPort()) };
    await gate.open(bridge.url);
    await gate.connectChoice().click();
    await gate.fillPairing(form);
    await gate.button("Connect").click();
    await gate.text("Failed to fetch").waitFor();
    await expect.poll(() => gate.pairingValues()).toEqual(form);
    expect(await bridge.invoke("needs_terminal_setup")).toBe(true);
  });

  const refusals = [
    { why: "the primary's own text", answer: { status: 401, body: "invalid or expired pairing code" }, shows: "invalid or expired pairing code" },
    { why: "its status when the body is empty", answer: { status: 500, body: "" }, shows: "Pairing failed (500)" },
  ];

  it.each(refusals)("shows a refused pairing as $why", async ({ answer, shows }) => {
    const stub = await stubPrimary(new Map([["/pair", answer]]));
    const form = { ...typed, address: "127.0.0.1", port: String(stub.port) };
    await gate.open(bridge.url);
    await gate.connectChoice().click();
    await gate.fillPairing(form);
    await gate.button("Connect").click();
    await gate.text(shows).waitFor();
    await expect.poll(() => gate.pairingValues()).toEqual(form);
    expect(stub.received.map((request) => [request.path, JSON.parse(request.body)])).toEqual([
      ["/pair", { device_name: typed.deviceName, code: typed.code }],
    ]);
    expect(await bridge.invoke("needs_terminal_setup")).toBe(true);
  });

  it("saves the secondary role with the token and connects to the primary", async () => {
    const answers = primaryAnswers(version);
    answers.set("/pair", json({ token }));
    const stub = await stubPrimary(answers);
    await gate.open(bridge.url);
    await gate.connectChoice().click();
    await gate.fillPairing({ ...typed, address: "127.0.0.1", port: String(stub.port) });
    await gate.button("Connect").click();
    await gate.heading("Connected").waitFor();
    await gate.text("This device is paired as a Secondary Terminal.").waitFor();
    expect(await bridge.readRoleFile()).toMatchObject({
      role: "secondary",
      primary_ip: "127.0.0.1",
      primary_port: stub.port,
    });

    const releasePing = stub.hold("/invoke/ping");
    await gate.button("Continue").click();
    await gate.text(`Connecting to Primary Terminal at 127.0.0.1:${stub.port}…`).waitFor();
    releasePing();
    await gate.heading("Set up your account").waitFor();
    const ping = stub.received.find((request) => request.path === "/invoke/ping");
    expect(ping?.authorization).toBe(`Bearer ${token}`);
  });
});

describe("a secondary terminal", () => {
  const firstUserAnswers = [
    { needsFirstUser: true, heading: "Set up your account" },
    { needsFirstUser: false, heading: "Enter your PIN" },
  ];

  it.each(firstUserAnswers)(
    "goes on to $heading when the primary answers $needsFirstUser",
    async ({ needsFirstUser, heading }) => {
      const answers = primaryAnswers(version);
      answers.set("/invoke/needs_first_user_setup", json(needsFirstUser));
      const stub = await stubPrimary(answers);
      await becomeSecondaryOf(stub.port);
      await gate.open(bridge.url);
      await gate.heading(heading).waitFor();
    },
  );

  it("shows why its primary is unreachable and tries again at a newly saved address", async () => {
    const deadPort = await closedPort();
    await becomeSecondaryOf(deadPort);
    await gate.open(bridge.url);
    await gate.heading("Couldn't reach the Primary Terminal").waitFor();
    await gate.text(`127.0.0.1:${deadPort}`).waitFor();
    await gate.text(unreachable).waitFor();
    await expect.poll(() => gate.connectionAddress().inputValue()).toBe("127.0.0.1");
    await expect.poll(() => gate.connectionPort().inputValue()).toBe(String(deadPort));

    const stub = await stubPrimary(primaryAnswers(version));
    const releasePing = stub.hold("/invoke/ping");
    await gate.connectionPort().fill(String(stub.port));
    await gate.button("Save & retry").click();
    await gate.text(`Connecting to Primary Terminal at 127.0.0.1:${stub.port}…`).waitFor();
    releasePing();
    await gate.heading("Set up your account").waitFor();
    expect(await bridge.readRoleFile()).toMatchObject({ role: "secondary", primary_port: stub.port });
    // The saved token stayed when only the address changed.
    const ping = stub.received.find((request) => request.path === "/invoke/ping");
    expect(ping?.authorization).toBe(`Bearer ${token}`);
  });

  it("shows the save's refusal under the compact form and stays on the failure view", async () => {
    await becomeSecondaryOf(await closedPort());
    await gate.open(bridge.url);
    await gate.heading("Couldn't reach the Primary Terminal").waitFor();
    await gate.connectionAddress().fill("");
    await gate.button("Save & retry").click();
    await gate.text("invalid input: a Secondary terminal needs the Primary's IP address").waitFor();
    await gate.heading("Couldn't reach the Primary Terminal").waitFor();
  });

  it("tries again without changes once the primary answers", async () => {
    const stub = await stubPrimary(primaryAnswers(version));
    stub.reachable = false;
    await becomeSecondaryOf(stub.port);
    await gate.open(bridge.url);
    await gate.text(unreachable).waitFor();
    stub.reachable = true;
    await gate.button("Retry without changes").click();
    await gate.heading("Set up your account").waitFor();
  });
});
