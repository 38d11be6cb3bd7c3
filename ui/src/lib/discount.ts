// The discount rule, its spread over the lines and the tax preview. The
// services apply the same rule when a sale or invoice is recorded, so the
// figures on screen are the figures that will be posted.
import { readLeadingNumber } from "./format";

export type DiscountMode = "flat" | "percent";

export interface DiscountState {
  mode: DiscountMode;
  text: string;
}

export const initialDiscountState: DiscountState = { mode: "flat", text: "" };

// The discount in cents, halves up, never above the subtotal. No lower
// bound: a negative text gives a negative discount, which recording refuses.
export function discountCents(state: DiscountState, subtotalCents: number): number {
  const typed = readLeadingNumber(state.text);
  const value = Number.isNaN(typed) ? 0 : typed;
  const raw = state.mode === "flat" ? Math.round(value * 100) : Math.round((subtotalCents * value) / 100);
  return Math.min(raw, subtotalCents);
}

// Cents as an exact integer; a half-typed line (NaN) counts as 0 rather
// than throwing while the screen renders.
function exact(cents: number): bigint {
  return Number.isFinite(cents) ? BigInt(Math.round(cents)) : 0n;
}

// Spreads the discount over the lines by largest remainder: floor shares,
// then one more cent each to the lines with the largest remainders, the
// earlier line first on a tie. Products are exact past 2^53.
export function allocateDiscount(amounts: readonly number[], discount: number): number[] {
  const lines = amounts.map(exact);
  const total = lines.reduce((sum, amount) => sum + amount, 0n);
  const amount = exact(discount);
  if (total === 0n || amount === 0n) return lines.map(() => 0);

  const shares = lines.map((line) => (line * amount) / total);
  const remainders = lines.map((line) => (line * amount) % total);
  let leftover = amount - shares.reduce((sum, share) => sum + share, 0n);
  if (leftover > 0n) {
    // Array.prototype.sort is stable, which keeps the earlier line first.
    const order = lines.map((_, index) => index);
    order.sort((a, b) => (remainders[b] > remainders[a] ? 1 : remainders[b] < remainders[a] ? -1 : 0));
    for (const index of order) {
      if (leftover === 0n) break;
      shares[index] += 1n;
      leftover -= 1n;
    }
  }
  return shares.map(Number);
}

export interface TaxLine {
  amount: number;
  taxable: boolean;
}

export interface TaxPreview {
  lineTaxes: number[];
  totalTax: number;
}

// One line's tax on what is left after its discount share, to the nearest
// cent with halves up.
export function lineTax(amount: number, share: number, taxable: boolean, rateBps: number): number {
  if (!taxable || !(rateBps > 0)) return 0;
  let base = exact(amount) - exact(share);
  if (base < 0n) base = 0n;
  return Number((base * exact(rateBps) * 2n + 10_000n) / 20_000n);
}

export function taxPreview(lines: readonly TaxLine[], discount: number, rateBps: number): TaxPreview {
  const shares = allocateDiscount(
    lines.map((line) => line.amount),
    discount,
  );
  const lineTaxes = lines.map((line, index) => lineTax(line.amount, shares[index], line.taxable, rateBps));
  return { lineTaxes, totalTax: lineTaxes.reduce((sum, tax) => sum + tax, 0) };
}

export function subtotalCents(lines: readonly TaxLine[]): number {
  return sumCents(lines.map((line) => line.amount));
}

export function sumCents(amounts: readonly number[]): number {
  return amounts.reduce((sum, amount) => sum + amount, 0);
}

// A line's amount before discount and tax: unit price times quantity.
export function lineAmountCents(unitPriceCents: number, qty: number): number {
  return unitPriceCents * qty;
}

// What a screen shows as the amount due.
export function grandTotal(subtotal: number, discount: number, totalTax: number): number {
  return subtotal - discount + totalTax;
}
