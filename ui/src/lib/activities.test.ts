import { describe, expect, it } from "vitest";

import { activities, activityLink, activityTitle, type ActivityEntry } from "./activities";

const entry = (id: number, source_type: string | null, memo: string | null = null, source_id?: number): ActivityEntry => ({
  id,
  entry_date: "2026-03-05",
  memo,
  source_type: source_type as string,
  amount_cents: 100,
  source_id,
});

describe("activities", () => {
  it("keeps sales, invoices and payments in the order received and drops every other entry", () => {
    const page = [
      entry(10, "sale"),
      entry(9, "refund"),
      entry(8, "invoice"),
      entry(7, "transfer"),
      entry(6, "manual"),
      entry(5, null),
      entry(4, "payment"),
      entry(3, "purchase_order"),
    ];
    expect(activities(page).map(({ entry, kind }) => [entry.id, kind])).toEqual([
      [10, "sale"],
      [8, "invoice"],
      [4, "payment"],
    ]);
  });

  it.each([
    ["a sale without its source id", entry(3, "sale"), "POS Sale", "/journal/3"],
    ["a sale with its source id", entry(3, "sale", null, 41), "POS Sale", "/sales/41"],
    ["an invoice with a memo", entry(5, "invoice", "Invoice #12 sent", 12), "Invoice Sent — Invoice #12 sent", "/journal/5"],
    ["a payment", entry(6, "payment", "", 2), "Payment Received", "/journal/6"],
  ])("%s", (_case, row, title, link) => {
    const [activity] = activities([row]);
    expect(activityTitle(activity)).toBe(title);
    expect(activityLink(activity)).toBe(link);
  });
});
