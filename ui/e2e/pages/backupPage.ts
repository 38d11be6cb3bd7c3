// The Backup tab of the Settings screen as a test sees it: its buttons, the
// rows of the backup list, the restore's confirmation and the texts shown.
import type { Page } from "playwright-core";

export class BackupPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Backup and restore", exact: true });
  readonly backUpNow = () => this.page.getByRole("button", { name: /^(Back up now|Backing up…)$/ });
  readonly chooseFile = () => this.page.getByRole("button", { name: "Choose a backup file…", exact: true });
  readonly confirmation = () => this.page.getByRole("group", { name: "Confirm the restore" });
  readonly confirm = () => this.page.getByRole("button", { name: /^(Yes, restore and restart|Restoring…)$/ });
  readonly list = () => this.page.getByRole("list", { name: "Backups" });
  readonly rows = () => this.list().getByRole("listitem");
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });

  async open() {
    await this.page.getByRole("navigation", { name: "Sidebar" }).getByRole("link", { name: "Settings", exact: true }).click();
    await this.page.getByRole("tab", { name: "Backup", exact: true }).click();
    await this.heading().waitFor();
  }

  // Each row's two lines: the time, then the size.
  async rowTexts(): Promise<string[][]> {
    const texts: string[][] = [];
    for (const row of await this.rows().all()) {
      texts.push(await row.locator("span").allTextContents());
    }
    return texts;
  }
}
