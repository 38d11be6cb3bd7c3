// Staff sign in with their six-digit PIN, on the keypad or the keyboard; the
// sixth digit submits, so the screen has no button for it.
import { useEffect, useRef, useState } from "react";

import { Wordmark } from "../components/Wordmark";
import { cn } from "../lib/utils";
import { errorText } from "../gate/errorText";
import { isDeviceRejected } from "../lib/command";
import { logIn } from "./currentUser";
import { appendPinDigit, PIN_LENGTH, pinKey, removePinDigit } from "./pin";

const KEYPAD_ROWS = [
  ["1", "2", "3"],
  ["4", "5", "6"],
  ["7", "8", "9"],
  ["", "0", "⌫"],
] as const;

// `notice` says why the user is asked again, when the session ended under
// them; `onRejected` runs when the primary no longer admits this device.
export function PinLogin({
  onLoggedIn,
  notice = null,
  onRejected,
}: {
  onLoggedIn: () => void;
  notice?: string | null;
  onRejected?: () => void;
}) {
  const [digits, setDigits] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // The page-wide key listener reads these, not a render's stale copies.
  const digitsRef = useRef("");
  const busyRef = useRef(false);
  const onLoggedInRef = useRef(onLoggedIn);
  onLoggedInRef.current = onLoggedIn;
  const onRejectedRef = useRef(onRejected);
  onRejectedRef.current = onRejected;

  function show(next: string) {
    digitsRef.current = next;
    setDigits(next);
  }

  async function submit(pin: string) {
    busyRef.current = true;
    setBusy(true);
    setError(null);
    try {
      await logIn(pin);
      onLoggedInRef.current();
    } catch (failure) {
      if (isDeviceRejected(failure) && onRejectedRef.current) {
        onRejectedRef.current();
        return;
      }
      setError(errorText(failure) || "Incorrect PIN");
      show("");
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }

  // While a login runs the digits are held: a digit typed after a Backspace
  // would otherwise send a second PIN before the first is answered.
  function enterDigit(digit: string) {
    if (busyRef.current) return;
    const next = appendPinDigit(digitsRef.current, digit);
    if (next === digitsRef.current) return;
    show(next);
    if (next.length === PIN_LENGTH) void submit(next);
  }

  function removeDigit() {
    show(removePinDigit(digitsRef.current));
  }

  useEffect(() => {
    function onKeyDown(event: KeyboardEvent) {
      const key = pinKey(event);
      if (key === null) {
        // A focused keypad button would otherwise take Enter or Space as a press.
        if (event.key === "Enter" || event.key === " ") event.preventDefault();
        return;
      }
      event.preventDefault();
      if (key.kind === "backspace") removeDigit();
      else enterDigit(key.digit);
    }
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
    // The handlers read refs only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-6">
      <div className="flex flex-col items-center gap-6">
        <Wordmark />
        <h1 className="text-2xl font-semibold tracking-tight">Enter your PIN</h1>
        {notice && (
          <p role="status" className="max-w-xs rounded-md border border-amber-500 bg-amber-50 px-3 py-2 text-center text-sm text-amber-900">
            {notice}
          </p>
        )}

        <div role="status" aria-label={`${digits.length} of ${PIN_LENGTH} digits entered`} className="flex gap-3">
          {Array.from({ length: PIN_LENGTH }, (_, index) => (
            <span
              key={index}
              data-filled={index < digits.length}
              className={cn("size-4 rounded-full", index < digits.length ? "bg-primary" : "bg-muted-foreground/25")}
            />
          ))}
        </div>

        <p className="min-h-5 text-center text-sm text-destructive">{error}</p>

        <div className="grid grid-cols-3 gap-4">
          {KEYPAD_ROWS.flat().map((key, index) =>
            key === "" ? (
              <button key={index} type="button" disabled aria-hidden="true" tabIndex={-1} className="size-18" />
            ) : (
              <button
                key={index}
                type="button"
                disabled={busy}
                aria-label={key === "⌫" ? "Backspace" : undefined}
                onClick={() => (key === "⌫" ? removeDigit() : enterDigit(key))}
                className="flex size-18 items-center justify-center rounded-full border bg-background text-2xl font-medium shadow-xs transition-colors outline-none hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50 active:bg-accent disabled:opacity-50"
              >
                {key}
              </button>
            ),
          )}
        </div>
      </div>
    </div>
  );
}
