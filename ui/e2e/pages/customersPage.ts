// The Customers list and a customer's detail page as a test sees them: the
// add and edit panels, each row's balance and menu, and the detail's balance
// line and invoices.
import type { Page } from "playwright-core";

export interface NewCustomer {
  name: string;
  phone: string;
  guarantorName?: string;
  guarantorPhone?: string;
}

export class CustomersPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Customers", exact: true });
  readonly search = () => this.page.getByPlaceholder("Search by name or Phone", { exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly panel = () => this.page.getByRole("dialog");
  readonly refusal = () => this.panel().getByRole("alert");
  readonly row = (name: string) =>
    this.page.getByRole("row").filter({ has: this.page.getByRole("link", { name, exact: true }) });

  // Through the shell's Manage menu, as a shopkeeper gets there.
  async open() {
    await this.page.getByRole("button", { name: "Manage", exact: true }).click();
    await this.page.getByRole("menuitem", { name: "Customers", exact: true }).click();
    await this.heading().waitFor();
    await this.page.getByRole("table").waitFor();
  }

  async add(customer: NewCustomer) {
    await this.page.getByRole("button", { name: "Add customer", exact: true }).click();
    await this.panel().getByLabel("Name", { exact: true }).fill(customer.name);
    await this.panel().getByLabel("Phone", { exact: true }).fill(customer.phone);
    await this.panel().getByLabel("Guarantor name (optional)").fill(customer.guarantorName ?? "");
    await this.panel().getByLabel("Guarantor phone (optional)").fill(customer.guarantorPhone ?? "");
    await this.panel().getByRole("button", { name: "Add customer", exact: true }).click();
  }

  async openEdit(name: string) {
    await this.row(name).getByRole("button", { name: `Actions for ${name}` }).click();
    await this.page.getByRole("menuitem", { name: "Edit", exact: true }).click();
    await this.panel().getByRole("heading", { name: "Edit Customer" }).waitFor();
  }

  async saveEdit(fields: { name?: string; guarantorName?: string; guarantorPhone?: string }) {
    if (fields.name !== undefined) await this.panel().getByLabel("Customer Name").fill(fields.name);
    if (fields.guarantorName !== undefined) await this.panel().getByLabel("Guarantor Name (optional)").fill(fields.guarantorName);
    if (fields.guarantorPhone !== undefined) await this.panel().getByLabel("Guarantor Phone (optional)").fill(fields.guarantorPhone);
    await this.panel().getByRole("button", { name: "Save changes", exact: true }).click();
  }

  async balance(name: string): Promise<string | null> {
    return this.row(name).getByRole("cell").nth(2).textContent();
  }

  async openDetail(name: string) {
    await this.page.getByRole("link", { name, exact: true }).click();
    await this.page.getByRole("heading", { name, exact: true }).waitFor();
  }

  readonly backLink = () => this.page.getByRole("link", { name: "Back to Customers" });

  // The box is set as asked before the button is pressed.
  async importFromExcel({ includeBalances }: { includeBalances: boolean }) {
    const box = this.page.getByLabel("Include opening balances from the Balance Owed column", { exact: true });
    if ((await box.getAttribute("aria-checked")) !== String(includeBalances)) await box.click();
    await this.page.getByRole("button", { name: "Import from Excel", exact: true }).click();
  }
}
