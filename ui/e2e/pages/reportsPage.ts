// The reports hub and the report pages as a test sees them: the hub's
// cards, a statement's lines and stat cards, the check banners, the period
// pickers with their calendars, and the tables of the three list reports.
import type { Locator, Page } from "playwright-core";

async function cellTexts(rows: Locator): Promise<string[][]> {
  return rows.evaluateAll((each) =>
    each.map((row) => [...row.querySelectorAll("td, th, [role=cell]")].map((cell) => (cell.textContent ?? "").trim())),
  );
}

export class ReportsHubPage {
  constructor(readonly page: Page) {}

  readonly heading = () => this.page.getByRole("heading", { name: "Reports", exact: true });
  readonly card = (title: string) => this.page.getByRole("link", { name: title, exact: true });

  // Through the header's "Report" tab.
  async open() {
    await this.page.getByRole("navigation", { name: "Sections" }).getByRole("link", { name: "Report" }).click();
    await this.heading().waitFor();
  }

  async headline(title: string): Promise<string> {
    return ((await this.card(title).getByTestId("headline").textContent()) ?? "").trim();
  }

  async headlines(): Promise<Record<string, string>> {
    const cards = this.page.locator("a:has([data-testid=headline])");
    const pairs = await cards.evaluateAll((each) =>
      each.map((card) => [card.getAttribute("aria-label") ?? "", card.querySelector("[data-testid=headline]")?.textContent ?? ""]),
    );
    return Object.fromEntries(pairs);
  }
}

// One of the report pages, reached from the hub's card.
export class ReportPage {
  constructor(
    readonly page: Page,
    readonly title: string,
  ) {}

  readonly heading = () => this.page.getByRole("heading", { name: this.title, exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly banner = () => this.page.getByRole("status");
  readonly warnings = () => this.page.getByRole("note");
  readonly failure = () => this.page.getByRole("alert");
  readonly tryAgain = () => this.page.getByRole("button", { name: "Try again", exact: true });
  readonly loading = () => this.page.getByText("Loading…", { exact: true });
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });

  async openFromHub(hub: ReportsHubPage, card: string) {
    await hub.card(card).click();
    await this.heading().waitFor();
  }

  // Each line of the statement table named `name`: [label, amount].
  async lines(name: string): Promise<string[][]> {
    return cellTexts(this.page.getByRole("table", { name, exact: true }).getByRole("row"));
  }

  // The body and footer rows of a plain table named `name`.
  async tableRows(name: string): Promise<string[][]> {
    return cellTexts(this.page.getByRole("table", { name, exact: true }).locator("tbody tr, tfoot tr"));
  }

  async stat(title: string): Promise<string> {
    // A stat card: its title in the top row, its value below.
    const value = this.page.locator(
      `xpath=//div[contains(@class,"rounded-xl")][./div/div[normalize-space(.)="${title}"]]/div[contains(@class,"text-2xl")]`,
    );
    return ((await value.textContent()) ?? "").trim();
  }

  // What the picker labelled `label` shows ("Jan 5, 2026").
  async pickerText(label: string): Promise<string> {
    return ((await this.button(label).textContent()) ?? "").trim();
  }

  // Opens the picker's calendar, walks to the month of `isoDate` and picks it.
  async pick(label: string, isoDate: string) {
    await this.button(label).click();
    const dialog = this.page.locator("[data-radix-popper-content-wrapper]");
    await dialog.locator("[role=gridcell]").first().waitFor();
    for (let step = 0; step < 36; step += 1) {
      const day = dialog.locator(`[role=gridcell][data-day="${isoDate}"]:not([data-outside]) button`);
      if ((await day.count()) > 0) {
        await day.click();
        await dialog.waitFor({ state: "detached" });
        return;
      }
      const firstDay = "[role=gridcell]:not([data-outside])";
      const shown = await dialog.locator(firstDay).first().getAttribute("data-day");
      const direction = (shown ?? "") > isoDate ? "Previous" : "Next";
      await dialog.getByRole("button", { name: `Go to the ${direction} Month` }).click();
      // The next look is at the month turned to, not the one still drawn.
      await this.page.waitForFunction(
        ([selector, before]) =>
          document.querySelector(`[data-radix-popper-content-wrapper] ${selector}`)?.getAttribute("data-day") !== before,
        [firstDay, shown],
      );
    }
    throw new Error(`the ${label} calendar never showed ${isoDate}`);
  }
}
