// Backups and restores in a real browser against the command bridge: a backup
// made from the Backup tab, a chosen file that is no backup, a restore asked
// for and confirmed, a list that cannot be read, and the first-run restore of
// a shop moving to a new computer, checked at the bridge's next start.
import { copyFile, mkdtemp, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { formatFileSize } from "../src/lib/format";
import { BackupPage } from "./pages/backupPage";
import { BusinessSetupPage } from "./pages/businessSetupPage";
import { PinLoginPage } from "./pages/pinLoginPage";
import { RestoreDataPage } from "./pages/restoreDataPage";
import { launchBrowser, newPage, screenshot } from "./support/browser";
import { startBridge, type RunningBridge } from "./support/bridge";
import { signedInAs, setUpShop, type SignedIn } from "./support/signedIn";
import { StartGatePage } from "./support/startGatePage";

interface BackupInfo {
  file_name: string;
  created_at: string;
  size_bytes: number;
}

let browser: Browser;
let session: SignedIn | undefined;
const cleanups: (() => Promise<void>)[] = [];

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

afterEach(async () => {
  await session?.close();
  session = undefined;
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

async function scratchFolder(): Promise<string> {
  const folder = await mkdtemp(path.join(tmpdir(), "backup-e2e-"));
  cleanups.push(() => rm(folder, { recursive: true, force: true }));
  return folder;
}

const exists = (file: string) => stat(file).then(
  () => true,
  () => false,
);

const backupsOf = async (bridge: RunningBridge) => (await bridge.invoke("list_backups")) as BackupInfo[];

describe("the Backup tab", () => {
  it("lists a backup made now first, with its size", async () => {
    session = await signedInAs(browser, "owner");
    const backups = new BackupPage(session.page);
    await backups.open();
    // The start of the primary made one already.
    await expect.poll(() => backups.rows().count()).toBe(1);
    const before = await backupsOf(session.bridge);

    await backups.backUpNow().click();
    await expect.poll(() => backups.rows().count()).toBe(2);
    const after = await backupsOf(session.bridge);
    expect(after).toHaveLength(2);
    expect(after[1]).toEqual(before[0]);
    const rows = await backups.rowTexts();
    expect(rows[0][1]).toBe(formatFileSize(after[0].size_bytes));
    expect(rows[0][1]).toMatch(/^\d+ KB$/);
    await screenshot(session.page, "backup-tab");
  });

  it("shows why a chosen file is no backup and asks for no confirmation", async () => {
    const folder = await scratchFolder();
    const notABackup = path.join(folder, "x.sqlite");
    await writeFile(notABackup, "name,phone\nAmina,1\n");
    session = await signedInAs(browser, "owner", { bridge: { pickFiles: [notABackup] } });
    const backups = new BackupPage(session.page);
    await backups.open();

    await backups.chooseFile().click();
    await backups.text("This doesn't look like a Velmor backup file.").waitFor();
    await expect.poll(() => backups.confirmation().count()).toBe(0);
    expect(await exists(path.join(session.bridge.dataDir, "pending_restore.sqlite"))).toBe(false);
    await screenshot(session.page, "backup-not-a-backup");
  });

  it("asks before a restore, forgets a cancelled one and stages a confirmed one", async () => {
    const folder = await scratchFolder();
    const picked = path.join(folder, "old-shop.sqlite");
    session = await signedInAs(browser, "owner", { bridge: { pickFiles: [picked, picked] }, businessName: "Hodan Traders" });
    const [made] = await backupsOf(session.bridge);
    await copyFile(path.join(session.bridge.dataDir, "backups", made.file_name), picked);
    const backups = new BackupPage(session.page);
    await backups.open();

    await backups.chooseFile().click();
    await backups.confirmation().waitFor();
    await backups.button("Cancel").click();
    await expect.poll(() => backups.confirmation().count()).toBe(0);

    await backups.chooseFile().click();
    await backups.confirmation().waitFor();
    await screenshot(session.page, "backup-confirm-restore");
    await backups.confirm().click();
    // The bridge only reports the restart; the file waits for the next start.
    await expect.poll(() => exists(path.join(session!.bridge.dataDir, "pending_restore.sqlite"))).toBe(true);
  });

  it("shows a list that cannot be read as its failure, not as no backups", async () => {
    session = await signedInAs(browser, "owner");
    const folder = path.join(session.bridge.dataDir, "backups");
    await rm(folder, { recursive: true, force: true });
    await writeFile(folder, "a file where the folder should be");
    await expect(session.bridge.invoke("list_backups")).rejects.toThrow(/Not a directory/);

    const backups = new BackupPage(session.page);
    await backups.open();
    await backups.text(`cannot read ${folder}: Not a directory`).waitFor();
    await backups.button("Try again").waitFor();
    await expect.poll(() => backups.text("No backups yet.").count()).toBe(0);
    await screenshot(session.page, "backup-list-failed");
  });
});

describe("the first-run restore", () => {
  it("brings a shop's data over from its old computer", async () => {
    // The old computer: a shop with its name, and a backup of it.
    const folder = await scratchFolder();
    const carried = path.join(folder, "shop-backup.sqlite");
    const old = await startBridge();
    try {
      await setUpShop(old, { businessName: "Hodan Traders" });
      const made = (await old.invoke("create_backup_now")) as BackupInfo;
      await copyFile(path.join(old.dataDir, "backups", made.file_name), carried);
    } finally {
      await old.stop();
    }

    // The new computer, whose data folder outlives its first run.
    const dataDir = path.join(folder, "new-computer");
    const fresh = await startBridge({ pickFiles: [carried], dataDir });
    cleanups.push(() => fresh.stop());
    const { context, page } = await newPage(browser);
    cleanups.push(() => context.close());
    const gate = new StartGatePage(page);
    const setup = new BusinessSetupPage(page);
    const restore = new RestoreDataPage(page);
    await gate.open(fresh.url);
    await gate.mainTerminal().click();
    await setup.heading().waitFor();
    await restore.offer().click();
    await restore.heading().waitFor();
    await restore.button("Start without my data").waitFor();

    await restore.choose().click();
    await restore.selected().waitFor();
    await expect.poll(() => restore.selected().textContent()).toBe("Selected: shop-backup.sqlite");
    await screenshot(page, "first-run-restore-chosen");
    await restore.restore().click();
    await restore.busy().waitFor();
    await expect.poll(() => exists(path.join(dataDir, "pending_restore.sqlite"))).toBe(true);
    await fresh.stop();

    // The next start takes the staged file: the old shop, with its staff.
    const next = await startBridge({ dataDir });
    cleanups.push(() => next.stop());
    expect(((await next.invoke("get_settings")) as { business_name: string }).business_name).toBe("Hodan Traders");
    expect(await next.invoke("needs_first_user_setup")).toBe(false);
    expect(await exists(path.join(dataDir, "pending_restore.sqlite"))).toBe(false);
    await page.goto(next.url);
    await new PinLoginPage(page).heading().waitFor();
  });
});
