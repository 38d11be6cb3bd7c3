// The business set-up a new primary shows first: the shop's name and logo.
import type { Page } from "playwright-core";

export class BusinessSetupPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Set up your business", exact: true });
  readonly name = () => this.page.locator("#business-name");
  readonly continueButton = () => this.page.getByRole("button", { name: /^(Continue|Saving…)$/ });
  readonly logoButton = () =>
    this.page.getByRole("button", { name: /^(Upload logo \(optional\)|Change logo|Selecting…)$/ });
  // Present once a logo is stored; shown once the picture has loaded.
  readonly logoImage = () => this.page.locator('img[alt="Business logo"]');
  readonly text = (text: string) => this.page.getByText(text, { exact: true });

  async saveName(name: string) {
    await this.name().fill(name);
    await this.continueButton().click();
  }
}
