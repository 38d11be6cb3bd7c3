// The one look of a record's standing in a table: green while it is in use,
// muted grey once it is not (a deactivated login, a revoked device).
import type { ReactNode } from "react";

import { Badge } from "./badge";

const ACTIVE = "border-emerald-200 bg-emerald-50 text-emerald-700 dark:border-emerald-800 dark:bg-emerald-800/30 dark:text-emerald-200";
const INACTIVE = "bg-muted text-muted-foreground";

export function StatusBadge({ active, children }: { active: boolean; children: ReactNode }) {
  return (
    <Badge variant="outline" className={active ? ACTIVE : INACTIVE}>
      {children}
    </Badge>
  );
}
