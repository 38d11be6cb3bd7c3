// One account's ledger: every journal line posted to it, oldest first, each
// leading to its entry, with the totals of both sides.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useParams } from "react-router";

import { BackButton } from "../../components/BackLink";
import { MoneyCell } from "../../components/MoneyCell";
import { Card, CardContent } from "../../components/ui/card";
import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { invoke } from "../../lib/commands";
import { formatMoney } from "../../lib/format";
import { sideTotals, useAccounts } from "../../lib/ledger";
import { queryKeys } from "../../lib/queryClient";
import { routeId } from "../../lib/routeId";

const COLUMNS = 4;


export function AccountLedgerScreen() {
  const navigate = useNavigate();
  const accountId = routeId(useParams().id);
  const accounts = useAccounts();
  const ledger = useQuery({
    queryKey: queryKeys.accountLedger(accountId),
    queryFn: () => invoke("get_account_ledger", { accountId }),
  });
  const name = accounts.data?.find((account) => account.id === accountId)?.name ?? `Account #${accountId}`;
  const lines = ledger.data;
  const totals = lines
    ? sideTotals(
        lines,
        (line) => line.debit_cents,
        (line) => line.credit_cents,
      )
    : null;

  return (
    <Card>
      <CardContent className="flex flex-col gap-4 pt-6">
        <BackButton onClick={() => void navigate(-1)}>Back</BackButton>
        <h1 className="text-2xl font-semibold tracking-tight">{name}</h1>
        {ledger.isError ? (
          <LoadFailure error={failureText(ledger.error)} onRetry={() => void ledger.refetch()} />
        ) : (
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Date</TableHead>
                <TableHead>Journal Entry</TableHead>
                <TableHead className="text-right">Debit</TableHead>
                <TableHead className="text-right">Credit</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {!lines ? (
                <TableMessageRow colSpan={COLUMNS}>Loading…</TableMessageRow>
              ) : lines.length === 0 ? (
                <TableMessageRow colSpan={COLUMNS}>No activity on this account yet.</TableMessageRow>
              ) : (
                lines.map((line, index) => (
                  // An entry may post twice to one account: the position keeps the rows apart.
                  <TableRow key={`${line.entry_id}-${index}`}>
                    <TableCell className="text-muted-foreground">{line.entry_date}</TableCell>
                    <TableCell>
                      <Link to={`/journal/${line.entry_id}`} className="text-primary hover:underline">
                        {line.memo ?? `Entry #${line.entry_id}`}
                      </Link>
                    </TableCell>
                    <MoneyCell cents={line.debit_cents} />
                    <MoneyCell cents={line.credit_cents} />
                  </TableRow>
                ))
              )}
            </TableBody>
            {totals && lines && lines.length > 0 && (
              <TableFooter>
                <TableRow className="font-semibold">
                  <TableCell colSpan={2}>Total</TableCell>
                  <TableCell className="text-right tabular-nums">{formatMoney(totals.debits)}</TableCell>
                  <TableCell className="text-right tabular-nums">{formatMoney(totals.credits)}</TableCell>
                </TableRow>
              </TableFooter>
            )}
          </Table>
        )}
      </CardContent>
    </Card>
  );
}
