// The Invoices list and the invoice editor as a test sees them: the rows,
// the status filter, the editor's lines, stock hints and totals.
import type { Page } from "playwright-core";

import { chooseOption, tableRows } from "./controls";

export interface EditorLine {
  product?: string;
  description?: string;
  qty?: string;
  price?: string;
}

export class InvoicesPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Invoices", exact: true });
  readonly panel = () => this.page.getByRole("dialog").first();
  readonly refusal = () => this.panel().getByRole("alert");
  readonly button = (name: string) => this.panel().getByRole("button", { name, exact: true });
  readonly line = (n: number) => this.panel().getByRole("group", { name: `Line ${n}`, exact: true });
  readonly totals = () => this.panel().getByLabel("Invoice totals");

  // Through the shell's Manage menu, as a shopkeeper gets there.
  async open() {
    await this.page.getByRole("button", { name: "Manage", exact: true }).click();
    await this.page.getByRole("menuitem", { name: "Invoices", exact: true }).click();
    await this.heading().waitFor();
    await this.page.getByText("Loading…", { exact: true }).waitFor({ state: "detached" });
  }

  rows() {
    return tableRows(this.page);
  }

  async filterByStatus(label: string) {
    await chooseOption(this.page, this.page.getByLabel("Status", { exact: true }), label);
  }

  async openNew() {
    await this.page.getByRole("button", { name: "New invoice", exact: true }).click();
    await this.panel().getByRole("heading", { name: "New invoice" }).waitFor();
  }

  async chooseCustomer(name: string) {
    await chooseOption(this.page, this.panel().getByLabel("Customer", { exact: true }), name);
  }

  // Fills line n, adding it first when it is past the ones shown.
  async fillLine(n: number, fields: EditorLine) {
    if ((await this.line(n).count()) === 0) await this.button("Add line").click();
    const line = this.line(n);
    if (fields.product) await chooseOption(this.page, line.getByLabel(`Product of line ${n}`), fields.product);
    const [description, qty, price] = [`invoice-line-${n}-description`, `invoice-line-${n}-qty`, `invoice-line-${n}-price`];
    if (fields.description !== undefined) await line.locator(`#${description}`).fill(fields.description);
    if (fields.qty !== undefined) await line.locator(`#${qty}`).fill(fields.qty);
    if (fields.price !== undefined) await line.locator(`#${price}`).fill(fields.price);
  }

  async location(n: number, place: "Store" | "Warehouse") {
    await this.line(n).getByRole("button", { name: place, exact: true }).click();
  }

  async discount(text: string) {
    await this.panel().locator("#invoice-discount").fill(text);
  }

  // The totals as shown: label and figure.
  async totalRows(): Promise<[string, string][]> {
    const rows = await this.totals().locator("div").all();
    const shown: [string, string][] = [];
    for (const row of rows) shown.push([(await row.locator("dt").innerText()).trim(), (await row.locator("dd").innerText()).trim()]);
    return shown;
  }
}
