// Times the dashboard and the report screens in a real browser against the
// command bridge, over a database holding the large ledger of 1,000,000
// journal lines: from the navigation to the screen until its cards or its
// table show figures. Each screen is reached from the Staff accounts screen
// of a freshly loaded and signed-in page, so that nothing of it is cached,
// and is timed inside the page. Prints "name: value unit" lines, the median
// of each screen's runs, and whether each keeps within the aim.
//
// Run through the build (bench/CMakeLists.txt, target ui_reports_bench),
// which hands in COMMAND_BRIDGE, UI_DIST and LARGE_LEDGER_DATABASE.
import { execFile } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";

import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, it } from "vitest";

import { PinLoginPage } from "../e2e/pages/pinLoginPage";
import { ShellPage } from "../e2e/pages/shellPage";
import { startBridge, type RunningBridge } from "../e2e/support/bridge";
import { launchBrowser, newPage, screenshot } from "../e2e/support/browser";
import { setUpShop, type StaffMember } from "../e2e/support/signedIn";

const RUNS = 10;
const AIM_MS = 1000;
// The large ledger's own accounts (bench/large_ledger.hpp): cash and mobile
// money among the assets, cost of goods sold and discounts among the
// expenses, so that every statement reads the ledger's lines.
const LEDGER_ACCOUNTS = {
  default_cash_account_id: 1,
  default_mobile_money_account_id: 2,
  default_cogs_account_id: 151,
  default_discount_account_id: 152,
};
// The file the program opens in its data folder.
const DATABASE_FILE = "harbek.sqlite";

interface Screen {
  name: string;
  path: string;
  // The screen's own heading; null where it is a greeting.
  heading: string | null;
  // Each must match an element showing a figure.
  figures: string[];
}

const SCREENS: Screen[] = [
  {
    name: "ui_dashboard",
    path: "/",
    heading: null,
    figures: ["[data-testid=total-balance]", 'table[aria-label="Recent Activities"] tbody td'],
  },
  { name: "ui_reports_hub", path: "/report", heading: "Reports", figures: ["[data-testid=headline]"] },
  { name: "ui_trial_balance", path: "/trial-balance", heading: "Trial Balance", figures: ["table tfoot td"] },
  {
    name: "ui_income_statement",
    path: "/report/income-statement",
    heading: "Income Statement",
    figures: ['[role=table][aria-label="Full Breakdown"] [role=cell]'],
  },
  {
    name: "ui_balance_sheet",
    path: "/report/balance-sheet",
    heading: "Balance Sheet",
    figures: ['[role=table][aria-label="Assets"] [role=cell]', '[role=table][aria-label="Liabilities & Equity"] [role=cell]'],
  },
  {
    name: "ui_cash_flow",
    path: "/report/cash-flow",
    heading: "Cash Flow",
    figures: ['table[aria-label="Cash Movement by Activity"] tbody td'],
  },
  {
    name: "ui_equity_statement",
    path: "/report/equity-statement",
    heading: "Statement of Changes in Equity",
    figures: ['[role=table][aria-label="Equity Roll-Forward"] [role=cell]'],
  },
];

let root: string;
let bridge: RunningBridge | undefined;
let browser: Browser | undefined;
let owner: StaffMember;
const lines: string[] = [];

beforeAll(async () => {
  const writer = process.env.LARGE_LEDGER_DATABASE;
  if (!writer) throw new Error("LARGE_LEDGER_DATABASE must name the program that writes the large ledger");
  root = await mkdtemp(path.join(tmpdir(), "ui-reports-bench-"));
  const dataDir = path.join(root, "data");
  await mkdir(dataDir, { mode: 0o700 });
  await promisify(execFile)(writer, [path.join(dataDir, DATABASE_FILE)]);

  bridge = await startBridge({ dataDir });
  owner = (await setUpShop(bridge)).owner;
  const settings = (await bridge.invoke("get_settings")) as Record<string, unknown>;
  await bridge.invoke("update_settings", { settings: { ...settings, ...LEDGER_ACCOUNTS } });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await bridge?.stop();
  if (root) await rm(root, { recursive: true, force: true });
  // Together, and also when a later screen failed.
  if (lines.length > 0) console.log(lines.join("\n"));
});

// Resolves once no command has been in flight for `quietMs`: the screen the
// timing starts from has finished its own reads.
async function settled(page: Page, inFlight: () => number, quietMs = 300) {
  let quietSince = Date.now();
  while (Date.now() - quietSince < quietMs) {
    await page.waitForTimeout(25);
    if (inFlight() > 0) quietSince = Date.now();
  }
}

// Milliseconds from the navigation until the screen shows its figures, on a
// page whose query cache is empty but for what the start screen read.
async function timeOnce(page: Page, screen: Screen, start: () => Promise<void>, inFlight: () => number) {
  await start();
  await settled(page, inFlight);
  const shell = new ShellPage(page);
  const begun = await page.evaluate(() => performance.now());
  const shown = page.waitForFunction(
    ({ path, heading, figures }) => {
      const main = document.querySelector("main");
      if (!main || window.location.pathname !== path) return false;
      const failure = main.querySelector("[role=alert]");
      if (failure) return { failure: failure.textContent ?? "" };
      if (heading !== null && main.querySelector("h1")?.textContent !== heading) return false;
      // "…" and "Loading…" stand where a read has not come back yet.
      if ((main.textContent ?? "").includes("…")) return false;
      const showsFigure = (selector: string) =>
        [...main.querySelectorAll(selector)].some((element) => /\d/.test(element.textContent ?? ""));
      return figures.every(showsFigure) ? { at: performance.now() } : false;
    },
    { path: screen.path, heading: screen.heading, figures: screen.figures },
    { polling: "raf", timeout: 60_000 },
  );
  await shell.visit(screen.path);
  const outcome = (await (await shown).jsonValue()) as { at?: number; failure?: string };
  if (outcome.failure !== undefined) throw new Error(`${screen.name} showed a failure: ${outcome.failure}`);
  return outcome.at! - begun;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

it("times the dashboard and the report screens over the large ledger", async () => {
  const { context, page } = await newPage(browser!);
  let inFlight = 0;
  page.on("request", (request) => {
    if (request.url().includes("/invoke/")) inFlight += 1;
  });
  const finished = (request: { url(): string }) => {
    if (request.url().includes("/invoke/")) inFlight -= 1;
  };
  page.on("requestfinished", finished);
  page.on("requestfailed", finished);
  const login = new PinLoginPage(page);
  const shell = new ShellPage(page);
  // A fresh page load empties the query cache; it also signs the page out.
  const startFromStaff = async () => {
    await page.goto(`${bridge!.url}/users`);
    await login.signIn(owner.pin);
    await shell.heading("Staff accounts").waitFor();
  };

  try {
    for (const screen of SCREENS) {
      const times: number[] = [];
      for (let run = 0; run < RUNS; run += 1) times.push(await timeOnce(page, screen, startFromStaff, () => inFlight));
      await screenshot(page, `bench-${screen.name}`);
      const value = Math.round(median(times));
      lines.push(`${screen.name}_median: ${value} ms`);
      lines.push(
        value <= AIM_MS
          ? `${screen.name}_aim: within ${AIM_MS} ms`
          : `${screen.name}_aim: over ${AIM_MS} ms by ${value - AIM_MS} ms`,
      );
    }
  } finally {
    await context.close();
  }
});
