// A right-aligned "$" amount of a ledger's table; a zero is muted so the side
// that moved stands out.
import { formatMoney } from "../lib/format";
import { cn } from "../lib/utils";
import { TableCell } from "./ui/table";

export function MoneyCell({ cents }: { cents: number }) {
  return (
    <TableCell className={cn("text-right tabular-nums", cents === 0 && "text-muted-foreground")}>{formatMoney(cents)}</TableCell>
  );
}
