// The PIN login: six dots, the keypad, and the page-wide keyboard.
import type { Page } from "playwright-core";

export class PinLoginPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Enter your PIN", exact: true });
  readonly key = (key: string) =>
    this.page.getByRole("button", { name: key === "⌫" ? "Backspace" : key, exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  // Why the user is asked again, when the session ended under them.
  readonly notice = () => this.page.getByRole("status").filter({ hasText: /\w/ });

  async filledDots(): Promise<number> {
    return this.page.locator('[data-filled="true"]').count();
  }

  // Waits until exactly `count` dots are filled.
  async waitForDots(count: number) {
    await this.page.waitForFunction(
      (expected) => document.querySelectorAll('[data-filled="true"]').length === expected,
      count,
    );
  }

  async tapPin(pin: string) {
    for (const digit of pin) await this.key(digit).click();
  }

  // Typed with nothing focused: the screen listens on the whole page.
  async typePin(pin: string) {
    await this.page.locator("body").click({ position: { x: 5, y: 5 } });
    for (const digit of pin) await this.page.keyboard.press(digit);
  }

  async signIn(pin: string) {
    await this.heading().waitFor();
    await this.tapPin(pin);
  }
}
