// The dashboard as a test sees it: the greeting, each card's figure, the
// margin ring and the recent activities.
import type { Page } from "playwright-core";

export class DashboardPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { level: 1 });
  readonly failure = () => this.page.getByRole("alert").first();
  readonly totalBalance = () => this.page.getByTestId("total-balance");
  readonly ring = () => this.page.getByRole("img", { name: /^Margin/ });
  readonly litTicks = () => this.ring().locator('line[data-lit="true"]');
  readonly activities = () => this.page.getByRole("table", { name: "Recent Activities" });

  // Through the header's "Overview" tab.
  async open() {
    await this.page.getByRole("navigation", { name: "Sections" }).getByRole("link", { name: "Overview" }).click();
    await this.page.waitForURL((url) => url.pathname === "/");
    await this.heading().waitFor();
  }

  // The value of the stat card titled `title`.
  async stat(title: string): Promise<string> {
    // A stat card: its title in the top row, its value below.
    const value = this.page.locator(
      `xpath=//div[contains(@class,"rounded-xl")][./div/div[normalize-space(.)="${title}"]]/div[contains(@class,"text-2xl")]`,
    );
    return ((await value.textContent()) ?? "").trim();
  }

  // A bordered row of the "Total Balance" card: the account's name and balance.
  async cashRows(): Promise<string[][]> {
    const rows = this.totalBalance().locator("xpath=..").locator("div.rounded-md");
    return rows.evaluateAll((each) => each.map((row) => [...row.querySelectorAll("span")].map((span) => span.textContent ?? "")));
  }

  async activityRows(): Promise<string[][]> {
    const rows = this.activities().locator("tbody tr");
    return rows.evaluateAll((each) =>
      each.map((row) => [...row.querySelectorAll("td")].map((cell) => (cell.textContent ?? "").trim())),
    );
  }
}
