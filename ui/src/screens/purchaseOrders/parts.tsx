// Pieces both purchase-order screens show: the status badge and the notice
// that receiving waits for the default accounts.
import { TriangleAlert } from "lucide-react";
import { Link } from "react-router";

import { Badge } from "../../components/ui/badge";
import type { PurchaseOrderStatus } from "../../lib/commands";
import { statusText } from "./orderForms";

const STATUS_LOOK: Record<PurchaseOrderStatus, string> = {
  draft: "",
  received: "border-emerald-300 bg-emerald-50 text-emerald-700 dark:border-emerald-700 dark:bg-emerald-900/30 dark:text-emerald-200",
  void: "border-muted bg-muted text-muted-foreground",
};

export function StatusBadge({ status }: { status: PurchaseOrderStatus }) {
  return (
    <Badge variant="outline" className={STATUS_LOOK[status] ?? ""}>
      {statusText(status)}
    </Badge>
  );
}

export function ReceivingNotice() {
  return (
    <div className="flex items-start gap-2 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-800 dark:border-amber-700 dark:bg-amber-900/30 dark:text-amber-200">
      <TriangleAlert aria-hidden="true" className="mt-0.5 size-4 shrink-0" />
      <p>
        Default Accounts Payable and Inventory accounts aren't set yet — Receive is disabled until then.{" "}
        <Link to="/settings" className="font-medium underline underline-offset-4">
          Configure in Settings
        </Link>
        .
      </p>
    </div>
  );
}
