// The register as a test sees it: the closed panel, the scan field and the
// product grid, the order panel's two views, and the receipt.
import type { Locator, Page } from "playwright-core";

import { documentRows } from "../support/printedDocument";

export class RegisterPage {
  constructor(readonly page: Page) {}

  readonly openButton = () => this.button("Open Register");
  readonly sku = () => this.page.getByLabel("SKU", { exact: true });
  readonly lookupMessage = () => this.page.getByRole("status").filter({ hasText: "No product found" });
  readonly grid = () => this.page.getByRole("region", { name: "Products" });
  readonly cards = () => this.grid().getByTestId("product-grid").getByRole("button");
  readonly panel = () => this.page.getByRole("region", { name: "Order panel" });
  readonly orderLines = () => this.panel().getByRole("list", { name: "Order" }).getByRole("listitem");
  readonly line = (name: string) => this.orderLines().filter({ hasText: `${name} × ` });
  readonly numpad = () => this.panel().getByRole("group", { name: "Numpad" });
  readonly total = () => this.panel().getByTestId("order-total");
  readonly continueButton = () => this.panel().getByRole("button", { name: /^Continue to Payment/ });
  readonly checkoutButton = () => this.panel().getByRole("button", { name: /^(Checkout|Processing)/ });
  readonly discount = () => this.panel().getByLabel("Discount");
  readonly refusal = () => this.panel().getByRole("alert");
  readonly notice = () => this.panel().getByRole("status");
  readonly offers = () => this.panel().getByTestId("payment-offer");
  readonly summary = () => this.panel().getByRole("list", { name: "Order summary" });
  readonly receipt = () => this.panel().locator('[data-document="receipt"]');
  readonly printArea = () => this.page.locator("#receipt-print-area");
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });

  // From the main layout's "POS Mode", as a shopkeeper gets there.
  async open() {
    await this.page.getByRole("link", { name: "POS Mode", exact: true }).click();
    await this.openButton().click();
    await this.sku().waitFor();
  }

  async scan(text: string) {
    await this.sku().fill(text);
    await this.sku().press("Enter");
  }

  // The grid scrolled as a mouse wheel or a scroll bar would.
  async scrollGrid(to: "top" | "end") {
    await this.grid()
      .getByTestId("product-grid")
      .evaluate((scroller, where) => scroller.scrollTo({ top: where === "top" ? 0 : scroller.scrollHeight }), to);
  }

  // The name on the card that has the keyboard focus, or null.
  async focusedCard(): Promise<string | null> {
    return this.page.evaluate(() => {
      const focused = document.activeElement;
      const grid = document.querySelector('[data-testid="product-grid"]');
      return focused && grid?.contains(focused) ? (focused.querySelector("span")?.textContent ?? null) : null;
    });
  }

  async tapProduct(name: string) {
    await this.grid().getByRole("button").filter({ hasText: name }).first().click();
  }

  // A line's main button: "Tea × 3" and its amount.
  async lineText(name: string): Promise<string> {
    return (await this.line(name).getByRole("button").first().innerText()).replace(/\s+/g, " ").trim();
  }

  async lineTexts(): Promise<string[]> {
    const lines = await this.orderLines().all();
    return Promise.all(lines.map(async (line) => (await line.getByRole("button").first().innerText()).replace(/\s+/g, " ").trim()));
  }

  async selectLine(name: string) {
    await this.line(name).getByRole("button").first().click();
  }

  async pressKeys(...keys: string[]) {
    for (const key of keys) {
      const name = key === "backspace" ? "Backspace" : key === "clear" ? "Clear" : key;
      await this.numpad().getByRole("button", { name, exact: true }).click();
    }
  }

  async setDiscount(mode: "$" | "%", text: string) {
    await this.panel().getByRole("button", { name: mode, exact: true }).click();
    await this.discount().fill(text);
  }

  async choose(label: string, option: string) {
    await this.panel().getByLabel(label, { exact: true }).click();
    await this.page.getByRole("option", { name: option, exact: true }).click();
    await this.page.getByRole("listbox").waitFor({ state: "detached" });
  }

  async toPayment() {
    await this.continueButton().click();
    await this.button("Back to Register").waitFor();
  }

  // Checkout, then "Done" once the sale is completed: the receipt shows.
  async checkout() {
    await this.checkoutButton().click();
    await this.panel().getByText("Sale completed ✓").waitFor();
    await this.button("Done").click();
    await this.receipt().waitFor();
  }

  // Rows of a document as "label | amount".
  async documentRows(document: Locator): Promise<string[]> {
    return documentRows(document);
  }

  async newCustomer(name: string, phone: string) {
    await this.panel().getByRole("button", { name: "New customer" }).click();
    const popover = this.page.getByRole("dialog");
    await popover.getByPlaceholder("Name").fill(name);
    await popover.getByPlaceholder("Phone").fill(phone);
    await popover.getByRole("button", { name: "Create and select" }).click();
    await popover.waitFor({ state: "detached" });
  }
}
