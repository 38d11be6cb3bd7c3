// The Products screen as a test sees it: the table's rows, the row menu,
// and the add, edit, adjust and transfer panels.
import type { Locator, Page } from "playwright-core";

export class ProductsPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Products", exact: true });
  readonly search = () => this.page.getByPlaceholder("Search by name or SKU…");
  readonly panel = () => this.page.getByRole("dialog");
  readonly field = (id: string) => this.page.locator(`#${id}`);
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly refusal = () => this.panel().getByRole("alert");
  readonly row = (name: string) =>
    this.page.getByRole("row").filter({ has: this.page.getByRole("cell").filter({ hasText: name }) });
  readonly footer = () => this.page.getByText(/ total$/);
  readonly includeStock = () => this.page.getByLabel("Include starting stock", { exact: true });
  readonly stockSource = () => this.field("products-import-stock-account");

  // Through the Manage menu, as a shopkeeper gets there.
  async open() {
    await this.page.getByRole("button", { name: "Manage", exact: true }).click();
    await this.page.getByRole("menuitem", { name: "Products" }).click();
    await this.waitUntilShown();
  }

  async waitUntilShown() {
    await this.heading().waitFor();
    await this.footer().or(this.page.getByRole("alert")).first().waitFor();
  }

  // The row's cells as shown, name first.
  async cells(name: string): Promise<string[]> {
    return (await this.row(name).getByRole("cell").allTextContents()).map((text) => text.trim());
  }

  async rowAction(name: string, action: "Edit" | "Adjust stock" | "Transfer stock") {
    await this.row(name).getByRole("button", { name: `Actions for ${name}` }).click();
    await this.page.getByRole("menuitem", { name: action, exact: true }).click();
    await this.panel().waitFor();
  }

  // What a select offers, in order, and the choice it shows; closed again after.
  async options(trigger: Locator): Promise<string[]> {
    await trigger.click();
    await this.page.getByRole("listbox").waitFor();
    const texts = await this.page.getByRole("option").allTextContents();
    await this.page.keyboard.press("Escape");
    await this.page.getByRole("listbox").waitFor({ state: "detached" });
    return texts.map((text) => text.trim());
  }

  async choose(trigger: Locator, option: string) {
    await trigger.click();
    await this.page.getByRole("option", { name: option, exact: true }).click();
    await this.page.getByRole("listbox").waitFor({ state: "detached" });
  }

  async fillAdd(fields: { name?: string; sku?: string; price?: string; cost?: string; stock?: string }) {
    if (!(await this.panel().isVisible())) {
      await this.button("Add product").click();
      await this.panel().waitFor();
    }
    const ids = { name: "product-name", sku: "product-sku", price: "product-price", cost: "product-cost", stock: "product-stock" };
    for (const [key, value] of Object.entries(fields)) {
      if (value !== undefined) await this.field(ids[key as keyof typeof ids]).fill(value);
    }
  }

  // Submits the open panel with its submit button and waits until the command answered.
  async submit(name: string, busy: string) {
    await this.panel().getByRole("button", { name, exact: true }).click();
    await this.page.waitForFunction(
      (text) => [...document.querySelectorAll("button")].every((button) => button.textContent !== text),
      busy,
    );
  }

  async closePanel() {
    await this.page.keyboard.press("Escape");
    await this.panel().waitFor({ state: "detached" });
  }

  // The adjust and transfer panels' movement history, newest first.
  async history(): Promise<{ reason: string; change: string }[]> {
    const rows = this.panel().getByRole("table").getByRole("row");
    const result = [];
    for (const row of await rows.all()) {
      const cells = (await row.getByRole("cell").allTextContents()).map((text) => text.trim());
      if (cells.length === 3) result.push({ reason: cells[1], change: cells[2] });
    }
    return result;
  }
}
