// The Journal Entries list and its two posting panels as a test sees them,
// and one entry's detail page.
import type { Page } from "playwright-core";

import { documentRows } from "../support/printedDocument";
import { chooseOption, tableRows } from "./controls";

export interface TypedLine {
  account?: string;
  debit?: string;
  credit?: string;
}

export class JournalPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Journal Entries", exact: true });
  readonly panel = () => this.page.getByRole("dialog");
  readonly refusal = () => this.panel().getByRole("alert");
  readonly balanceLine = () => this.panel().getByTestId("entry-balance");
  readonly button = (name: string) => this.panel().getByRole("button", { name, exact: true });
  readonly entryLink = (id: number) => this.page.getByRole("link", { name: `#${id}`, exact: true });

  async open() {
    await this.page.getByRole("navigation", { name: "Sections" }).getByRole("link", { name: "Journal" }).click();
    await this.heading().waitFor();
    await this.page.getByText("Loading…", { exact: true }).waitFor({ state: "detached" });
  }

  // The list's rows as shown, number first.
  async rows(): Promise<string[][]> {
    return tableRows(this.page);
  }

  async filterBySource(label: string) {
    await chooseOption(this.page, this.page.getByLabel("Source Type:"), label);
  }

  async openNewEntry() {
    await this.page.getByRole("button", { name: "New journal entry", exact: true }).click();
    await this.panel().getByRole("heading", { name: "New journal entry" }).waitFor();
  }

  // Fills the entry's lines, adding lines past the first two.
  async fillEntry(memo: string, lines: TypedLine[]) {
    await this.panel().getByLabel("Memo (optional)").fill(memo);
    for (const [index, line] of lines.entries()) {
      if (index >= 2) await this.button("Add line").click();
      const n = index + 1;
      if (line.account) await chooseOption(this.page, this.panel().getByLabel(`Account of line ${n}`), line.account);
      await this.panel().getByLabel(`Debit of line ${n}`).fill(line.debit ?? "");
      await this.panel().getByLabel(`Credit of line ${n}`).fill(line.credit ?? "");
    }
  }

  async openTransfer() {
    await this.page.getByRole("button", { name: "Transfer Funds", exact: true }).click();
    await this.panel().getByRole("heading", { name: "Transfer Funds" }).waitFor();
  }

  async fillTransfer(from: string, to: string, amount: string, memo = "") {
    await chooseOption(this.page, this.panel().getByLabel("From", { exact: true }), from);
    await chooseOption(this.page, this.panel().getByLabel("To", { exact: true }), to);
    await this.panel().getByLabel("Amount (USD)").fill(amount);
    await this.panel().getByLabel("Memo (optional)").fill(memo);
  }
}

export class JournalEntryPage {
  constructor(readonly page: Page) {}

  readonly heading = (id: number) => this.page.getByRole("heading", { name: `Journal Entry #${id}`, exact: true });
  readonly link = (name: string) => this.page.getByRole("link", { name, exact: true });
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });
  // The reprinted receipt's dialog, and the copy of it that prints.
  readonly receipt = () => this.page.getByRole("dialog", { name: "Receipt" });
  readonly printArea = () => this.page.locator("#receipt-print-area");
  readonly documentRows = documentRows;

  async rows(): Promise<string[][]> {
    return tableRows(this.page);
  }
}
