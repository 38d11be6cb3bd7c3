// One account's ledger as a test sees it: its lines and the totals row.
import type { Page } from "playwright-core";

import { tableRows } from "./controls";

export class AccountLedgerPage {
  constructor(readonly page: Page) {}

  readonly heading = (name: string) => this.page.getByRole("heading", { name, exact: true });

  // Each row's cells as shown, date first, the totals row last.
  async rows(): Promise<string[][]> {
    await this.page.getByText("Loading…", { exact: true }).waitFor({ state: "detached" });
    return tableRows(this.page);
  }
}
