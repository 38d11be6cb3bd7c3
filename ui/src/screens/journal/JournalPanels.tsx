// The two panels that post to the journal by hand: a manual entry of any
// number of lines with its running balance line, and a transfer between two
// asset accounts. Each keeps what was typed while closed.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { Plus, Trash2 } from "lucide-react";
import { useState, type FormEvent } from "react";

import { AccountSelect } from "../../components/AccountSelect";
import { Button } from "../../components/ui/button";
import { Field, Refusal } from "../../components/ui/form-field";
import { Input } from "../../components/ui/input";
import { Label } from "../../components/ui/label";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "../../components/ui/sheet";
import { failureText } from "../../gate/errorText";
import { invoke, type FundTransferInput, type NewJournalEntryInput } from "../../lib/commands";
import { formatAmount, postingDate, readAmountEntry } from "../../lib/format";
import { blankJournalLine, readJournalDraft, type TypedJournalLine } from "../../lib/ledger";
import { queryKeys } from "../../lib/queryClient";
import { useCurrentUser } from "../../session/currentUser";

const JOURNAL_LIST_KEY = "journalEntries";

const memoOrNull = (memo: string) => (memo.trim() === "" ? null : memo.trim());

const twoBlankLines = () => [blankJournalLine(), blankJournalLine()];

// What a posting by hand changes: the list, the balances and the ledgers.
function useInvalidateAfterPosting() {
  const client = useQueryClient();
  return () =>
    Promise.all([
      client.invalidateQueries({ queryKey: [JOURNAL_LIST_KEY] }),
      client.invalidateQueries({ queryKey: queryKeys.trialBalance }),
      client.invalidateQueries({ queryKey: ["accountLedger"] }),
    ]);
}

export function NewJournalEntryPanel({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const user = useCurrentUser();
  const invalidate = useInvalidateAfterPosting();
  const [memo, setMemo] = useState("");
  const [lines, setLines] = useState<TypedJournalLine[]>(twoBlankLines);
  const [refusal, setRefusal] = useState<string | null>(null);
  const post = useMutation({
    mutationFn: (input: NewJournalEntryInput) => invoke("create_journal_entry", { input }),
    // The panel closes once the list and balances behind it show the entry.
    onSuccess: async () => {
      await invalidate();
      setMemo("");
      setLines(twoBlankLines());
      onOpenChange(false);
    },
  });
  const draft = readJournalDraft(lines);

  const edit = (index: number, change: Partial<TypedJournalLine>) => {
    setLines((current) => current.map((line, at) => (at === index ? { ...line, ...change } : line)));
    setRefusal(null);
    post.reset();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!draft.lines.ok) {
      setRefusal(draft.lines.message);
      return;
    }
    // Sent even when unbalanced or empty: the program's refusal says why.
    post.mutate({
      entry_date: postingDate(),
      memo: memoOrNull(memo),
      currency: "USD",
      lines: draft.lines.value,
      created_by: user?.id ?? 0,
    });
  };

  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent className="sm:max-w-xl">
        <SheetHeader>
          <SheetTitle>New journal entry</SheetTitle>
          <SheetDescription>Debits and credits must balance before this can post.</SheetDescription>
        </SheetHeader>
        <form onSubmit={submit} className="flex flex-col gap-4">
          <Field id="entry-memo" label="Memo (optional)">
            <Input id="entry-memo" value={memo} onChange={(event) => setMemo(event.target.value)} />
          </Field>

          <div className="flex flex-col gap-2">
            {lines.map((line, index) => (
              <div key={index} className="grid grid-cols-[1fr_6rem_6rem_auto] items-end gap-2">
                <div className="grid gap-2">
                  {index === 0 && <Label htmlFor={`entry-line-${index}-account`}>Account</Label>}
                  <AccountSelect
                    id={`entry-line-${index}-account`}
                    label={`Account of line ${index + 1}`}
                    value={line.accountId}
                    onChange={(accountId) => edit(index, { accountId })}
                  />
                </div>
                <div className="grid gap-2">
                  {index === 0 && <Label htmlFor={`entry-line-${index}-debit`}>Debit</Label>}
                  <Input
                    id={`entry-line-${index}-debit`}
                    aria-label={`Debit of line ${index + 1}`}
                    inputMode="decimal"
                    placeholder="0.00"
                    value={line.debit}
                    onChange={(event) => edit(index, { debit: event.target.value })}
                  />
                </div>
                <div className="grid gap-2">
                  {index === 0 && <Label htmlFor={`entry-line-${index}-credit`}>Credit</Label>}
                  <Input
                    id={`entry-line-${index}-credit`}
                    aria-label={`Credit of line ${index + 1}`}
                    inputMode="decimal"
                    placeholder="0.00"
                    value={line.credit}
                    onChange={(event) => edit(index, { credit: event.target.value })}
                  />
                </div>
                <Button
                  type="button"
                  variant="ghost"
                  size="icon"
                  disabled={lines.length <= 2}
                  onClick={() => setLines((current) => current.filter((_, at) => at !== index))}
                >
                  <Trash2 aria-hidden="true" />
                  <span className="sr-only">{`Remove line ${index + 1}`}</span>
                </Button>
              </div>
            ))}
            <Button
              type="button"
              variant="outline"
              size="sm"
              className="w-fit"
              onClick={() => setLines((current) => [...current, blankJournalLine()])}
            >
              <Plus aria-hidden="true" />
              Add line
            </Button>
          </div>

          <p className="text-sm tabular-nums" data-testid="entry-balance">
            {`Debits: ${formatAmount(draft.debits)} — Credits: ${formatAmount(draft.credits)}`}
            <span className={draft.balanced ? "text-emerald-700 dark:text-emerald-400" : "text-destructive"}>
              {draft.balanced ? " (balanced)" : " (not balanced yet)"}
            </span>
          </p>

          <Refusal text={refusal ?? (post.error ? failureText(post.error) : null)} />
          <div className="flex gap-2">
            <Button type="submit" disabled={post.isPending}>
              {post.isPending ? "Posting…" : "Post entry"}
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

interface TransferFields {
  from: number | null;
  to: number | null;
  amount: string;
  memo: string;
}

const emptyTransfer: TransferFields = { from: null, to: null, amount: "", memo: "" };

export function TransferFundsPanel({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const user = useCurrentUser();
  const invalidate = useInvalidateAfterPosting();
  const [fields, setFields] = useState<TransferFields>(emptyTransfer);
  // Its own manual entry, apart from the one the screen's button opens.
  const [manual, setManual] = useState(false);
  const transfer = useMutation({
    mutationFn: (input: FundTransferInput) => invoke("record_fund_transfer", { input }),
    onSuccess: async () => {
      await invalidate();
      setFields(emptyTransfer);
      onOpenChange(false);
    },
  });

  const edit = (change: Partial<TransferFields>) => {
    setFields((current) => ({ ...current, ...change }));
    transfer.reset();
  };

  const sameAccount = fields.from !== null && fields.from === fields.to;
  const amount = readAmountEntry(fields.amount, { field: "amount" });
  const ready =
    fields.from !== null && fields.to !== null && !sameAccount && amount.ok && amount.value > 0 && !transfer.isPending;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!ready || fields.from === null || fields.to === null || !amount.ok) return;
    transfer.mutate({
      from_account_id: fields.from,
      to_account_id: fields.to,
      amount_cents: amount.value,
      entry_date: postingDate(),
      memo: memoOrNull(fields.memo),
      created_by: user?.id ?? 0,
    });
  };

  return (
    <>
      <Sheet open={open} onOpenChange={onOpenChange}>
        <SheetContent>
          <SheetHeader>
            <SheetTitle>Transfer Funds</SheetTitle>
            <SheetDescription>Move money between your own cash and bank accounts.</SheetDescription>
          </SheetHeader>
          <form onSubmit={submit} className="flex flex-col gap-4">
            <Field id="transfer-from" label="From">
              <AccountSelect id="transfer-from" type="asset" value={fields.from} onChange={(from) => edit({ from })} />
            </Field>
            <Field id="transfer-to" label="To">
              <AccountSelect id="transfer-to" type="asset" value={fields.to} onChange={(to) => edit({ to })} />
              {sameAccount && <p className="text-xs text-destructive">From and To can't be the same account.</p>}
            </Field>
            <Field id="transfer-amount" label="Amount (USD)">
              <Input
                id="transfer-amount"
                inputMode="decimal"
                placeholder="0.00"
                value={fields.amount}
                onChange={(event) => edit({ amount: event.target.value })}
              />
              {!amount.ok && fields.amount.trim() !== "" && <p className="text-xs text-destructive">{amount.message}</p>}
            </Field>
            <Field id="transfer-memo" label="Memo (optional)">
              <Input id="transfer-memo" value={fields.memo} onChange={(event) => edit({ memo: event.target.value })} />
            </Field>
            <Refusal text={transfer.error ? failureText(transfer.error) : null} />
            <div className="flex gap-2">
              <Button type="submit" disabled={!ready}>
                {transfer.isPending ? "Transferring…" : "Transfer"}
              </Button>
              <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
                Cancel
              </Button>
            </div>
            <button
              type="button"
              className="w-fit text-xs text-muted-foreground underline underline-offset-4 hover:text-foreground"
              onClick={() => {
                onOpenChange(false);
                setManual(true);
              }}
            >
              Prefer to enter this as a manual journal entry instead?
            </button>
          </form>
        </SheetContent>
      </Sheet>
      <NewJournalEntryPanel open={manual} onOpenChange={setManual} />
    </>
  );
}
