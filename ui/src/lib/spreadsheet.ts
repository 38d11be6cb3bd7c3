// Spreadsheet export and import: the workbook travels as base64 between the
// command and the file the user picked in the native dialog.
import { invoke, type ArgsOf, type ArgsParameter, type ImportResult, type ReplyOf } from "./commands";
import { countText, type Entry } from "./format";
import { alertMessage, openFileDialog, readFileBase64, saveFileDialog, writeFileBase64, type FileFilter } from "./shell";

const EXCEL: FileFilter[] = [{ name: "Excel", extensions: ["xlsx"] }];

// The stems whose `_bytes` forms carry the workbook: each `${stem}_bytes` is
// a declared command, so a stem without one fails the type check.
export type ExportStem =
  | "export_products"
  | "export_customers"
  | "export_suppliers"
  | "export_balance_sheet"
  | "export_income_statement";
export type ImportStem = "import_products" | "import_customers" | "import_suppliers";

// What an import sends beside the workbook itself.
export type ImportFields<S extends ImportStem> = Omit<ArgsOf<`${S}_bytes`>["input"], "fileBase64">;

export async function exportSpreadsheet<S extends ExportStem>(
  stem: S,
  defaultName: string,
  ...args: ArgsParameter<`${S}_bytes`>
): Promise<void> {
  const path = await saveFileDialog(defaultName, EXCEL);
  if (path === null) return;
  try {
    const workbook = await invoke(`${stem}_bytes` as const, ...args);
    await writeFileBase64(path, workbook);
  } catch (error) {
    console.error("Export failed:", error);
    await alertMessage(`Export failed: ${String(error)}`);
  }
}

// The command's import result, or null when cancelled or failed (the
// failure has then been shown).
export async function importSpreadsheet<S extends ImportStem>(
  stem: S,
  extra: ImportFields<S>,
): Promise<ReplyOf<`${S}_bytes`> | null> {
  const path = await openFileDialog(EXCEL);
  if (path === null) return null;
  try {
    const fileBase64 = await readFileBase64(path);
    // Built from the command's own input record; only the generic stem keeps
    // TypeScript from seeing so.
    const args = [{ input: { fileBase64, ...extra } }] as ArgsParameter<`${S}_bytes`>;
    return await invoke(`${stem}_bytes` as const, ...args);
  } catch (error) {
    console.error("Import failed:", error);
    await alertMessage(`Import failed: ${String(error)}`);
    return null;
  }
}

// What an import did, in up to three paragraphs: the count imported, then
// every duplicate skipped and every row refused by name and number, so the
// shop can see exactly which rows of its file did not come in.
export function importReport(result: ImportResult, noun: string): string {
  const paragraphs = [`Imported ${countText(result.imported_count, noun)}.`];
  const skipped = result.skipped_duplicates;
  if (skipped.length > 0) {
    paragraphs.push(`Skipped ${countText(skipped.length, "duplicate")}: ${skipped.map((row) => row.name).join(", ")}`);
  }
  const failed = result.errors;
  if (failed.length > 0) {
    const notes = failed.map((row) => `row ${row.row_number} (${row.reason})`).join("; ");
    paragraphs.push(`${countText(failed.length, "row")} failed: ${notes}`);
  }
  return paragraphs.join("\n\n");
}

// An import as a screen runs it. Fields refused before anything is asked for
// (an account the balances would post to is unset) are shown in the message
// box and no file dialog opens; a result refreshes the screen's lists and is
// reported. A cancelled or failed import refreshes nothing.
export async function importAndReport<S extends ImportStem>(
  stem: S,
  fields: Entry<ImportFields<S>>,
  noun: string,
  refresh: () => void,
): Promise<void> {
  if (!fields.ok) {
    await alertMessage(fields.message);
    return;
  }
  const result = await importSpreadsheet(stem, fields.value);
  if (result === null) return;
  refresh();
  await alertMessage(importReport(result, noun));
}
