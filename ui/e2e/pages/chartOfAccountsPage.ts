// The Chart of Accounts as a test sees it: the group headings, each account's
// row and balance, and the add-account panel.
import type { Page } from "playwright-core";

import { chooseOption } from "./controls";

export class ChartOfAccountsPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Chart of Accounts", exact: true });
  readonly panel = () => this.page.getByRole("dialog");
  readonly row = (name: string) =>
    this.page.getByRole("row").filter({ has: this.page.getByRole("link", { name, exact: true }) });

  // Through the header's tab, as a bookkeeper gets there.
  async open() {
    await this.page.getByRole("navigation", { name: "Sections" }).getByRole("link", { name: "Accounts" }).click();
    await this.heading().waitFor();
    await this.page.getByText("Loading accounts…").waitFor({ state: "detached" });
  }

  async balance(name: string): Promise<string> {
    return ((await this.row(name).getByRole("cell").nth(2).textContent()) ?? "").trim();
  }

  // The rows of the table as shown: headings and accounts alike.
  async rows(): Promise<string[]> {
    return (await this.page.getByRole("row").allInnerTexts()).slice(1).map((text) => text.replace(/\s+/g, " ").trim());
  }

  async add(name: string, type: string) {
    await this.page.getByRole("button", { name: "Add account", exact: true }).click();
    await this.panel().getByLabel("Name", { exact: true }).fill(name);
    await chooseOption(this.page, this.panel().getByLabel("Type", { exact: true }), type);
    await this.panel().getByRole("button", { name: "Add account", exact: true }).click();
  }
}
