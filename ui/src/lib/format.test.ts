import { afterEach, describe, expect, it, vi } from "vitest";
import {
  formatFileSize,
  formatLocalDateTime,
  firstOfLocalMonth,
  bpsEntryText,
  formatBps,
  formatMoney,
  formatMoneySignFirst,
  localDate,
  parseAmountCents,
  parseBps,
  parseLocalDate,
  parseOptionalAmountCents,
  parseQuantity,
  readAmountEntry,
  readQuantityEntry,
  postingDate,
} from "./format";

describe("money format", () => {
  it.each([
    [123450, "$1234.50"],
    [0, "$0.00"],
    [5, "$0.05"],
    [-1250, "$-12.50"],
    [-5, "$-0.05"],
    [100000000, "$1000000.00"],
  ])("%d cents show as %s", (cents, text) => {
    expect(formatMoney(cents)).toBe(text);
  });

  it("puts the sign first in the form some screens use", () => {
    expect(formatMoneySignFirst(-1250)).toBe("-$12.50");
    expect(formatMoneySignFirst(1250)).toBe("$12.50");
  });
});

describe("amount entry", () => {
  it.each([
    ["1.005", 100],
    ["0.1", 10],
    ["12.5abc", 1250],
    ["1,000", 100000],
    ["1,000.50", 100050],
    ["12,345,678.9", 1234567890],
    ["\u22123", -300],
    ["  7", 700],
    ["-3.5", -350],
    [".5", 50],
  ])("%j reads as %d cents", (text, cents) => {
    expect(parseAmountCents(text)).toBe(cents);
  });

  it.each(["", "abc", "$5", " ", "1,00", "1.000,50", "10,0000"])("%j has no number: NaN when required, 0 when optional", (text) => {
    expect(parseAmountCents(text)).toBeNaN();
    expect(parseOptionalAmountCents(text)).toBe(0);
  });

  it.each([
    ["3", 3],
    ["12.7", 12],
    ["4 boxes", 4],
    ["x", Number.NaN],
    ["1,200", 1200],
  ])("quantity %j reads as %d", (text, quantity) => {
    expect(parseQuantity(text)).toBe(quantity);
  });
});

describe("entry of a field that is sent", () => {
  const price = { field: "price" };
  it.each([
    ["12.50", price, 1250],
    ["1,000.50", price, 100050],
    ["12.5kg", price, 1250],
    ["", { field: "cost", empty: 0 }, 0],
  ])("amount %j reads as %d cents", (text, options, cents) => {
    expect(readAmountEntry(text, options)).toEqual({ ok: true, value: cents });
  });

  it.each([
    ["", price, "enter the price"],
    ["   ", price, "enter the price"],
    ["abc", price, "the price must be a number"],
    ["1,00", price, "the price has commas out of place — write it like 1,000.50"],
    ["1.000,50", price, "the price has commas out of place — write it like 1,000.50"],
    ["abc", { field: "cost", empty: 0 }, "the cost must be a number"],
  ])("amount %j is refused", (text, options, message) => {
    expect(readAmountEntry(text, options)).toEqual({ ok: false, message });
  });

  const quantity = { field: "quantity" };
  it.each([
    ["3", quantity, 3, false],
    ["+3", quantity, 3, true],
    ["-3", quantity, -3, true],
    ["\u22123", quantity, -3, true],
    ["1,200", quantity, 1200, false],
    ["4 boxes", quantity, 4, false],
    ["2.0", quantity, 2, false],
    ["", { field: "starting stock", empty: 0 }, 0, false],
  ])("quantity %j reads as %d", (text, options, value, signed) => {
    expect(readQuantityEntry(text, options)).toEqual({ ok: true, value: { quantity: value, signed } });
  });

  it.each([
    ["", quantity, "enter the quantity"],
    ["abc", quantity, "the quantity must be a number"],
    ["2.7", quantity, "the quantity must be a whole number"],
    [".5", quantity, "the quantity must be a whole number"],
    ["1,20", quantity, "the quantity has commas out of place — write it like 1,000.50"],
  ])("quantity %j is refused", (text, options, message) => {
    expect(readQuantityEntry(text, options)).toEqual({ ok: false, message });
  });
});

describe("percentage format", () => {
  it.each([
    [500, "5%"],
    [1250, "12.5%"],
    [725, "7.25%"],
    [0, "0%"],
    [1, "0.01%"],
    [1005, "10.05%"],
    [10000, "100%"],
  ])("%d basis points show as %s", (bps, text) => {
    expect(formatBps(bps)).toBe(text);
  });
});

describe("basis-point entry", () => {
  it.each([
    ["5", 500],
    ["0.5", 50],
    ["12.75", 1275],
    ["0.125", 13],
    ["5%", 500],
    ["150", 10000],
    ["-2", 0],
    ["", 0],
    ["abc", 0],
    ["Infinity", 0],
  ])("%j gives %d", (text, bps) => {
    expect(parseBps(text)).toBe(bps);
  });
});

describe("rate field text", () => {
  it.each([
    [750, "7.5"],
    [500, "5"],
    [1275, "12.75"],
    [13, "0.13"],
    [10000, "100"],
    [0, ""],
  ])("%d basis points show as %j", (bps, text) => {
    expect(bpsEntryText(bps)).toBe(text);
    if (bps !== 0) expect(parseBps(text)).toBe(bps);
  });
});

describe("dates", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("runs in a zone three hours east of UTC", () => {
    expect(new Date(2024, 0, 1).getTimezoneOffset()).toBe(-180);
  });

  it("at 01:30 local time the posting date is the previous UTC day, the local date today", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2024, 2, 1, 1, 30));
    expect(postingDate()).toBe("2024-02-29");
    expect(localDate()).toBe("2024-03-01");
    expect(firstOfLocalMonth()).toBe("2024-03-01");
  });

  it("pads month and day and starts the month on 01", () => {
    const day = new Date(2025, 8, 7, 15, 0);
    expect(localDate(day)).toBe("2025-09-07");
    expect(firstOfLocalMonth(day)).toBe("2025-09-01");
    expect(postingDate(day)).toBe("2025-09-07");
  });

  it("takes a typed date as that local calendar day", () => {
    const date = parseLocalDate("2024-03-01");
    expect(date && localDate(date)).toBe("2024-03-01");
  });

  it.each(["2024-02-30", "2024-3-1", "01/03/2024", ""])("refuses %j as a date", (text) => {
    expect(parseLocalDate(text)).toBeNull();
  });
});

describe("file sizes and times of backups", () => {
  it("shows whole KB below one MiB and MB with one decimal from there", () => {
    const cases: [number, string][] = [
      [0, "0 KB"],
      [511, "0 KB"],
      [512, "1 KB"],
      [700_000, "684 KB"],
      [1_048_575, "1024 KB"],
      [1_048_576, "1.0 MB"],
      [1_572_864, "1.5 MB"],
    ];
    for (const [bytes, text] of cases) expect(formatFileSize(bytes), String(bytes)).toBe(text);
  });

  it("shows a moment in local time and a text that is none as it came", () => {
    const moment = "2024-03-05T10:20:30.500+00:00";
    expect(formatLocalDateTime(moment)).toBe(new Date(Date.UTC(2024, 2, 5, 10, 20, 30, 500)).toLocaleString());
    expect(formatLocalDateTime("not a time")).toBe("not a time");
  });
});
