// The Low-stock alerts screen as a test sees it: the count line, the listed
// products with their remaining stock, the empty block and a failed load.
import type { Page } from "playwright-core";

export class AlertsPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Alerts", exact: true });
  readonly summary = () => this.page.getByText(/ at or below /);
  readonly empty = () => this.page.getByText("No low stock alerts right now.", { exact: true });
  readonly failure = () => this.page.getByRole("alert");
  readonly tryAgain = () => this.page.getByRole("button", { name: "Try again", exact: true });

  // Through the sidebar's icon link, as a shopkeeper gets there.
  async open() {
    await this.page.getByRole("navigation", { name: "Sidebar" }).getByRole("link", { name: "Alerts", exact: true }).click();
    await this.heading().waitFor();
  }

  // [name, stock remaining] of each listed product, in the order shown.
  async listed(): Promise<[string, string][]> {
    await this.page.getByRole("table").waitFor();
    const rows = await this.page.getByRole("table").getByRole("row").all();
    const result: [string, string][] = [];
    for (const row of rows.slice(1)) {
      const cells = (await row.getByRole("cell").allTextContents()).map((text) => text.trim());
      result.push([cells[0], cells[1]]);
    }
    return result;
  }
}
