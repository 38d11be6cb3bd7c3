// The Trial Balance as a test sees it: the subtitle, the badge, the rows in
// their order and the totals row.
import type { Page } from "playwright-core";

import { tableRows } from "./controls";

export class TrialBalancePage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Trial Balance", exact: true });
  readonly badge = (text: "Balanced" | "Out of balance") => this.page.getByText(text, { exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });

  // Each row's cells as shown, account first, the totals row last.
  async rows(): Promise<string[][]> {
    return tableRows(this.page);
  }
}
