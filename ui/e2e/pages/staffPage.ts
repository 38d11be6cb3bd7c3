// The Staff accounts screen as a test sees it: the add form and each row's
// status and controls.
import type { Page } from "playwright-core";

export class StaffPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Staff accounts", exact: true });
  readonly name = () => this.page.getByLabel("Name", { exact: true });
  readonly pin = () => this.page.getByLabel("PIN (6 digits)", { exact: true });
  readonly role = () => this.page.getByLabel("Role", { exact: true });
  readonly add = () => this.page.getByRole("button", { name: "Add", exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly row = (name: string) =>
    this.page.getByRole("row").filter({ has: this.page.getByRole("cell", { name, exact: true }) });
  readonly rowButton = (name: string, button: string) =>
    this.row(name).getByRole("button", { name: button, exact: true });
  readonly newPin = (name: string) => this.row(name).getByLabel("New 6-digit PIN", { exact: true });

  // Through the sidebar, as a shopkeeper gets there.
  async open() {
    await this.page.getByRole("navigation", { name: "Sidebar" }).getByRole("link", { name: "Users", exact: true }).click();
    await this.waitUntilShown();
  }

  async waitUntilShown() {
    await this.heading().waitFor();
    await this.page.getByRole("table").waitFor();
  }

  // `role` as the select shows it: "Owner", "Bookkeeper" or "Cashier".
  async addStaff(name: string, pin: string, role: string) {
    await this.name().fill(name);
    await this.pin().fill(pin);
    await this.role().click();
    await this.page.getByRole("option", { name: role, exact: true }).click();
    await this.add().click();
  }

  // Accepts the question the screen asks before deactivating.
  async deactivate(name: string) {
    this.page.once("dialog", (dialog) => void dialog.accept());
    await this.rowButton(name, "Deactivate").click();
  }

  async reactivate(name: string, pin: string) {
    if (!(await this.newPin(name).isVisible())) await this.rowButton(name, "Reactivate").click();
    await this.newPin(name).fill(pin);
    await this.rowButton(name, "Confirm").click();
  }

  async status(name: string): Promise<string | null> {
    const badge = this.row(name).getByText(/^(Active|Deactivated)$/);
    return badge.textContent();
  }
}
