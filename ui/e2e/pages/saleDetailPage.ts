// A sale's detail page as a test sees it: the items table with its "Refund
// qty" fields and totals, the refund history, and the refund form.
import type { Locator, Page } from "playwright-core";

import { documentRows } from "../support/printedDocument";
import { ShellPage } from "./shellPage";

export class SaleDetailPage {
  constructor(readonly page: Page) {}

  readonly heading = (saleId: number) => this.page.getByRole("heading", { name: `Sale #${saleId}`, exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly items = () => this.page.getByRole("table").first();
  readonly refundQty = (product: string) => this.page.getByLabel(`Refund qty for ${product}`, { exact: true });
  readonly form = () => this.page.getByRole("region", { name: "Process a refund" });
  readonly history = () => this.page.getByRole("region", { name: "Refund History" });
  readonly refusal = () => this.form().getByRole("alert");
  readonly processButton = () => this.form().getByRole("button", { name: "Process refund", exact: true });
  readonly accountSelect = () => this.page.locator("#refund-account");
  readonly receipt = () => this.page.getByRole("dialog", { name: "Refund Receipt" });
  readonly printArea = () => this.page.locator("#refund-print-area");
  readonly documentRows = documentRows;

  // The receipt dialog of the refund whose box is `index`th, newest first.
  async openReceipt(index = 0) {
    await this.history().locator("[data-refund-id]").nth(index).getByRole("button", { name: "Print receipt" }).click();
    await this.receipt().waitFor();
  }

  // By its address, as a link from an activity or a journal entry leads here.
  async open(saleId: number) {
    await new ShellPage(this.page).visit(`/sales/${saleId}`);
    await this.heading(saleId).waitFor();
  }

  // Each row of the items table as shown: product, qty, unit price, the
  // refund cell ("" for a field, "fully refunded" otherwise), line total.
  async itemRows(): Promise<string[][]> {
    return this.rowsOf(this.items().locator("tbody tr"));
  }

  // The footer's label and amount pairs.
  async totals(): Promise<[string, string][]> {
    const rows = await this.rowsOf(this.items().locator("tfoot tr"));
    return rows.map((cells) => [cells[0], cells[cells.length - 1]]);
  }

  // The headline of each refund, newest first, and its item lines.
  async refunds(): Promise<{ headline: string; items: string[] }[]> {
    if ((await this.history().count()) === 0) return [];
    const boxes = await this.history().locator("[data-refund-id]").all();
    const result = [];
    for (const box of boxes) {
      const headline = (await box.locator("p").first().textContent())?.trim() ?? "";
      const items = (await box.locator("li").allTextContents()).map((text) => text.trim());
      result.push({ headline, items });
    }
    return result;
  }

  async reason(text: string) {
    await this.form().getByLabel("Reason (optional)").fill(text);
  }

  async chooseAccount(name: string) {
    await this.accountSelect().click();
    await this.page.getByRole("option", { name, exact: true }).click();
    await this.page.getByRole("listbox").waitFor({ state: "detached" });
  }

  // Sends the refund and waits until the program answered.
  async process() {
    await this.processButton().click();
    await this.page.waitForFunction(
      () => [...document.querySelectorAll("button")].every((button) => button.textContent !== "Processing…"),
    );
  }

  private async rowsOf(rows: Locator): Promise<string[][]> {
    const result = [];
    for (const row of await rows.all()) {
      result.push((await row.locator("td").allTextContents()).map((text) => text.trim()));
    }
    return result;
  }
}
