// Who owes the shop money and how overdue it is, as the program ages it.
import { useQuery } from "@tanstack/react-query";

import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { invoke } from "../../lib/commands";
import { formatMoney } from "../../lib/format";
import { queryKeys } from "../../lib/queryClient";
import { AGING_BUCKETS, agingTotals } from "../../lib/statements";
import { cn } from "../../lib/utils";
import { ReportPage } from "./parts";

const COLUMNS = AGING_BUCKETS.length + 2;

export function CustomerAgingScreen() {
  const aging = useQuery({ queryKey: queryKeys.customerAging, queryFn: () => invoke("get_ar_aging") });
  const totals = aging.data ? agingTotals(aging.data) : null;

  return (
    <ReportPage title="Customer Statements — AR Aging" description="Who owes you money, and how overdue it is.">
      {aging.isError ? (
        <LoadFailure error={failureText(aging.error)} onRetry={() => void aging.refetch()} />
      ) : (
        <Table aria-label="AR Aging">
          <TableHeader>
            <TableRow>
              <TableHead>Customer</TableHead>
              {AGING_BUCKETS.map((bucket) => (
                <TableHead key={bucket.field} className="text-right">
                  {bucket.header}
                </TableHead>
              ))}
              <TableHead className="text-right">Total</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {!aging.data ? (
              <TableMessageRow colSpan={COLUMNS}>Loading…</TableMessageRow>
            ) : aging.data.length === 0 ? (
              <TableMessageRow colSpan={COLUMNS}>No outstanding balances — everyone's paid up.</TableMessageRow>
            ) : (
              aging.data.map((row) => (
                <TableRow key={row.customer_id}>
                  <TableCell className="font-medium">{row.customer_name}</TableCell>
                  {AGING_BUCKETS.map((bucket) => {
                    const cents = row[bucket.field];
                    return (
                      <TableCell
                        key={bucket.field}
                        className={cn(
                          "text-right tabular-nums",
                          bucket.overdue && cents > 0 && "text-amber-600 dark:text-amber-400",
                        )}
                      >
                        {cents > 0 ? formatMoney(cents) : "—"}
                      </TableCell>
                    );
                  })}
                  <TableCell className="text-right font-semibold tabular-nums">{formatMoney(row.total_cents)}</TableCell>
                </TableRow>
              ))
            )}
          </TableBody>
          {totals && (
            <TableFooter>
              <TableRow>
                <TableCell>Total</TableCell>
                {AGING_BUCKETS.map((bucket) => (
                  <TableCell key={bucket.field} className="text-right tabular-nums">
                    {formatMoney(totals[bucket.field])}
                  </TableCell>
                ))}
                <TableCell className="text-right tabular-nums">{formatMoney(totals.total_cents)}</TableCell>
              </TableRow>
            </TableFooter>
          )}
        </Table>
      )}
    </ReportPage>
  );
}
