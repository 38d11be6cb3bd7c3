// The Reconciliation screen's two tabs and the Pending SMS Payments screen
// as a test sees them: the transactions with their checkboxes, and the
// notifications with a sale picker and "Match" on each row.
import type { Locator, Page } from "playwright-core";

import { ShellPage } from "./shellPage";

export class ReconciliationPage {
  constructor(readonly page: Page) {}

  readonly transactions = () => this.page.getByRole("region", { name: "Mobile Money Reconciliation" });
  readonly notifications = () => this.page.getByRole("region", { name: "Pending SMS Payments" });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });

  async open() {
    await new ShellPage(this.page).visit("/reconciliation");
    await this.transactions().getByRole("heading", { name: "Mobile Money Reconciliation" }).waitFor();
  }

  async openPendingPayments() {
    await new ShellPage(this.page).visit("/pending-payments");
    await this.page.getByRole("heading", { name: "Pending SMS Payments", level: 1 }).waitFor();
  }

  async showTab(name: "Reconciliation" | "Pending SMS Payments") {
    await this.page.getByRole("tab", { name, exact: true }).click();
  }

  // The transaction rows as shown: whether ticked, date, source, reference, amount.
  async transactionRows(): Promise<{ ticked: boolean; cells: string[] }[]> {
    const result = [];
    for (const row of await this.transactions().locator("tbody tr").all()) {
      const box = row.getByRole("checkbox");
      const cells = (await row.locator("td").allTextContents()).map((text) => text.trim()).slice(1);
      result.push({ ticked: (await box.count()) > 0 && (await box.getAttribute("aria-checked")) === "true", cells });
    }
    return result;
  }

  readonly transactionRow = (reference: string) =>
    this.transactions().locator("tbody tr").filter({ has: this.page.getByText(reference, { exact: true }) });

  // Ticks or unticks, and waits until the re-read shows the stored state.
  async tick(reference: string, ticked: boolean) {
    const box = this.transactionRow(reference).getByRole("checkbox");
    await box.click();
    await this.page.waitForFunction(
      ([ref, want]) =>
        [...document.querySelectorAll("tbody tr")].some(
          (row) => row.textContent?.includes(ref as string) && row.querySelector(`[role=checkbox][aria-checked="${want}"]`),
        ),
      [reference, String(ticked)],
    );
  }

  readonly notificationRow = (scope: Locator, amount: string) =>
    scope.locator("tbody tr").filter({ has: this.page.getByRole("cell", { name: amount, exact: true }) });

  // The entries the row's picker offers, or its one line of text.
  async offers(row: Locator): Promise<string[]> {
    await row.getByRole("combobox").click();
    const listbox = this.page.getByRole("listbox");
    await listbox.waitFor();
    const options = listbox.getByRole("option");
    const texts = (await options.count())
      ? (await options.allTextContents()).map((text) => text.trim())
      : [(await listbox.innerText()).trim()];
    await this.page.keyboard.press("Escape");
    await listbox.waitFor({ state: "detached" });
    return texts;
  }

  async match(row: Locator, saleId: number) {
    await row.getByRole("combobox").click();
    await this.page.getByRole("option", { name: new RegExp(`^Sale #${saleId}\\b`) }).click();
    await row.getByRole("button", { name: "Match", exact: true }).click();
  }
}
