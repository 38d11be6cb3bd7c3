// How a test reads a printed document (a receipt, a refund receipt): its
// rows as "label | amount", the same for the copy on screen and the copy
// in its print area.
import type { Locator } from "playwright-core";

export async function documentRows(document: Locator): Promise<string[]> {
  return document.locator("div.flex.justify-between").evaluateAll((rows) =>
    rows.map((row) => [...row.children].map((cell) => (cell.textContent ?? "").trim()).join(" | ")),
  );
}
