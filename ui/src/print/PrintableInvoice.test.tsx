import { cleanup, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { renderScreen } from "../testing/screen";
import { PrintableInvoice } from "./PrintableInvoice";

vi.mock("../lib/channel", () => ({
  invokeLocal: async (command: string) => {
    if (command === "get_settings") return { business_name: "Hodan Traders", logo_path: null };
    if (command === "get_terminal_config") return { role: "primary" };
    throw `unknown command: ${command}`;
  },
}));

afterEach(cleanup);

const show = (invoiceId: number, totalCents: number, amountPaidCents: number, amountCreditedCents?: number) =>
  renderScreen(
    <PrintableInvoice
      invoiceId={invoiceId}
      customerName="Hodan Grocery"
      invoiceDate="2026-01-05"
      dueDate={null}
      items={[{ description: "Rice bag", qty: 2, unitPriceCents: 2_500 }]}
      discountCents={0}
      totalCents={totalCents}
      amountPaidCents={amountPaidCents}
      amountCreditedCents={amountCreditedCents}
    />,
  );

// Each text shows twice: the copy on screen and the one that prints.
const shown = (text: string) => screen.queryAllByText(text).length;

describe("the printed invoice", () => {
  it.each([
    { name: "still owed", id: 7, paid: 2_000, credited: undefined, number: "No. 000007", due: "Balance Due", figure: "$30.00" },
    { name: "paid exactly", id: 42, paid: 5_000, credited: undefined, number: "No. 000042", due: "Paid in Full", figure: "$0.00" },
    { name: "overpaid", id: 1_234_567, paid: 5_200, credited: undefined, number: "No. 1234567", due: "Paid in Full", figure: "$-2.00" },
    { name: "part paid, part credited", id: 8, paid: 2_000, credited: 1_500, number: "No. 000008", due: "Balance Due", figure: "$15.00" },
    { name: "paid off after a credit note", id: 9, paid: 3_500, credited: 1_500, number: "No. 000009", due: "Paid in Full", figure: "$0.00" },
  ])("$name: $number, $due $figure", ({ id, paid, credited, number, due, figure }) => {
    show(id, 5_000, paid, credited);
    expect(shown(number)).toBe(2);
    expect(shown(due)).toBe(2);
    expect(shown(due === "Balance Due" ? "Paid in Full" : "Balance Due")).toBe(0);
    expect(shown(figure)).toBeGreaterThanOrEqual(2);
    // The credited row shows only when a credit note took something off.
    expect(shown("Credited")).toBe(credited ? 2 : 0);
  });
});
