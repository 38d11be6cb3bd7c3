// Pieces the customer and supplier screens share: a labelled field, the
// refusal line under a form and the amber badge of what is owed.
import { Badge } from "../../components/ui/badge";
import { Field, Refusal } from "../../components/ui/form-field";
import { formatAmount } from "../../lib/format";

export { Field, Refusal };

const OWED_BADGE =
  "border-amber-300 bg-amber-50 text-amber-700 dark:border-amber-700 dark:bg-amber-900/30 dark:text-amber-200";

// Only a positive balance is owed; nothing or a credit shows as a muted 0.00.
export function OwedAmount({ cents }: { cents: number }) {
  if (cents > 0) {
    return (
      <Badge variant="outline" className={`${OWED_BADGE} tabular-nums`}>
        {formatAmount(cents)}
      </Badge>
    );
  }
  return <span className="text-muted-foreground tabular-nums">0.00</span>;
}
