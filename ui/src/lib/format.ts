// How the interface writes and reads money, rates and dates. Screens do no
// arithmetic of their own beyond these helpers.

// "$" and two decimals, no thousands separators: 123450 → "$1234.50",
// -1250 → "$-12.50".
export function formatMoney(cents: number): string {
  const whole = Math.round(cents);
  return "$" + (whole < 0 ? "-" : "") + plainAmount(Math.abs(whole));
}

// The form some screens use for negatives: -1250 → "-$12.50".
export function formatMoneySignFirst(cents: number): string {
  const whole = Math.round(cents);
  return (whole < 0 ? "-$" : "$") + plainAmount(Math.abs(whole));
}

function plainAmount(absCents: number): string {
  const units = Math.floor(absCents / 100);
  const rest = absCents - units * 100;
  return `${units}.${String(rest).padStart(2, "0")}`;
}

// The longest decimal number at the start of the text, leading spaces
// skipped ("12.5abc" → 12.5, "1,000" → 1); NaN when there is none.
export function readLeadingNumber(text: string): number {
  return Number.parseFloat(text);
}

// Cents of a typed amount, halves up in double precision, so "1.005" gives
// 100 (1.005 × 100 is just below 100.5). NaN when no number was typed:
// required fields block on it.
export function parseAmountCents(text: string): number {
  return Math.round(readLeadingNumber(text) * 100);
}

// Optional amount fields take "no number" as nothing.
export function parseOptionalAmountCents(text: string): number {
  const cents = parseAmountCents(text);
  return Number.isNaN(cents) ? 0 : cents;
}

// A whole number read from the start of the text ("12.7" → 12); NaN when none.
export function parseQuantity(text: string): number {
  return Number.parseInt(text, 10);
}

// Basis points as a percentage, up to two decimals, trailing zeros dropped:
// 500 → "5%", 1250 → "12.5%", 1 → "0.01%".
export function formatBps(bps: number): string {
  const percent = Number.parseFloat((bps / 100).toFixed(2));
  return `${percent === 0 ? 0 : percent}%`;
}

export const MAX_BPS = 10_000;

// A typed percentage as basis points, halves up, held in 0…10000; text
// without a finite leading number gives 0 ("5%" → 500, "0.125" → 13).
export function parseBps(text: string): number {
  const percent = readLeadingNumber(text);
  if (!Number.isFinite(percent)) return 0;
  return Math.min(MAX_BPS, Math.max(0, Math.round(percent * 100)));
}

// What a rate field shows for basis points: the percentage as a plain
// number (750 → "7.5"), and nothing for 0, which means the rate is off.
export function bpsEntryText(bps: number): string {
  return bps === 0 ? "" : String(bps / 100);
}

// The date of a business event being recorded: today in UTC, YYYY-MM-DD.
export function postingDate(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

// Today's local calendar date, YYYY-MM-DD: the default of pickers and periods.
export function localDate(now: Date = new Date()): string {
  return `${now.getFullYear()}-${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`;
}

export function firstOfLocalMonth(now: Date = new Date()): string {
  return `${now.getFullYear()}-${pad2(now.getMonth() + 1)}-01`;
}

// A YYYY-MM-DD text as that local calendar date (midnight here, not in UTC),
// or null when the text is not such a date.
export function parseLocalDate(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date;
}

function pad2(value: number): string {
  return String(value).padStart(2, "0");
}
