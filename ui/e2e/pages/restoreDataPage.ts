// The first-run "Restore your data" screen as a test sees it.
import type { Page } from "playwright-core";

export class RestoreDataPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Restore your data", exact: true });
  readonly offer = () => this.page.getByRole("button", { name: "Restore my data from another computer", exact: true });
  readonly choose = () => this.page.getByRole("button", { name: "Choose backup file", exact: true });
  readonly restore = () => this.page.getByRole("button", { name: "Restore and restart", exact: true });
  readonly busy = () => this.page.getByLabel("Working");
  readonly selected = () => this.page.getByText(/^Selected: /);
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });
}
