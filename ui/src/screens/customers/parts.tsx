// Pieces the customer and supplier screens share: a labelled field, the
// refusal line under a form, the opening-balance field and the amber badge
// of what is owed.
import { Link } from "react-router";

import { Badge } from "../../components/ui/badge";
import { Input } from "../../components/ui/input";
import { Field, Refusal } from "../../components/ui/form-field";
import type { AppSettings } from "../../lib/commands";
import { formatAmount } from "../../lib/format";
import { openingAccounts, type PartyKind } from "../../lib/openingBalance";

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

// The opening-balance field of an add panel, with the pointer to Settings
// while a default account the balance posts to is unset.
export function OpeningBalanceField({
  id,
  kind,
  value,
  onChange,
  settings,
}: {
  id: string;
  kind: PartyKind;
  value: string;
  onChange: (text: string) => void;
  settings: AppSettings | undefined;
}) {
  const accounts = openingAccounts(kind, settings);
  const help =
    kind === "customer"
      ? "What the customer already owes from before, e.g. 1,000.50. It is posted to Accounts Receivable."
      : "What the shop already owes this supplier from before, e.g. 1,000.50. It is posted to Accounts Payable.";
  return (
    <Field id={id} label="Opening balance (optional)" help={help}>
      <Input id={id} inputMode="decimal" placeholder="0.00" value={value} onChange={(event) => onChange(event.target.value)} />
      {!accounts.ok && settings !== undefined && value.trim() !== "" && (
        <p className="text-sm text-amber-700 dark:text-amber-300">
          {accounts.message} —{" "}
          <Link to="/settings" className="underline underline-offset-4">
            open Settings
          </Link>
        </p>
      )}
    </Field>
  );
}
