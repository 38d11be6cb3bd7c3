// The ten newest payment notifications still waiting for their sale, each
// matched from its row; the rest are reached through Reconciliation.
import { LoadFailure } from "../../components/ui/load-failure";
import { Refusal } from "../../components/ui/form-field";
import { failureText } from "../../gate/errorText";
import type { SmsPaymentNotification } from "../../lib/commands";
import { usePagedList } from "../../lib/pagedList";
import { NOTIFICATIONS_LIST, readNotificationsPage } from "../../lib/reconciliation";
import { NotificationsTable } from "./parts";

const NEWEST = 10;

export function PendingPaymentsScreen() {
  const list = usePagedList<SmsPaymentNotification>(NOTIFICATIONS_LIST, readNotificationsPage, NEWEST);
  const failed = list.error !== null && list.items.length === 0 && !list.isFirstLoad;

  return (
    <div className="flex flex-col gap-4">
      <div>
        <h1 className="text-2xl font-semibold tracking-tight">Pending SMS Payments</h1>
        <p className="text-sm text-muted-foreground">
          Payment notifications caught by the mobile app, waiting to be matched to a sale.
        </p>
      </div>
      {failed ? (
        <LoadFailure error={failureText(list.error)} onRetry={() => void list.refetch()} />
      ) : (
        <>
          {list.error && <Refusal text={failureText(list.error)} />}
          <NotificationsTable list={list} />
        </>
      )}
    </div>
  );
}
