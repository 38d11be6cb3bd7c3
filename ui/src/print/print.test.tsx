import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { AppSettings, TerminalRole } from "../lib/commands";
import { loadTerminalRole } from "../lib/command";
import { renderScreen } from "../testing/screen";
import { PrintableInvoice } from "./PrintableInvoice";
import { printWithTitle } from "./printDocument";
import { RefundReceipt, type RefundReceiptProps } from "./RefundReceipt";
import { SaleReceipt, type SaleReceiptProps } from "./SaleReceipt";

let settings: Partial<AppSettings>;
let role: TerminalRole;

// A text in its place: the settings cannot be read.
let settingsFailure: string | null = null;

vi.mock("../lib/channel", () => ({
  invokeLocal: async (command: string) => {
    if (command === "get_settings") {
      if (settingsFailure !== null) throw settingsFailure;
      return settings;
    }
    if (command === "get_terminal_config") return role;
    throw `unknown command: ${command}`;
  },
}));

beforeEach(() => {
  settingsFailure = null;
  settings = { business_name: "Hodan Traders", logo_path: null, business_address: null, business_phone: null, tax_id: null };
  role = { role: "primary" };
});

afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  // The command path keeps the last role it read; the next case starts on a primary.
  role = { role: "primary" };
  await loadTerminalRole();
});

// The rows of the copy that prints, as "label | amount" texts.
function printedRows(areaId: string): string[] {
  const area = document.getElementById(areaId);
  if (!area) throw new Error(`no ${areaId}`);
  return [...area.querySelectorAll("div.flex.justify-between")].map((row) =>
    [...row.children].map((cell) => cell.textContent).join(" | "),
  );
}

const SALE: SaleReceiptProps = {
  saleId: 42,
  date: "2026-03-01",
  items: [
    { name: "Tea", qty: 3, priceCents: 250 },
    { name: "Sugar 1kg", qty: 1, priceCents: 199 },
  ],
  totalCents: 949,
  paymentMethod: "cash",
};

describe("sale receipt", () => {
  it.each([
    {
      name: "no discount and no tax: subtotal and total only, the same amount",
      props: {},
      rows: ["Subtotal | $9.49", "Total | $9.49"],
    },
    {
      name: "a discount and a tax with its rate",
      props: { discountCents: 100, taxCents: 42, taxRateBps: 500, taxLabel: "VAT" },
      rows: ["Subtotal | $9.49", "Discount | -$1.00", "VAT (5%) | $0.42", "Total | $8.91"],
    },
    {
      name: "a tax whose rate is not known shows its label alone",
      props: { taxCents: 42 },
      rows: ["Subtotal | $9.49", "Tax | $0.42", "Total | $9.91"],
    },
  ])("$name", async ({ props, rows }) => {
    renderScreen(<SaleReceipt {...SALE} {...props} />);
    await screen.findAllByText("Hodan Traders");
    expect(printedRows("receipt-print-area")).toEqual(["Tea × 3 | $7.50", "Sugar 1kg × 1 | $1.99", ...rows]);
  });

  it("keeps its printed copy outside the root, with the same text as the one on screen", async () => {
    const root = document.createElement("div");
    root.id = "root";
    document.body.append(root);
    renderScreen(<SaleReceipt {...SALE} paymentMethod="mobile_money" />);
    await screen.findAllByText("Hodan Traders");
    const area = document.getElementById("receipt-print-area")!;
    expect(area.parentElement).toBe(document.body);
    expect(area.className).toContain("hidden");
    expect(area.className).toContain("print:block");
    const onScreen = document.querySelector('[data-document="receipt"]')!;
    expect(area.textContent).toBe(onScreen.textContent);
    expect(area.textContent).toContain("Sale #42 — 2026-03-01");
    expect(area.textContent).toContain("Paid by Mobile Money");
    expect(area.textContent).toContain("Thank you for your business");
    // The buttons are on screen only.
    expect(within(area).queryByRole("button")).toBeNull();
    root.remove();
  });

  it("prints under the document's title and puts the page's back, also when printing fails", async () => {
    document.title = "Velmor";
    const titles: string[] = [];
    const print = vi.spyOn(window, "print").mockImplementation(() => {
      titles.push(document.title);
    });
    renderScreen(<SaleReceipt {...SALE} />);
    // Printed only under the shop's own header.
    await screen.findAllByText("Hodan Traders");
    fireEvent.click(screen.getByRole("button", { name: "Print" }));
    expect(titles).toEqual(["Receipt-42"]);
    expect(document.title).toBe("Velmor");

    print.mockImplementation(() => {
      throw new Error("no printer");
    });
    expect(() => printWithTitle("Receipt-43")).toThrow("no printer");
    expect(document.title).toBe("Velmor");
  });

  it("offers Start new order only when the caller gives the action", () => {
    const start = vi.fn();
    renderScreen(<SaleReceipt {...SALE} />);
    expect(screen.queryByRole("button", { name: "Start new order" })).toBeNull();
    cleanup();
    renderScreen(<SaleReceipt {...SALE} onStartNewOrder={start} />);
    fireEvent.click(screen.getByRole("button", { name: "Start new order" }));
    expect(start).toHaveBeenCalledOnce();
  });
});

describe("business header", () => {
  it.each([
    {
      name: "a business without a name",
      stored: { business_name: "", tax_id: null },
      lines: ["Your Business Name"],
    },
    {
      name: "every detail set",
      stored: { business_address: "Maka Al Mukarama Rd", business_phone: "+252 61 555 0100", tax_id: "TIN-778" },
      lines: ["Hodan Traders", "Maka Al Mukarama Rd", "+252 61 555 0100", "Tax ID: TIN-778"],
    },
  ])("$name", async ({ stored, lines }) => {
    settings = { ...settings, ...stored };
    renderScreen(<SaleReceipt {...SALE} />);
    const area = document.getElementById("receipt-print-area")!;
    await waitFor(() => expect(area.textContent).toContain(lines[0]));
    const header = area.firstElementChild!;
    expect([...header.querySelectorAll("p")].map((line) => line.textContent)).toEqual(lines);
  });

  it.each([
    { name: "a secondary takes the logo from its primary's port", terminal: { role: "secondary", primary_ip: "192.168.1.10", primary_port: 9000, device_token: "t" } as TerminalRole, logo: "C:/shop/business_logo.png", src: "http://192.168.1.10:9000/logo" },
    { name: "a primary without a logo shows none", terminal: { role: "primary" } as TerminalRole, logo: null, src: null },
  ])("$name", async ({ terminal, logo, src }) => {
    role = terminal;
    settings = { ...settings, logo_path: logo };
    renderScreen(<SaleReceipt {...SALE} />);
    await screen.findAllByText("Hodan Traders");
    const area = document.getElementById("receipt-print-area")!;
    await waitFor(() => expect(area.querySelector("img")?.getAttribute("src") ?? null).toBe(src));
    if (src) expect(area.querySelector("img")!.getAttribute("alt")).toBe("");
  });
});

const REFUND: RefundReceiptProps = {
  refundId: 7,
  saleId: 42,
  date: "2026-03-02",
  items: [{ name: "Tea", qty: 2, priceCents: 250 }],
};

describe("refund receipt", () => {
  it.each([
    {
      name: "stored without its breakdown: no subtotal block, the item rows summed",
      props: {},
      rows: ["Tea × 2 | -$5.00", "Total Refunded | -$5.00"],
    },
    {
      name: "a discount share with a plus sign, the gross and the tax with a minus sign",
      props: { grossCents: 500, discountCents: 53, taxCents: 22, totalCents: 469, taxRateBps: 500, taxLabel: "VAT" },
      rows: ["Tea × 2 | -$5.00", "Subtotal | -$5.00", "Discount | +$0.53", "VAT (5%) | -$0.22", "Total Refunded | -$4.69"],
    },
    {
      name: "a breakdown with neither discount nor tax shows the total alone",
      props: { grossCents: 500, totalCents: 500 },
      rows: ["Tea × 2 | -$5.00", "Total Refunded | -$5.00"],
    },
  ])("$name", async ({ props, rows }) => {
    renderScreen(<RefundReceipt {...REFUND} {...props} />);
    await screen.findAllByText("Hodan Traders");
    expect(printedRows("refund-print-area")).toEqual(rows);
  });

  it("names the refund, its sale and its reason, and prints under its own title", async () => {
    const titles: string[] = [];
    vi.spyOn(window, "print").mockImplementation(() => void titles.push(document.title));
    const close = vi.fn();
    renderScreen(<RefundReceipt {...REFUND} reason="Damaged box" onClose={close} />);
    const area = document.getElementById("refund-print-area")!;
    expect(area.textContent).toContain("Refund #7 for Sale #42 — 2026-03-02");
    expect(area.textContent).toContain("Reason: Damaged box");
    await screen.findAllByText("Hodan Traders");
    fireEvent.click(screen.getByRole("button", { name: "Print" }));
    expect(titles).toEqual(["Refund-7"]);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(close).toHaveBeenCalledOnce();
  });
});

describe("printing while the settings cannot be read", () => {
  const documents = [
    { kind: "a sale receipt", element: () => <SaleReceipt {...SALE} />, title: "Receipt-42" },
    { kind: "a refund receipt", element: () => <RefundReceipt {...REFUND} />, title: "Refund-7" },
    {
      kind: "an invoice",
      element: () => (
        <PrintableInvoice
          invoiceId={9}
          customerName="Hodan Grocery"
          invoiceDate="2026-03-01"
          dueDate={null}
          items={[{ description: "Tea", qty: 1, unitPriceCents: 250 }]}
          discountCents={0}
          totalCents={250}
          amountPaidCents={0}
        />
      ),
      title: "Invoice-9",
    },
  ];

  it.each(documents)("$kind shows the failure with Try again instead of printing, and prints once read", async ({ element, title }) => {
    const titles: string[] = [];
    vi.spyOn(window, "print").mockImplementation(() => void titles.push(document.title));
    settingsFailure = "repository error: database is locked";
    renderScreen(element());
    const print = screen.getByRole("button", { name: "Print" });
    await waitFor(() => expect((print as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(print);
    expect(titles).toEqual([]);
    expect((await screen.findByRole("alert")).textContent).toContain("repository error: database is locked");
    expect(screen.queryAllByText("Your Business Name")).not.toHaveLength(0);

    settingsFailure = null;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findAllByText("Hodan Traders");
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Print" }));
    expect(titles).toEqual([title]);
  });

  it("a shop that has not set its name prints under the fallback name", async () => {
    const titles: string[] = [];
    vi.spyOn(window, "print").mockImplementation(() => void titles.push(document.title));
    settings = { ...settings, business_name: null };
    renderScreen(<SaleReceipt {...SALE} />);
    const print = screen.getByRole("button", { name: "Print" });
    await waitFor(() => expect((print as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(print);
    expect(titles).toEqual(["Receipt-42"]);
    expect(document.getElementById("receipt-print-area")!.textContent).toContain("Your Business Name");
  });
});
