// The rules of a six-digit PIN as the sign-in screens take it: only digits,
// never more than six, and which typed keys count.
export const PIN_LENGTH = 6;

// What a PIN field keeps of a typed or pasted text: its digits, run together,
// cut to the first six.
export function keepPinDigits(text: string): string {
  return text.replace(/[^0-9]/g, "").slice(0, PIN_LENGTH);
}

// A seventh digit is ignored, so a fast typist cannot send a longer PIN.
export function appendPinDigit(digits: string, digit: string): string {
  return digits.length >= PIN_LENGTH ? digits : digits + digit;
}

export function removePinDigit(digits: string): string {
  return digits.slice(0, -1);
}

export type PinKey = { kind: "digit"; digit: string } | { kind: "backspace" };

// The keys the PIN login answers wherever they are typed on the page; a digit
// held with Ctrl, Cmd or Alt is a shortcut, not part of a PIN.
export function pinKey(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey">): PinKey | null {
  if (event.key === "Backspace") return { kind: "backspace" };
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  return /^[0-9]$/.test(event.key) ? { kind: "digit", digit: event.key } : null;
}
