// Times the register in a real browser against the command bridge, signed in
// as the owner at 1366×768, over a catalogue of 2,000 products and then of
// 20,000: the grid shown after "Open Register", a scanned SKU and Enter
// until its order line shows, one tap on a product until its line shows,
// and the page's JS heap with the register open. Each time runs from the
// event to the first frame drawn after the line or the grid is there, inside
// the page. Prints "name: value unit" lines, the median of each figure's
// runs, and whether the large catalogue keeps within the aim.
//
// Run through the build (bench/CMakeLists.txt, target ui_register_bench),
// which hands in COMMAND_BRIDGE and UI_DIST.
import type { Browser, CDPSession, Page } from "playwright-core";
import { afterAll, beforeAll, it } from "vitest";

import { PinLoginPage } from "../e2e/pages/pinLoginPage";
import { RegisterPage } from "../e2e/pages/registerPage";
import { ShellPage } from "../e2e/pages/shellPage";
import { startBridge, type RunningBridge } from "../e2e/support/bridge";
import { launchBrowser, screenshot } from "../e2e/support/browser";
import { setUpShop, type StaffMember } from "../e2e/support/signedIn";

const RUNS = 20;
const CATALOGUES = [2_000, 20_000] as const;
const VIEWPORT = { width: 1366, height: 768 };
// At 20,000 products; and no figure more than GROWTH_AIM times its value at 2,000.
const AIM_MS = { grid: 200, scan: 50, tap: 50 } as const;
const GROWTH_AIM = 1.5;
// Requests to the bridge in flight at once while the catalogue is written.
const WRITERS = 8;

// Names of different lengths, as a hardware shop's or a pharmacy's are;
// the number first keeps the listed order (by name) the order written.
const KINDS = [
  "Hex bolt M8 × 40 zinc-plated, box of 100",
  "Wood screws 4 × 30",
  "Paracetamol 500 mg tablets, 16",
  "Masking tape 24 mm",
  "PVC elbow 90° 32 mm",
  "Amoxicillin 250 mg capsules, 21",
  "Cable ties 200 mm black, pack of 50",
  "Paint brush 2 in",
];
const productName = (index: number) => `${String(index).padStart(5, "0")} ${KINDS[index % KINDS.length]}`;
const productSku = (index: number) => `SKU-${String(index).padStart(5, "0")}`;

let bridge: RunningBridge | undefined;
let browser: Browser | undefined;
let owner: StaffMember;
let written = 0;
const lines: string[] = [];

beforeAll(async () => {
  bridge = await startBridge();
  owner = (await setUpShop(bridge)).owner;
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await bridge?.stop();
  // Together, and also when a later figure failed.
  if (lines.length > 0) console.log(lines.join("\n"));
});

// Products 1 to `count`, through the program as the Products screen makes them.
async function writeCatalogue(count: number) {
  let next = written + 1;
  const writer = async () => {
    while (next <= count) {
      const index = next++;
      await bridge!.invoke("create_product", {
        input: {
          sku: productSku(index),
          name: productName(index),
          price_cents: 100 + ((index * 37) % 9_900),
          cost_cents: 0,
          currency: "USD",
          stock_qty: 50 + (index % 200),
          opening_stock_offset_account_id: null,
          inventory_account_id: null,
          created_by: owner.id,
          is_taxable: index % 3 !== 0,
        },
      });
    }
  };
  await Promise.all(Array.from({ length: WRITERS }, writer));
  written = count;
}

// Resolves once no command has been in flight for `quietMs`, so that a
// timing does not start under the screen's own reads.
async function settled(page: Page, inFlight: () => number, quietMs = 300) {
  let quietSince = Date.now();
  while (Date.now() - quietSince < quietMs) {
    await page.waitForTimeout(25);
    if (inFlight() > 0) quietSince = Date.now();
  }
}

// Arms a timing in the page: from the first `startEvent` (its own time
// stamp; or now, when null) until the first frame drawn once `shown` holds.
// `shown` is checked on every change of the page's elements: with a line,
// the order line "{line}" is there (its quantity included); without, the
// grid shows a product.
async function arm(page: Page, startEvent: string | null, shown: Shown) {
  await page.evaluate(
    ({ startEvent, shown }) => {
      const isShown = () =>
        shown.line === null
          ? document.querySelector('section[aria-label="Products"] button') !== null
          : [...document.querySelectorAll('section[aria-label="Order panel"] [aria-label="Order"] li button')].some((button) =>
              (button.textContent ?? "").startsWith(shown.line!),
            );
      const timing = window as unknown as { benchTiming: Promise<number>; benchStart: (() => void) | null };
      timing.benchTiming = new Promise<number>((resolve) => {
        let start: number | null = null;
        const afterNextFrame = () =>
          requestAnimationFrame(() => {
            // The task after the frame's callbacks runs once it is drawn.
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve(performance.now() - start!);
            channel.port2.postMessage(null);
          });
        const observer = new MutationObserver(() => {
          if (start === null || !isShown()) return;
          observer.disconnect();
          afterNextFrame();
        });
        const begin = (at: number) => {
          start = at;
          observer.observe(document.body, { childList: true, subtree: true, characterData: true });
          // Also when the change came within the event itself.
          queueMicrotask(() => {
            if (isShown()) {
              observer.disconnect();
              afterNextFrame();
            }
          });
        };
        if (startEvent === null) {
          timing.benchStart = () => begin(performance.now());
        } else {
          document.addEventListener(startEvent, (event) => begin(event.timeStamp), { capture: true, once: true });
        }
      });
    },
    { startEvent, shown },
  );
}

const timed = (page: Page) => page.evaluate(() => (window as unknown as { benchTiming: Promise<number> }).benchTiming);

interface Shown {
  line: string | null;
}
const lineShown = (name: string, qty: number): Shown => ({ line: `${name} × ${qty}` });
const gridShown: Shown = { line: null };

async function heapMegabytes(session: CDPSession): Promise<number> {
  await session.send("HeapProfiler.collectGarbage");
  const { usedSize } = await session.send("Runtime.getHeapUsage");
  return usedSize / 1_000_000;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

interface Figures {
  grid: number;
  scan: number;
  tap: number;
  heap: number;
}

async function measure(count: number): Promise<Figures> {
  await writeCatalogue(count);
  const context = await browser!.newContext({ viewport: VIEWPORT });
  const page = await context.newPage();
  page.setDefaultTimeout(60_000);
  let inFlight = 0;
  page.on("request", (request) => {
    if (request.url().includes("/invoke/")) inFlight += 1;
  });
  const finished = (request: { url(): string }) => {
    if (request.url().includes("/invoke/")) inFlight -= 1;
  };
  page.on("requestfinished", finished);
  page.on("requestfailed", finished);
  const session = await context.newCDPSession(page);
  const shell = new ShellPage(page);
  const register = new RegisterPage(page);

  try {
    await page.goto(bridge!.url);
    await new PinLoginPage(page).signIn(owner.pin);
    await shell.posMode().waitFor();

    const grid: number[] = [];
    const heap: number[] = [];
    for (let run = 0; run < RUNS; run += 1) {
      // Leaving the register closes it; the catalogue stays in the page's cache.
      await shell.visit("/");
      await shell.visit("/pos");
      await register.openButton().waitFor();
      await settled(page, () => inFlight);
      await arm(page, null, gridShown);
      await register.openButton().evaluate((button) => {
        (window as unknown as { benchStart: () => void }).benchStart();
        (button as HTMLButtonElement).click();
      });
      grid.push(await timed(page));
      heap.push(await heapMegabytes(session));
    }

    // Scans spread over the catalogue, each a new line.
    const scan: number[] = [];
    for (let run = 0; run < RUNS; run += 1) {
      const index = 100 + Math.floor((run * (count - 200)) / RUNS);
      await register.sku().fill(productSku(index));
      await settled(page, () => inFlight);
      await arm(page, "keydown", lineShown(productName(index), 1));
      await register.sku().press("Enter");
      scan.push(await timed(page));
    }

    // Taps on the first cards of the grid, in turn, each raising its line;
    // timed from the click, which ends the tap (the press before it is the
    // finger's time, not the register's).
    const tap: number[] = [];
    const tapped = new Map<number, number>();
    for (let run = 0; run < RUNS; run += 1) {
      const index = 1 + (run % 8);
      const qty = (tapped.get(index) ?? 0) + 1;
      tapped.set(index, qty);
      await settled(page, () => inFlight);
      await arm(page, "click", lineShown(productName(index), qty));
      await register.grid().getByRole("button").filter({ hasText: productName(index) }).click();
      tap.push(await timed(page));
    }
    await screenshot(page, `bench-register-${count}`);
    return { grid: median(grid), scan: median(scan), tap: median(tap), heap: median(heap) };
  } finally {
    await context.close();
  }
}

it("times the register over a catalogue of 2,000 and of 20,000 products", async () => {
  const measured = new Map<number, Figures>();
  for (const count of CATALOGUES) {
    const figures = await measure(count);
    measured.set(count, figures);
    lines.push(`ui_register_grid_${count}_median: ${figures.grid.toFixed(1)} ms`);
    lines.push(`ui_register_scan_${count}_median: ${figures.scan.toFixed(1)} ms`);
    lines.push(`ui_register_tap_${count}_median: ${figures.tap.toFixed(1)} ms`);
    lines.push(`ui_register_heap_${count}_median: ${figures.heap.toFixed(1)} MB`);
  }
  const small = measured.get(CATALOGUES[0])!;
  const large = measured.get(CATALOGUES[1])!;
  for (const figure of ["grid", "scan", "tap"] as const) {
    const aim = AIM_MS[figure];
    lines.push(
      large[figure] <= aim
        ? `ui_register_${figure}_aim: within ${aim} ms`
        : `ui_register_${figure}_aim: over ${aim} ms by ${(large[figure] - aim).toFixed(1)} ms`,
    );
  }
  for (const figure of ["grid", "scan", "tap", "heap"] as const) {
    const growth = large[figure] / small[figure];
    lines.push(`ui_register_${figure}_growth: ${growth.toFixed(2)} times`);
    lines.push(
      growth <= GROWTH_AIM
        ? `ui_register_${figure}_growth_aim: within ${GROWTH_AIM} times`
        : `ui_register_${figure}_growth_aim: over ${GROWTH_AIM} times`,
    );
  }
});
