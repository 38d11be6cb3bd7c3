// The allocation and tax cases are the services' own (their unit tests), so
// the screens' preview and the recorded figures cannot drift apart.
import { describe, expect, it } from "vitest";
import { allocateDiscount, discountCents, grandTotal, lineTax, subtotalCents, taxPreview } from "./discount";

describe("discount rule", () => {
  it.each([
    ["flat", "5", 1000, 500],
    ["flat", "50", 1000, 1000],
    ["flat", "1.005", 1000, 100],
    ["flat", "", 1000, 0],
    ["flat", "abc", 1000, 0],
    ["flat", "-2", 1000, -200],
    ["percent", "10", 999, 100],
    ["percent", "12.5", 1000, 125],
    ["percent", "150", 1000, 1000],
    ["percent", "", 1000, 0],
  ] as const)("%s %j of %d gives %d", (mode, text, subtotal, discount) => {
    expect(discountCents({ mode, text }, subtotal)).toBe(discount);
  });
});

describe("discount allocation", () => {
  const S = Number.MAX_SAFE_INTEGER;
  it.each([
    ["equal remainders go to the earliest", [100, 100, 100], 100, [34, 33, 33]],
    ["equal remainders, larger lines", [300, 300, 300], 100, [34, 33, 33]],
    ["uneven lines", [1, 2, 3], 10, [2, 3, 5]],
    ["zero discount", [500, 700], 0, [0, 0]],
    ["lines summing to zero", [0, 0], 50, [0, 0]],
    ["a single line takes all", [999], 250, [250]],
    ["no lines", [], 100, []],
    ["a zero line gets nothing", [0, 1, 1], 3, [0, 2, 1]],
    ["two extra cents", [1, 1, 1], 2, [1, 1, 0]],
    ["products past 2^53", [1e12, 1e12, 1e12], 1e12 + 1, [333333333334, 333333333334, 333333333333]],
    ["remainder near the safe limit", [1, S - 1], 3, [0, 3]],
  ])("%s", (_name, amounts, discount, shares) => {
    expect(allocateDiscount(amounts, discount)).toEqual(shares);
  });

  it("treats a half-typed line as zero instead of failing", () => {
    expect(allocateDiscount([Number.NaN, 100], 10)).toEqual([0, 10]);
  });
});

describe("tax preview", () => {
  it.each([
    [1000, 0, true, 750, 75],
    [1050, 0, true, 500, 53],
    [1049, 0, true, 500, 52],
    [1, 0, true, 5000, 1],
    [1, 0, true, 4999, 0],
    [1000, 0, false, 500, 0],
    [1000, 0, true, 0, 0],
    [1000, 0, true, -5, 0],
    [100, 150, true, 500, 0],
    [1100, 100, true, 1000, 100],
    [Number.MAX_SAFE_INTEGER, 0, true, 10000, Number.MAX_SAFE_INTEGER],
  ])("%d less %d (taxable %s) at %d bps has tax %d", (amount, share, taxable, rate, tax) => {
    expect(lineTax(amount, share, taxable, rate)).toBe(tax);
  });

  it("taxes each line after its share of the discount", () => {
    const lines = [
      { amount: 1000, taxable: true },
      { amount: 2000, taxable: true },
      { amount: 500, taxable: false },
    ];
    const subtotal = subtotalCents(lines);
    const discount = discountCents({ mode: "percent", text: "10" }, subtotal);
    // Shares 100, 200, 50; taxes on 900 and 1800 at 7.5%: 67.5 → 68 and 135.
    const preview = taxPreview(lines, discount, 750);
    expect(discount).toBe(350);
    expect(preview).toEqual({ lineTaxes: [68, 135, 0], totalTax: 203 });
    expect(grandTotal(subtotal, discount, preview.totalTax)).toBe(3353);
  });
});
