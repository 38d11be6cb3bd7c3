// The Suppliers list as a test sees it: the add panel and each row's phone
// and balance.
import type { Page } from "playwright-core";

export class SuppliersPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Suppliers", exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly panel = () => this.page.getByRole("dialog");
  readonly refusal = () => this.panel().getByRole("alert");
  readonly row = (name: string) =>
    this.page.getByRole("row").filter({ has: this.page.getByRole("cell", { name, exact: true }) });

  // Through the shell's Manage menu, as a shopkeeper gets there.
  async open() {
    await this.page.getByRole("button", { name: "Manage", exact: true }).click();
    await this.page.getByRole("menuitem", { name: "Suppliers", exact: true }).click();
    await this.heading().waitFor();
    await this.page.getByRole("table").waitFor();
  }

  // Starts from the list: a panel still closing from the last add holds a
  // button of the same name.
  async add(supplier: { name: string; phone?: string }) {
    await this.panel().waitFor({ state: "detached" });
    await this.page.getByRole("button", { name: "Add supplier", exact: true }).click();
    await this.panel().getByLabel("Name", { exact: true }).fill(supplier.name);
    await this.panel().getByLabel("Phone (optional)").fill(supplier.phone ?? "");
    await this.panel().getByRole("button", { name: "Add supplier", exact: true }).click();
  }

  async cells(name: string): Promise<string[]> {
    return this.row(name).getByRole("cell").allTextContents();
  }

  // The box is set as asked before the button is pressed.
  async importFromExcel({ includeBalances }: { includeBalances: boolean }) {
    const box = this.page.getByLabel("Include opening balances from the Balance column", { exact: true });
    if ((await box.getAttribute("aria-checked")) !== String(includeBalances)) await box.click();
    await this.page.getByRole("button", { name: "Import from Excel", exact: true }).click();
  }
}
