// The first-user screen: the new shop's owner creates their account.
import type { Page } from "playwright-core";

export class FirstUserPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Set up your account", exact: true });
  readonly name = () => this.page.locator("#setup-name");
  readonly pin = () => this.page.locator("#setup-pin");
  readonly recommended = () => this.page.locator("#use-recommended");
  readonly createButton = () => this.page.getByRole("button", { name: /^(Create account|Creating…)$/ });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });

  async create(name: string, pin: string, { recommended = true } = {}) {
    await this.name().fill(name);
    await this.pin().fill(pin);
    if ((await this.recommended().getAttribute("data-state")) !== (recommended ? "checked" : "unchecked")) {
      await this.recommended().click();
    }
    await this.createButton().click();
  }
}
