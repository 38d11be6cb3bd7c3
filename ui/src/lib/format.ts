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

// Two decimals without the currency sign, as tables of figures and amount
// fields show money: 1250 → "12.50", -5 → "-0.05".
export function formatAmount(cents: number): string {
  const whole = Math.round(cents);
  return (whole < 0 ? "-" : "") + plainAmount(Math.abs(whole));
}

function plainAmount(absCents: number): string {
  const units = Math.floor(absCents / 100);
  const rest = absCents - units * 100;
  return `${units}.${String(rest).padStart(2, "0")}`;
}

// The number at the start of a typed text: an optional sign ("-", "+" or the
// typographic minus "−"), digits that may be grouped in thousands with commas
// ("1,000.50"), and a decimal part. Anything after it is ignored ("12.5kg").
// Commas that do not group thousands, or a number that runs on in another
// form ("1.000,50"), make it unreadable rather than read as its first group.
interface LeadingNumber {
  negative: boolean;
  signed: boolean;
  whole: string;
  fraction: string;
}

const LEADING_NUMBER = /^\s*([-+\u2212]?)(\d{1,3}(?:,\d{3})+|\d*)(?:\.(\d*))?/;

type Scan = { number: LeadingNumber } | { fault: "none" | "grouping" };

function scanLeadingNumber(text: string): Scan {
  const match = LEADING_NUMBER.exec(text);
  const whole = match?.[2] ?? "";
  const fraction = match?.[3] ?? "";
  if (!match || (whole === "" && fraction === "")) return { fault: "none" };
  const rest = text.slice(match[0].length);
  if (/^[\d,.]/.test(rest)) return { fault: "grouping" };
  const sign = match[1];
  return { number: { negative: sign === "-" || sign === "\u2212", signed: sign !== "", whole: whole.replaceAll(",", ""), fraction } };
}

function numberValue({ negative, whole, fraction }: LeadingNumber): number {
  const value = Number.parseFloat(`${whole === "" ? "0" : whole}.${fraction === "" ? "0" : fraction}`);
  return negative ? -value : value;
}

// The number at the start of the text ("12.5abc" → 12.5, "1,000.50" →
// 1000.5); NaN when there is none or its commas are out of place ("1,00").
export function readLeadingNumber(text: string): number {
  const scan = scanLeadingNumber(text);
  return "number" in scan ? numberValue(scan.number) : Number.NaN;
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
  const scan = scanLeadingNumber(text);
  if (!("number" in scan) || scan.number.whole === "") return Number.NaN;
  const value = Number.parseInt(scan.number.whole, 10);
  return scan.number.negative ? -value : value;
}

// What a form field read: the value to send, or the reason it cannot be
// sent, shown beside the field. Nothing unreadable is ever sent as a guess.
export type Entry<T> = { ok: true; value: T } | { ok: false; message: string };

export interface EntryOptions {
  // The field's name as the refusal says it: "price", "quantity".
  field: string;
  // What an empty field means; an empty field is refused without it.
  empty?: number;
}

// The typed number, or null for an empty field that has a meaning.
function scanEntry(text: string, { field, empty }: EntryOptions): Entry<LeadingNumber | null> {
  if (text.trim() === "") {
    return empty === undefined ? { ok: false, message: `enter the ${field}` } : { ok: true, value: null };
  }
  const scan = scanLeadingNumber(text);
  if ("number" in scan) return { ok: true, value: scan.number };
  return scan.fault === "grouping"
    ? { ok: false, message: `the ${field} has commas out of place — write it like 1,000.50` }
    : { ok: false, message: `the ${field} must be a number` };
}

// An amount field under the amount entry rule, in cents.
export function readAmountEntry(text: string, options: EntryOptions): Entry<number> {
  const scanned = scanEntry(text, options);
  if (!scanned.ok) return scanned;
  if (scanned.value === null) return { ok: true, value: options.empty ?? 0 };
  return { ok: true, value: Math.round(numberValue(scanned.value) * 100) };
}

export interface TypedQuantity {
  quantity: number;
  // Whether a sign was typed, so a screen can tell "-3" from "3".
  signed: boolean;
}

// A quantity field: a whole number, refused when it has a decimal part
// ("2.5" is not read as 2).
export function readQuantityEntry(text: string, options: EntryOptions): Entry<TypedQuantity> {
  const scanned = scanEntry(text, options);
  if (!scanned.ok) return scanned;
  if (scanned.value === null) return { ok: true, value: { quantity: options.empty ?? 0, signed: false } };
  const { whole, fraction, negative, signed } = scanned.value;
  if (whole === "" || /[1-9]/.test(fraction)) return { ok: false, message: `the ${options.field} must be a whole number` };
  const quantity = Number.parseInt(whole, 10);
  return { ok: true, value: { quantity: negative ? -quantity || 0 : quantity, signed } };
}

// A count and its noun, plural unless one: "1 product", "2 products".
export function countText(count: number, noun: string): string {
  return `${count} ${noun}${count === 1 ? "" : "s"}`;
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

// A file's size as the backup list shows it: whole KB below 1 MiB (halves
// up), MB with one decimal from there: 700000 → "684 KB", 1572864 → "1.5 MB".
export function formatFileSize(bytes: number): string {
  const mebibyte = 1_048_576;
  if (bytes < mebibyte) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / mebibyte).toFixed(1)} MB`;
}

// A moment in RFC 3339 text as local date and time in the system's format;
// a text that is no moment is shown as it came.
export function formatLocalDateTime(text: string): string {
  const moment = new Date(text);
  return Number.isNaN(moment.getTime()) ? text : moment.toLocaleString();
}
