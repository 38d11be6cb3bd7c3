// The Activities screen as a test sees it: each row's activity, amount,
// status and date, where its link leads, and the footer.
import type { Page } from "playwright-core";

import { ShellPage } from "./shellPage";

export interface ActivityRow {
  activity: string;
  amount: string;
  status: string;
  link: string | null;
}

export class ActivitiesPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Activities", exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly footer = () => this.page.getByText(/ activities total$/);

  async open() {
    await new ShellPage(this.page).visit("/activites");
    await this.heading().waitFor();
  }

  async waitForRows() {
    await this.page.locator("tbody tr a").first().waitFor();
  }

  async rows(): Promise<ActivityRow[]> {
    const result = [];
    for (const row of await this.page.locator("tbody tr").all()) {
      const cells = (await row.locator("td").allTextContents()).map((text) => text.trim());
      const link = row.getByRole("link");
      result.push({
        activity: cells[0],
        amount: cells[1],
        status: cells[2],
        link: (await link.count()) ? await link.getAttribute("href") : null,
      });
    }
    return result;
  }
}
