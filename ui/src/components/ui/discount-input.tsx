import type { DiscountMode, DiscountState } from "../../lib/discount";
import { cn } from "../../lib/utils";
import { Input } from "./input";

export interface DiscountInputProps {
  value: DiscountState;
  onChange: (value: DiscountState) => void;
  disabled?: boolean;
  id?: string;
  className?: string;
}

const MODES: { mode: DiscountMode; label: string }[] = [
  { mode: "flat", label: "$" },
  { mode: "percent", label: "%" },
];

// The typed text and mode only; the screen turns them into cents with
// discountCents, so the register and the invoice editor agree.
export function DiscountInput({ value, onChange, disabled, id, className }: DiscountInputProps) {
  return (
    <div className={cn("flex items-center gap-2", className)}>
      <div className="inline-flex overflow-hidden rounded-md border" role="group">
        {MODES.map(({ mode, label }) => {
          const active = value.mode === mode;
          return (
            <button
              key={mode}
              type="button"
              disabled={disabled}
              aria-pressed={active}
              onClick={() => onChange({ ...value, mode })}
              className={cn(
                "h-8 w-8 text-sm font-medium transition-colors disabled:opacity-50",
                active ? "bg-primary text-primary-foreground" : "bg-background hover:bg-accent",
              )}
            >
              {label}
            </button>
          );
        })}
      </div>
      <Input
        id={id}
        className="h-8 w-24"
        type="text"
        inputMode="decimal"
        disabled={disabled}
        placeholder={value.mode === "flat" ? "0.00" : "0"}
        value={value.text}
        onChange={(event) => onChange({ ...value, text: event.target.value })}
      />
    </div>
  );
}
