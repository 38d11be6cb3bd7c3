// The rows the counter documents are made of: a label at the left and an
// amount at the right, in sections over dashed rules.
import type { ReactNode } from "react";

import { cn } from "../lib/utils";

export function Section({ children, className }: { children: ReactNode; className?: string }) {
  return <div className={cn("flex flex-col gap-1 border-b border-dashed py-2", className)}>{children}</div>;
}

export function AmountRow({ label, amount, className }: { label: ReactNode; amount: string; className?: string }) {
  return (
    <div className={cn("flex justify-between gap-4", className)}>
      <span>{label}</span>
      <span className="tabular-nums">{amount}</span>
    </div>
  );
}

export function Note({ children, className }: { children: ReactNode; className?: string }) {
  return <p className={cn("text-center text-xs text-muted-foreground", className)}>{children}</p>;
}
