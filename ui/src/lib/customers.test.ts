import { describe, expect, it } from "vitest";

import type { CustomerInvoice, InvoiceStatus } from "./commands";
import { balanceSplit } from "./customers";

let nextId = 1;
const invoice = (status: InvoiceStatus, total_cents: number, amount_paid_cents = 0, amount_credited_cents = 0): CustomerInvoice => ({
  id: nextId++,
  invoice_date: "2025-03-01",
  due_date: null,
  total_cents,
  amount_paid_cents,
  status,
  amount_credited_cents,
});

describe("a customer's balance split", () => {
  it.each([
    {
      name: "one sent invoice partly paid, the rest opening",
      balance: 15_000,
      invoices: [invoice("sent", 10_000, 4_000)],
      open: 6_000,
      opening: 9_000,
    },
    {
      name: "a credit note comes off the invoice, not the opening balance",
      balance: 4_500,
      invoices: [invoice("sent", 10_000, 4_000, 2_500)],
      open: 3_500,
      opening: 1_000,
    },
    { name: "no invoices: all opening", balance: 2_500, invoices: [], open: 0, opening: 2_500 },
    {
      name: "overdue counts as open",
      balance: 7_000,
      invoices: [invoice("overdue", 5_000, 1_000), invoice("sent", 3_000)],
      open: 7_000,
      opening: 0,
    },
    {
      name: "paid, draft and void invoices count nothing",
      balance: 1_000,
      invoices: [invoice("paid", 8_000, 8_000), invoice("draft", 9_000), invoice("void", 4_000)],
      open: 0,
      opening: 1_000,
    },
  ])("$name", ({ balance, invoices, open, opening }) => {
    expect(balanceSplit({ balance_cents: balance, invoices })).toEqual({ openInvoicesCents: open, openingCents: opening });
  });
});
