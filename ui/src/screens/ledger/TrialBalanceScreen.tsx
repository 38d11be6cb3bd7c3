// The trial balance: every account with journal lines, its gross debits and
// credits in the order the program gives them, the grand totals and whether
// the ledger balances.
import { CircleCheck, TriangleAlert } from "lucide-react";
import { Link } from "react-router";

import { BackLink } from "../../components/BackLink";
import { Badge } from "../../components/ui/badge";
import { Card, CardContent } from "../../components/ui/card";
import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { countText, formatAmount } from "../../lib/format";
import { trialBalanceTotals, useAccounts, useTrialBalance } from "../../lib/ledger";

const COLUMNS = 3;

export function TrialBalanceScreen() {
  const trial = useTrialBalance();
  const accounts = useAccounts();
  const names = new Map((accounts.data ?? []).map((account) => [account.id, account.name]));
  const rows = trial.data;
  const totals = rows ? trialBalanceTotals(rows) : null;

  return (
    <Card>
      <CardContent className="flex flex-col gap-4 pt-6">
        <BackLink to="/report">Back to Reports</BackLink>
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">Trial Balance</h1>
            <p className="text-sm text-muted-foreground">
              {rows ? `${countText(rows.length, "account")} with activity` : "Loading…"}
            </p>
          </div>
          {rows && rows.length > 0 && totals && (
            <Badge
              variant="outline"
              className={
                totals.equal
                  ? "border-emerald-200 text-sm text-emerald-700 dark:text-emerald-200"
                  : "border-red-200 text-sm text-red-700 dark:text-red-200"
              }
            >
              {totals.equal ? <CircleCheck aria-hidden="true" /> : <TriangleAlert aria-hidden="true" />}
              {totals.equal ? "Balanced" : "Out of balance"}
            </Badge>
          )}
        </div>

        {trial.isError ? (
          <LoadFailure error={failureText(trial.error)} onRetry={() => void trial.refetch()} />
        ) : (
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Account</TableHead>
                <TableHead className="text-right">Debits</TableHead>
                <TableHead className="text-right">Credits</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {!rows ? (
                <TableMessageRow colSpan={COLUMNS}>Loading…</TableMessageRow>
              ) : rows.length === 0 ? (
                <TableMessageRow colSpan={COLUMNS}>No ledger activity yet — post a journal entry to see it here.</TableMessageRow>
              ) : (
                rows.map((row) => (
                  <TableRow key={row.account_id}>
                    <TableCell className="font-medium">
                      <Link to={`/accounts/${row.account_id}`} className="text-primary hover:underline">
                        {names.get(row.account_id) ?? `Account #${row.account_id}`}
                      </Link>
                    </TableCell>
                    <TableCell className="text-right tabular-nums">{formatAmount(row.total_debits)}</TableCell>
                    <TableCell className="text-right tabular-nums">{formatAmount(row.total_credits)}</TableCell>
                  </TableRow>
                ))
              )}
            </TableBody>
            {rows && rows.length > 0 && totals && (
              <TableFooter>
                <TableRow className="font-semibold">
                  <TableCell>Total</TableCell>
                  <TableCell className="text-right tabular-nums">{formatAmount(totals.debits)}</TableCell>
                  <TableCell className="text-right tabular-nums">{formatAmount(totals.credits)}</TableCell>
                </TableRow>
              </TableFooter>
            )}
          </Table>
        )}
      </CardContent>
    </Card>
  );
}
