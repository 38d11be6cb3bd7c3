// One invoice's detail as a test sees it: its status and tables, and the
// send, payment, credit-note, void and delete controls.
import type { Page } from "playwright-core";

import { chooseOption, tableRows } from "./controls";

export class InvoiceDetailPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { level: 1 });
  readonly status = (text: string) => this.page.locator("main, body").getByText(text, { exact: true }).first();
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });
  readonly paymentForm = () => this.page.getByRole("form", { name: "Record a payment" });
  readonly creditForm = () => this.page.getByRole("form", { name: "Issue a credit note" });

  async waitFor(id: number, customer: string) {
    await this.page.getByRole("heading", { name: `Invoice #${id} — ${customer}`, exact: true }).waitFor();
  }

  // The lines table, footer rows included.
  async lines(): Promise<string[][]> {
    return tableRows(this.page.getByRole("table").first());
  }

  // The footer figure of one label: "Total", "Paid", "Credited", "Balance".
  async figure(label: string): Promise<string> {
    const row = this.page
      .getByRole("table")
      .first()
      .getByRole("row")
      .filter({ has: this.page.getByRole("cell", { name: label, exact: true }) });
    return ((await row.getByRole("cell").last().textContent()) ?? "").trim();
  }

  // A totals figure of the printed copy, the one outside the page's root:
  // "Paid", "Credited", "Balance Due", "Paid in Full".
  async printedFigure(label: string): Promise<string> {
    const row = this.page
      .locator("#invoice-print-area div")
      .filter({ has: this.page.getByText(label, { exact: true }) })
      .last();
    return ((await row.locator("span").last().textContent()) ?? "").trim();
  }

  async pay(amount: string, options: { reference?: string; method?: "Cash" | "Mobile money"; account?: string } = {}) {
    const form = this.paymentForm();
    await form.getByLabel("Amount").fill(amount);
    if (options.reference !== undefined) await form.getByLabel("Reference").fill(options.reference);
    if (options.method) await chooseOption(this.page, form.getByLabel("Method"), options.method);
    if (options.account) await chooseOption(this.page, form.getByLabel("Received into"), options.account);
    await form.getByRole("button", { name: "Record payment", exact: true }).click();
  }

  async credit(quantities: Record<string, string>, reason = "") {
    const form = this.creditForm();
    for (const [name, qty] of Object.entries(quantities)) await form.getByLabel(`Credit qty of ${name}`).fill(qty);
    await form.getByPlaceholder("Reason (optional)").fill(reason);
    await form.getByRole("button", { name: "Issue credit note", exact: true }).click();
  }

  // Presses a button that asks first, answering the prompt as told.
  async confirming(name: string, accept: boolean) {
    this.page.once("dialog", (dialog) => void (accept ? dialog.accept() : dialog.dismiss()));
    await this.button(name).click();
  }
}
