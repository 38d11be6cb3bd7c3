// The page's diagnostics as a test sees them: the error boundary's panel,
// the debug-log overlay and its key, the update banner, and the Report and
// About tabs of the settings.
import type { Page } from "playwright-core";

export class DiagnosticsPage {
  constructor(readonly page: Page) {}

  readonly failurePanel = () => this.page.getByRole("heading", { name: "Something went wrong", exact: true });
  readonly tryAgain = () => this.page.getByRole("button", { name: "Try again", exact: true });
  readonly overlay = () => this.page.getByRole("dialog", { name: "Debug log" });
  readonly banner = (version: string) => this.page.getByText(`Version ${version} is available.`, { exact: true });
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });
  readonly status = (text: string) => this.page.getByText(text, { exact: true });
  readonly description = () => this.page.getByLabel("What happened?", { exact: true });
  readonly contact = () => this.page.getByLabel("Phone number (optional)", { exact: true });

  async toggleOverlay() {
    await this.page.keyboard.press("Control+Shift+D");
  }
}
