// The chart of accounts grouped by type, each account's balance on its normal
// side from the trial balance, and the panel that adds an account.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { useState, type FormEvent } from "react";
import { Link } from "react-router";

import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { Field, Refusal } from "../../components/ui/form-field";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "../../components/ui/sheet";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { invoke, type Account, type AccountType, type TrialBalanceRow } from "../../lib/commands";
import { countText, formatMoney } from "../../lib/format";
import {
  ACCOUNT_TYPES,
  accountBalanceCents,
  capitalised,
  groupAccounts,
  useAccounts,
  useTrialBalance,
} from "../../lib/ledger";
import { queryKeys } from "../../lib/queryClient";
import { cn } from "../../lib/utils";

const COLUMNS = 3;

export function ChartOfAccountsScreen() {
  const accounts = useAccounts();
  const trial = useTrialBalance();
  const [adding, setAdding] = useState(false);
  // No balances but those of a read that answered: an unread or refused
  // trial balance is not 0.00, nor is one that failed since it last answered.
  const rows = trial.data && !trial.isError ? new Map(trial.data.map((row) => [row.account_id, row])) : null;
  const list = accounts.data;

  return (
    <Card>
      <CardContent className="flex flex-col gap-4 pt-6">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">Chart of Accounts</h1>
            <p className="text-sm text-muted-foreground">{list ? countText(list.length, "account") : "Loading…"}</p>
          </div>
          <Button onClick={() => setAdding(true)}>
            <Plus aria-hidden="true" />
            Add account
          </Button>
        </div>

        {accounts.isError ? (
          <LoadFailure error={failureText(accounts.error)} onRetry={() => void accounts.refetch()} />
        ) : (
          <>
            {trial.isError && (
              <LoadFailure className="py-4" error={failureText(trial.error)} onRetry={() => void trial.refetch()} />
            )}
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>Name</TableHead>
                  <TableHead>Type</TableHead>
                  <TableHead className="text-right">Balance</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {!list ? (
                  <TableMessageRow colSpan={COLUMNS}>Loading accounts…</TableMessageRow>
                ) : list.length === 0 ? (
                  <TableMessageRow colSpan={COLUMNS}>No accounts yet — add your first one above.</TableMessageRow>
                ) : (
                  groupAccounts(list).map((group) => (
                    <GroupRows key={group.type} heading={group.heading} accounts={group.accounts} rows={rows} />
                  ))
                )}
              </TableBody>
            </Table>
          </>
        )}
      </CardContent>
      <AddAccountPanel open={adding} onOpenChange={setAdding} />
    </Card>
  );
}

function GroupRows({
  heading,
  accounts,
  rows,
}: {
  heading: string;
  accounts: Account[];
  // Null while the trial balance is unread or could not be read.
  rows: Map<number, TrialBalanceRow> | null;
}) {
  return (
    <>
      <TableRow className="bg-muted/50 hover:bg-muted/50">
        <TableCell colSpan={COLUMNS} className="text-xs font-semibold tracking-wide text-muted-foreground uppercase">
          {`${heading} (${accounts.length})`}
        </TableCell>
      </TableRow>
      {accounts.map((account) => {
        const balance = rows && accountBalanceCents(account.account_type, rows.get(account.id));
        return (
          <TableRow key={account.id}>
            <TableCell>
              <Link to={`/accounts/${account.id}`} className="text-primary hover:underline">
                {account.name}
              </Link>
            </TableCell>
            <TableCell>
              <Badge variant="outline">{capitalised(account.account_type)}</Badge>
            </TableCell>
            {balance === null ? (
              <TableCell className="text-right text-muted-foreground">—</TableCell>
            ) : (
              <TableCell className={cn("text-right tabular-nums", balance < 0 && "text-destructive")}>
                {formatMoney(balance)}
              </TableCell>
            )}
          </TableRow>
        );
      })}
    </>
  );
}

function AddAccountPanel({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const client = useQueryClient();
  // Kept while the panel is closed, so closing it loses nothing typed.
  const [name, setName] = useState("");
  const [type, setType] = useState<AccountType>("asset");
  const add = useMutation({
    mutationFn: (input: { name: string; account_type: AccountType }) => invoke("create_account", { input }),
    // Closes once the chart behind it lists the new account.
    onSuccess: async () => {
      await client.invalidateQueries({ queryKey: queryKeys.accounts });
      setName("");
      setType("asset");
      onOpenChange(false);
    },
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed === "") return;
    add.mutate({ name: trimmed, account_type: type });
  };

  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent>
        <SheetHeader>
          <SheetTitle>New account</SheetTitle>
          <SheetDescription>Add a new entry to your chart of accounts.</SheetDescription>
        </SheetHeader>
        <form onSubmit={submit} className="flex flex-col gap-4">
          <Field id="account-name" label="Name">
            <Input id="account-name" placeholder="e.g. Cash" value={name} onChange={(event) => setName(event.target.value)} />
          </Field>
          <Field id="account-type" label="Type">
            <Select value={type} onValueChange={(chosen) => setType(chosen as AccountType)}>
              <SelectTrigger id="account-type">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {ACCOUNT_TYPES.map((each) => (
                  <SelectItem key={each} value={each}>
                    {capitalised(each)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </Field>
          {add.error && <Refusal text={failureText(add.error)} />}
          <div className="flex gap-2">
            <Button type="submit" disabled={add.isPending}>
              {add.isPending ? "Adding…" : "Add account"}
            </Button>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
          </div>
        </form>
      </SheetContent>
    </Sheet>
  );
}
