// The purchase-order list, its editor and one order's detail as a test sees
// them: the editor's lines and quick product dialog, the detail's place
// toggles, the return table and the printed order.
import type { Locator, Page } from "playwright-core";

export interface EditorLineFields {
  product?: string;
  quantity?: string;
  unitCost?: string;
}

export class PurchaseOrdersPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Purchase Orders", exact: true });
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly editor = () => this.page.getByRole("dialog").filter({ has: this.page.getByText("Total:", { exact: false }) });
  readonly quickDialog = () => this.page.getByRole("dialog", { name: "New product" });
  readonly printDialog = () => this.page.getByRole("dialog").filter({ hasText: "PURCHASE ORDER" });
  readonly alerts = () => this.page.getByRole("alert");
  readonly notice = () => this.page.getByText("Default Accounts Payable and Inventory accounts aren't set yet", { exact: false });
  readonly row = (supplier: string) =>
    this.page.getByRole("row").filter({ has: this.page.getByRole("link", { name: supplier, exact: true }) });
  readonly itemRow = (product: string, table: Locator = this.page.getByRole("table").first()) =>
    table.getByRole("row").filter({ has: this.page.getByRole("cell", { name: product, exact: true }) });
  readonly returnSection = () => this.page.getByRole("region", { name: "Return to supplier" });

  // Through the shell's Manage menu, as a shopkeeper gets there.
  async open() {
    await this.page.getByRole("button", { name: "Manage", exact: true }).click();
    await this.page.getByRole("menuitem", { name: "Purchase Orders", exact: true }).click();
    await this.heading().waitFor();
    await this.page.getByRole("table").or(this.alerts()).first().waitFor();
  }

  async openOrder(supplier: string) {
    await this.row(supplier).getByRole("link", { name: supplier, exact: true }).click();
    await this.page.getByText("Back to Purchase Orders").waitFor();
  }

  async cells(supplier: string): Promise<string[]> {
    return (await this.row(supplier).getByRole("cell").allTextContents()).map((text) => text.trim());
  }

  async itemCells(product: string, table?: Locator): Promise<string[]> {
    return (await this.itemRow(product, table).getByRole("cell").allTextContents()).map((text) => text.trim());
  }

  async choose(trigger: Locator, option: string) {
    await trigger.click();
    await this.page.getByRole("option", { name: option, exact: true }).click();
    await this.page.getByRole("listbox").waitFor({ state: "detached" });
  }

  async chooseSupplier(name: string) {
    await this.choose(this.editor().locator("#po-supplier"), name);
  }

  // Line numbers count from 1, as the screen's labels do.
  async fillLine(number: number, fields: EditorLineFields) {
    const editor = this.editor();
    if (fields.product !== undefined) await this.choose(editor.getByLabel(`Line ${number} product`), fields.product);
    if (fields.quantity !== undefined) await editor.getByLabel(`Line ${number} quantity`).fill(fields.quantity);
    if (fields.unitCost !== undefined) await editor.getByLabel(`Line ${number} unit cost`).fill(fields.unitCost);
  }

  lineCost(number: number) {
    return this.editor().getByLabel(`Line ${number} unit cost`);
  }

  lineQuantity(number: number) {
    return this.editor().getByLabel(`Line ${number} quantity`);
  }

  lineProduct(number: number) {
    return this.editor().getByLabel(`Line ${number} product`);
  }

  // "Create new product" on a line, then the dialog filled and sent.
  async createProductOnLine(number: number, product: { name: string; sku?: string; price: string; cost?: string }) {
    await this.choose(this.lineProduct(number), "Create new product");
    const dialog = this.quickDialog();
    await dialog.waitFor();
    await dialog.locator("#new-product-name").fill(product.name);
    await dialog.locator("#new-product-sku").fill(product.sku ?? "");
    await dialog.locator("#new-product-price").fill(product.price);
    await dialog.locator("#new-product-cost").fill(product.cost ?? "");
    await dialog.getByRole("button", { name: "Create & select", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
  }

  // Presses the editor's submit button and waits for the command's answer.
  async submitEditor(name: "Create draft" | "Save changes") {
    await this.editor().getByRole("button", { name, exact: true }).click();
    const busy = name === "Create draft" ? "Creating…" : "Saving…";
    await this.page.waitForFunction(
      (text) => [...document.querySelectorAll("button")].every((button) => button.textContent !== text),
      busy,
    );
  }

  async receiveInto(product: string, place: "Store" | "Warehouse") {
    await this.page.getByRole("group", { name: `Receive ${product} into` }).getByRole("button", { name: place, exact: true }).click();
  }

  async returnQuantity(product: string, quantity: string) {
    await this.returnSection().getByLabel(`Return qty of ${product}`).fill(quantity);
  }

  // The blocks of the return history, each as its lines of text.
  async returnHistory(): Promise<string[][]> {
    const blocks = this.page.getByRole("heading", { name: "Return History" }).locator("xpath=following-sibling::div");
    const result: string[][] = [];
    for (const block of await blocks.all()) {
      const heading = (await block.locator("p").first().textContent())?.trim() ?? "";
      const items = (await block.getByRole("listitem").allTextContents()).map((text) => text.trim());
      result.push([heading, ...items]);
    }
    return result;
  }
}
