// The register's numpad: it edits the selected line's quantity text. A new
// selection (`resetToken`) makes the next digit start a fresh number rather
// than extend the previous line's. With focus it takes the keyboard's digits.
import { Delete } from "lucide-react";
import { useState, type KeyboardEvent } from "react";

import { Button } from "../../components/ui/button";
import { pressNumpadKey, type NumpadKey } from "../../lib/register";

export interface NumpadProps {
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
  resetToken: unknown;
}

const DIGIT_ROWS: NumpadKey[] = ["7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "."];

function keyOf(event: KeyboardEvent): NumpadKey | null {
  if (/^[0-9.]$/.test(event.key)) return event.key as NumpadKey;
  if (event.key === "Backspace") return "backspace";
  if (event.key === "Delete" || event.key === "Escape") return "clear";
  return null;
}

export function Numpad({ value, onChange, disabled = false, resetToken }: NumpadProps) {
  const [replaceNext, setReplaceNext] = useState(false);
  // Not at first display: only a change of selection sets the flag.
  const [seenToken, setSeenToken] = useState(resetToken);
  if (!Object.is(seenToken, resetToken)) {
    setSeenToken(resetToken);
    setReplaceNext(true);
  }

  const press = (key: NumpadKey) => {
    if (disabled) return;
    const next = pressNumpadKey({ value, replaceNext }, key);
    setReplaceNext(next.replaceNext);
    onChange(next.value);
  };

  return (
    <div
      role="group"
      aria-label="Numpad"
      tabIndex={disabled ? -1 : 0}
      onKeyDown={(event) => {
        const key = keyOf(event);
        if (key === null) return;
        event.preventDefault();
        press(key);
      }}
      className="grid grid-cols-3 gap-1.5 rounded-md outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50"
    >
      {DIGIT_ROWS.map((key) => (
        <Button key={key} variant="outline" className="h-9 text-base" disabled={disabled} onClick={() => press(key)} tabIndex={-1}>
          {key}
        </Button>
      ))}
      <Button variant="outline" className="h-9" disabled={disabled} onClick={() => press("backspace")} aria-label="Backspace" tabIndex={-1}>
        <Delete aria-hidden="true" />
      </Button>
      <Button variant="secondary" className="col-span-3 h-9" disabled={disabled} onClick={() => press("clear")} tabIndex={-1}>
        Clear
      </Button>
    </div>
  );
}
