// Spreadsheet export and import: the workbook travels as base64 between the
// command and the file the user picked in the native dialog.
import { runCommand } from "./command";
import { alertMessage, openFileDialog, readFileBase64, saveFileDialog, writeFileBase64, type FileFilter } from "./shell";

const EXCEL: FileFilter[] = [{ name: "Excel", extensions: ["xlsx"] }];

export async function exportSpreadsheet(stem: string, defaultName: string, args: object = {}): Promise<void> {
  const path = await saveFileDialog(defaultName, EXCEL);
  if (path === null) return;
  try {
    const workbook = await runCommand<string>(`${stem}_bytes`, args);
    await writeFileBase64(path, workbook);
  } catch (error) {
    console.error("Export failed:", error);
    await alertMessage(`Export failed: ${String(error)}`);
  }
}

// The command's import result, or null when cancelled or failed (the
// failure has then been shown).
export async function importSpreadsheet<R = unknown>(
  stem: string,
  extra: Record<string, unknown> = {},
): Promise<R | null> {
  const path = await openFileDialog(EXCEL);
  if (path === null) return null;
  try {
    const fileBase64 = await readFileBase64(path);
    return await runCommand<R>(`${stem}_bytes`, { input: { fileBase64, ...extra } });
  } catch (error) {
    console.error("Import failed:", error);
    await alertMessage(`Import failed: ${String(error)}`);
    return null;
  }
}
