// Mobile money in two views: every mobile-money sale and invoice payment,
// ticked off one by one against the provider's statement, and the payment
// notifications still waiting to be matched to the sale they paid for.
import * as Tabs from "@radix-ui/react-tabs";
import { useState } from "react";

import { Badge } from "../../components/ui/badge";
import { Card, CardContent } from "../../components/ui/card";
import { Checkbox } from "../../components/ui/checkbox";
import { Refusal } from "../../components/ui/form-field";
import { LoadFailure } from "../../components/ui/load-failure";
import { NewDataBanner } from "../../components/ui/new-data-banner";
import { Pager } from "../../components/ui/pager";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import type { MobileMoneyTransaction, SmsPaymentNotification } from "../../lib/commands";
import { formatMoney } from "../../lib/format";
import { usePagedList, type PagedList } from "../../lib/pagedList";
import {
  NOTIFICATIONS_LIST,
  TRANSACTIONS_LIST,
  readNotificationsPage,
  readTransactionsPage,
  transactionKey,
  unreconciledCount,
  useMarkReconciled,
} from "../../lib/reconciliation";
import { cn } from "../../lib/utils";
import { FilterBar, NotificationsTable } from "./parts";

type TabId = "reconciliation" | "sms-pending";

const TABS: { id: TabId; label: string }[] = [
  { id: "reconciliation", label: "Reconciliation" },
  { id: "sms-pending", label: "Pending SMS Payments" },
];

export function ReconciliationScreen() {
  const [tab, setTab] = useState<TabId>("reconciliation");
  return (
    <Card>
      <CardContent className="pt-6">
        <Tabs.Root value={tab} onValueChange={(value) => setTab(value as TabId)} className="flex flex-col gap-6">
          <Tabs.List aria-label="Reconciliation" className="inline-flex w-fit gap-1 rounded-lg bg-muted p-1">
            {TABS.map(({ id, label }) => (
              <Tabs.Trigger
                key={id}
                value={id}
                className="rounded-md px-3 py-1.5 text-sm font-medium text-muted-foreground data-[state=active]:bg-background data-[state=active]:text-foreground data-[state=active]:shadow-sm"
              >
                {label}
              </Tabs.Trigger>
            ))}
          </Tabs.List>
          {/* Both stay mounted, so each list keeps its reads and its peek while hidden. */}
          <Tabs.Content forceMount value="reconciliation" className="outline-none data-[state=inactive]:hidden">
            <TransactionsTab />
          </Tabs.Content>
          <Tabs.Content forceMount value="sms-pending" className="outline-none data-[state=inactive]:hidden">
            <NotificationsTab />
          </Tabs.Content>
        </Tabs.Root>
      </CardContent>
    </Card>
  );
}

// The list's failure in place of the table when there is nothing to show.
function failedWithNothing<T>(list: PagedList<T>): boolean {
  return list.error !== null && list.items.length === 0 && !list.isFirstLoad;
}

const TRANSACTION_COLUMNS = 5;

function TransactionsTab() {
  const list = usePagedList<MobileMoneyTransaction>(TRANSACTIONS_LIST, readTransactionsPage);
  const tick = useMarkReconciled();
  const failed = failedWithNothing(list);

  return (
    <section aria-label="Mobile Money Reconciliation" className="flex flex-col gap-4">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h2 className="text-xl font-semibold tracking-tight">Mobile Money Reconciliation</h2>
          {!failed && !list.isFirstLoad && (
            <p className="text-sm text-muted-foreground">
              {`${unreconciledCount(list.items)} unreconciled of ${list.items.length}` +
                " — check each transaction off against your Waafi/EVC statement."}
            </p>
          )}
        </div>
        <FilterBar list={list} />
      </div>

      {failed ? (
        <LoadFailure error={failureText(list.error)} onRetry={() => void list.refetch()} />
      ) : (
        <>
          {list.error && <Refusal text={failureText(list.error)} />}
          {tick.isError && <Refusal text={failureText(tick.error)} />}
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead className="w-10">
                  <span className="sr-only">Reconciled</span>
                </TableHead>
                <TableHead>Date</TableHead>
                <TableHead>Source</TableHead>
                <TableHead>Reference</TableHead>
                <TableHead className="text-right">Amount</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {list.isFirstLoad ? (
                <TableMessageRow colSpan={TRANSACTION_COLUMNS}>Loading…</TableMessageRow>
              ) : list.items.length === 0 ? (
                <TableMessageRow colSpan={TRANSACTION_COLUMNS}>No mobile money transactions yet.</TableMessageRow>
              ) : (
                list.items.map((row) => (
                  <TableRow key={transactionKey(row)} className={cn(row.is_reconciled && "opacity-50")}>
                    <TableCell>
                      {/* Always the stored state: it changes when the page is read again. */}
                      <Checkbox
                        aria-label={`Reconciled: ${row.reference_number ?? "no reference"}, ${formatMoney(row.amount_cents)}`}
                        checked={row.is_reconciled}
                        onCheckedChange={(checked) => tick.mutate({ source: row.source, reconciled: checked === true })}
                      />
                    </TableCell>
                    <TableCell className="text-muted-foreground">{row.date}</TableCell>
                    <TableCell>
                      <Badge variant="outline">{row.source.type === "sale" ? "POS Sale" : "Invoice Payment"}</Badge>
                    </TableCell>
                    <TableCell className="font-mono">{row.reference_number ?? "—"}</TableCell>
                    <TableCell className="text-right tabular-nums">{formatMoney(row.amount_cents)}</TableCell>
                  </TableRow>
                ))
              )}
            </TableBody>
          </Table>
          <Pager page={list.page} pageCount={list.pageCount} onPageChange={list.setPage}>
            {!list.isFirstLoad && `${list.totalCount} transaction${list.totalCount === 1 ? "" : "s"} total`}
          </Pager>
        </>
      )}
    </section>
  );
}

function NotificationsTab() {
  const list = usePagedList<SmsPaymentNotification>(NOTIFICATIONS_LIST, readNotificationsPage);
  const failed = failedWithNothing(list);

  return (
    <section aria-label="Pending SMS Payments" className="flex flex-col gap-4">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h2 className="text-xl font-semibold tracking-tight">Pending SMS Payments</h2>
          {!failed && !list.isFirstLoad && (
            <p className="text-sm text-muted-foreground">
              {`${list.items.length} pending — payments caught by the mobile app, waiting to be matched to a sale.`}
            </p>
          )}
        </div>
        <FilterBar list={list} />
      </div>

      {failed ? (
        <LoadFailure error={failureText(list.error)} onRetry={() => void list.refetch()} />
      ) : (
        <>
          {list.error && <Refusal text={failureText(list.error)} />}
          <NewDataBanner show={list.hasNewData} onRefresh={() => void list.refreshToLatest()} />
          <NotificationsTable list={list} />
          <Pager page={list.page} pageCount={list.pageCount} onPageChange={list.setPage}>
            {!list.isFirstLoad && `${list.totalCount} Sms Message${list.totalCount === 1 ? "" : "s"} total`}
          </Pager>
        </>
      )}
    </section>
  );
}
