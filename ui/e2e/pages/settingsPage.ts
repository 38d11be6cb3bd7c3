// The Settings screen as a test sees it: its tabs, fields, pickers and the
// display choices, and the page root they act on.
import type { Page } from "playwright-core";

export class SettingsPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Settings", exact: true });
  readonly tab = (name: string) => this.page.getByRole("tab", { name, exact: true });
  readonly field = (label: string) => this.page.getByLabel(label, { exact: true });
  readonly save = () => this.page.getByRole("button", { name: "Save", exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });
  readonly theme = (name: "Light" | "Dark" | "System") =>
    this.page.getByRole("group", { name: "Theme" }).getByRole("button", { name, exact: true });
  readonly fontSize = (name: "Small" | "Medium" | "Large") =>
    this.page.getByRole("group", { name: "Font size" }).getByRole("button", { name, exact: true });

  // Through the sidebar, as a shopkeeper gets there.
  async open() {
    await this.page.getByRole("navigation", { name: "Sidebar" }).getByRole("link", { name: "Settings", exact: true }).click();
    await this.waitUntilShown();
  }

  async waitUntilShown() {
    await this.tab("General").waitFor();
  }

  async openTab(name: string) {
    await this.tab(name).click();
    await this.page.locator(`[role="tab"][aria-selected="true"]`, { hasText: name }).waitFor();
  }

  async fill(label: string, text: string) {
    await this.field(label).fill(text);
  }

  async choose(picker: string, account: string) {
    await this.field(picker).click();
    await this.page.getByRole("option", { name: account, exact: true }).click();
    await this.page.getByRole("listbox").waitFor({ state: "detached" });
  }

  // Clicks Save and waits until the update has answered.
  async saveNow() {
    await this.save().click();
    await this.page.waitForFunction(() =>
      [...document.querySelectorAll("button")].every((button) => button.textContent !== "Saving…"),
    );
  }

  async root(): Promise<{ dark: boolean; fontSize: string }> {
    return this.page.evaluate(() => ({
      dark: document.documentElement.classList.contains("dark"),
      fontSize: document.documentElement.style.fontSize,
    }));
  }
}
