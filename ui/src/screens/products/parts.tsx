// Small pieces the products screen's panels share: the account picker, a
// labelled field, the refusal line and the amber warning.
import type { ReactNode } from "react";

export { Field, Refusal } from "../../components/ui/form-field";
export { AccountSelect } from "../../components/AccountSelect";
export { useAccounts } from "../../lib/ledger";

export function Warning({ children }: { children: ReactNode }) {
  return <p className="text-sm text-amber-600 dark:text-amber-400">{children}</p>;
}
