import { beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { exportSpreadsheet, importAndReport, importReport, importSpreadsheet } from "./spreadsheet";

let invoke: Mock<(command: string, args: Record<string, unknown>) => Promise<unknown>>;
let shell: Mock<(op: string, args: Record<string, unknown>) => Promise<unknown>>;
// What the native dialogs answer: a path, or null when cancelled.
let dialogPath: string | null;

beforeEach(() => {
  dialogPath = "/home/shop/products.xlsx";
  invoke = vi.fn(async () => "UEsDBA==");
  shell = vi.fn(async (op: string) => {
    if (op === "open_file_dialog" || op === "save_file_dialog") return dialogPath;
    if (op === "read_file") return "AAEC";
    return undefined;
  });
  window.__velmor = { invoke, shell };
  vi.spyOn(console, "error").mockImplementation(() => {});
});

const shellOps = () => shell.mock.calls.map(([op]) => op);

describe("spreadsheet export", () => {
  it("writes the command's workbook to the chosen path", async () => {
    await exportSpreadsheet("export_balance_sheet", "balance sheet.xlsx", { as_of_date: "2024-03-31" });
    expect(shell).toHaveBeenCalledWith("save_file_dialog", {
      defaultPath: "balance sheet.xlsx",
      filters: [{ name: "Excel", extensions: ["xlsx"] }],
    });
    expect(invoke).toHaveBeenCalledWith("export_balance_sheet_bytes", { as_of_date: "2024-03-31" });
    expect(shell).toHaveBeenCalledWith("write_file", { path: "/home/shop/products.xlsx", base64: "UEsDBA==" });
  });

  it("runs no command when the dialog is cancelled", async () => {
    dialogPath = null;
    await exportSpreadsheet("export_products", "products.xlsx");
    expect(invoke).not.toHaveBeenCalled();
  });

  it("reports a failed command in a message box and writes nothing", async () => {
    invoke.mockRejectedValueOnce("this action requires one of [Owner, Bookkeeper] — your role is Cashier");
    await exportSpreadsheet("export_products", "products.xlsx");
    expect(shell).toHaveBeenCalledWith("message", {
      text: "Export failed: Error: this action requires one of [Owner, Bookkeeper] — your role is Cashier",
    });
    expect(shellOps()).not.toContain("write_file");
  });
});

describe("spreadsheet import", () => {
  it("sends the file as base64 with the extra fields and returns the result", async () => {
    invoke.mockResolvedValueOnce({ imported: 3 });
    const extra = { created_by: 1, inventory_account_id: 4, offset_account_id: 9 };
    await expect(importSpreadsheet("import_products", extra)).resolves.toEqual({ imported: 3 });
    expect(shell).toHaveBeenCalledWith("read_file", { path: "/home/shop/products.xlsx" });
    const [name, args] = invoke.mock.calls[0];
    expect(name).toBe("import_products_bytes");
    expect(Object.keys(args.input as object)).toEqual(["fileBase64", ...Object.keys(extra)]);
    expect(args).toEqual({ input: { fileBase64: "AAEC", ...extra } });
  });

  it("returns nothing and runs no command when the dialog is cancelled", async () => {
    dialogPath = null;
    await expect(importSpreadsheet("import_customers", { created_by: 1 })).resolves.toBeNull();
    expect(invoke).not.toHaveBeenCalled();
  });

  it("reports a failed read in a message box and returns nothing", async () => {
    shell.mockImplementation(async (op: string) => {
      if (op === "open_file_dialog") return "/tmp/x.xlsx";
      if (op === "read_file") throw "file not found";
      return undefined;
    });
    await expect(importSpreadsheet("import_suppliers", { created_by: 1 })).resolves.toBeNull();
    expect(shell).toHaveBeenCalledWith("message", { text: "Import failed: Error: file not found" });
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe("the import report", () => {
  it.each([
    { result: { imported_count: 1, skipped_duplicates: [], errors: [] }, text: "Imported 1 product." },
    {
      result: {
        imported_count: 1,
        skipped_duplicates: [],
        errors: [
          { row_number: 4, reason: "missing name" },
          { row_number: 6, reason: "invalid price" },
        ],
      },
      text: "Imported 1 product.\n\n2 rows failed: row 4 (missing name); row 6 (invalid price)",
    },
    {
      result: {
        imported_count: 0,
        skipped_duplicates: [
          { row_number: 2, name: "Salt" },
          { row_number: 3, name: "Green tea" },
        ],
        errors: [{ row_number: 5, reason: "invalid cost" }],
      },
      text: "Imported 0 products.\n\nSkipped 2 duplicates: Salt, Green tea\n\n1 row failed: row 5 (invalid cost)",
    },
    {
      result: { imported_count: 3, skipped_duplicates: [{ row_number: 2, name: "Salt" }], errors: [] },
      text: "Imported 3 products.\n\nSkipped 1 duplicate: Salt",
    },
  ])("$text", ({ result, text }) => {
    expect(importReport(result, "product")).toBe(text);
  });
});

describe("an import run from a screen", () => {
  it("reports the result after refreshing the lists", async () => {
    invoke.mockResolvedValueOnce({ imported_count: 2, skipped_duplicates: [], errors: [] });
    const order: string[] = [];
    shell.mockImplementation(async (op: string) => {
      order.push(op);
      if (op === "open_file_dialog") return "/tmp/suppliers.xlsx";
      if (op === "read_file") return "AAEC";
      return undefined;
    });
    const refresh = vi.fn(() => order.push("refresh"));
    await importAndReport("import_suppliers", { ok: true, value: { created_by: 1 } }, "supplier", refresh);
    expect(order).toEqual(["open_file_dialog", "read_file", "refresh", "message"]);
    expect(shell).toHaveBeenLastCalledWith("message", { text: "Imported 2 suppliers." });
  });

  it("shows a refusal of its fields and opens no file dialog", async () => {
    const refresh = vi.fn();
    await importAndReport("import_customers", { ok: false, message: "the settings have not loaded yet" }, "customer", refresh);
    expect(shellOps()).toEqual(["message"]);
    expect(invoke).not.toHaveBeenCalled();
    expect(refresh).not.toHaveBeenCalled();
  });

  it("refreshes nothing after a failed import", async () => {
    invoke.mockRejectedValueOnce("the workbook has no sheet");
    const refresh = vi.fn();
    await importAndReport("import_products", { ok: true, value: { created_by: 1 } }, "product", refresh);
    expect(refresh).not.toHaveBeenCalled();
    expect(shell).toHaveBeenLastCalledWith("message", { text: "Import failed: Error: the workbook has no sheet" });
  });
});
