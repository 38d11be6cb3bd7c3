// Controls every screen's page object reads the same way: a select menu,
// whose listbox opens outside the element that holds its trigger, and a
// table read row by row.
import type { Locator, Page } from "playwright-core";

export async function chooseOption(page: Page, trigger: Locator, option: string) {
  await trigger.click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "detached" });
}

// Each body and footer row's cells as shown, the header row left out.
export async function tableRows(scope: Page | Locator): Promise<string[][]> {
  const rows = await scope.getByRole("row").all();
  const cells = [];
  for (const row of rows) {
    const texts = await row.getByRole("cell").allInnerTexts();
    if (texts.length > 0) cells.push(texts.map((text) => text.trim()));
  }
  return cells;
}
