// One invoice and every step of its life after drafting: editing, deleting
// and sending a draft; payments, with mobile-money notifications offered as
// matches; credit notes against chosen lines; voiding; and printing. Which
// sections show follows the status the program answers.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Printer } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";
import { Link, useNavigate, useParams } from "react-router";

import { AccountSelect } from "../../components/AccountSelect";
import { BackLink } from "../../components/BackLink";
import { Button } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { Refusal } from "../../components/ui/form-field";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import {
  invoke,
  mayRun,
  type AppSettings,
  type InvoiceDetail,
  type PaymentMethod,
  type SmsPaymentNotification,
} from "../../lib/commands";
import { lineAmountCents } from "../../lib/discount";
import { formatAmount, formatBps, formatMoney, formatMoneySignFirst, postingDate, readAmountEntry } from "../../lib/format";
import {
  defaultReceivingAccount,
  invoiceFigures,
  isMissingInvoice,
  isOpen,
  matchReasonLabel,
  methodText,
  postingAccounts,
  readCreditItems,
  readyToPost,
} from "../../lib/invoices";
import { POLL_MS, queryKeys, RETRY_COUNT } from "../../lib/queryClient";
import { senderKey } from "../../lib/register";
import { routeId } from "../../lib/routeId";
import { useSettings } from "../../lib/settings";
import { cn } from "../../lib/utils";
import { PrintableInvoice } from "../../print/PrintableInvoice";
import { useCurrentUser } from "../../session/currentUser";
import { INVOICE_LIST_KEY, InvoiceEditor } from "./InvoiceEditor";
import { DefaultsNotice, InvoiceStatusBadge } from "./InvoicesScreen";

export function InvoiceDetailScreen() {
  const invoiceId = routeId(useParams().id);
  const detail = useQuery({
    queryKey: queryKeys.invoice(invoiceId),
    queryFn: () => invoke("get_invoice_detail", { invoiceId }),
    enabled: invoiceId !== 0,
    // Asking again does not make a missing invoice appear.
    retry: (failures, error) => failures < RETRY_COUNT && !isMissingInvoice(error, invoiceId),
  });

  let body;
  if (invoiceId !== 0 && detail.isPending) body = <p className="text-sm text-muted-foreground">Loading…</p>;
  else if (invoiceId === 0 || isMissingInvoice(detail.error, invoiceId) || (!detail.isError && !detail.data)) {
    body = <p className="text-sm text-muted-foreground">Invoice not found.</p>;
  } else if (!detail.data) {
    // Not a missing invoice: saying so would have someone make it again.
    body = <LoadFailure error={failureText(detail.error)} onRetry={() => void detail.refetch()} />;
  } else {
    body = (
      <>
        {/* A later read failed: the invoice as last read stays, with the reason it may be out of date. */}
        {detail.isError && <Refusal text={failureText(detail.error)} />}
        <InvoiceDetailBody invoice={detail.data} />
      </>
    );
  }
  return (
    <Card>
      <CardContent className="flex flex-col gap-6 pt-6">{body}</CardContent>
    </Card>
  );
}

// Everything an invoice's postings change.
function useInvalidateAfterPosting(invoice: InvoiceDetail) {
  const client = useQueryClient();
  return (...extra: (readonly unknown[])[]) =>
    Promise.all(
      [
        queryKeys.invoice(invoice.id),
        [INVOICE_LIST_KEY],
        queryKeys.customers,
        queryKeys.customerDetail(invoice.customer_id),
        queryKeys.trialBalance,
        ...extra,
      ].map((queryKey) => client.invalidateQueries({ queryKey })),
    );
}

function InvoiceDetailBody({ invoice }: { invoice: InvoiceDetail }) {
  const settings = useSettings();
  const role = useCurrentUser()?.role;
  const [printing, setPrinting] = useState(false);
  const figures = invoiceFigures(invoice);
  const ready = readyToPost(settings.data, invoice);
  const taxLabel = settings.data?.tax_label || "Tax";
  const creditable = invoice.status === "sent" || invoice.status === "paid" || invoice.status === "overdue";

  return (
    <>
      <BackLink to="/invoices">Back to Invoices</BackLink>
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold tracking-tight">{`Invoice #${invoice.id} — ${invoice.customer_name}`}</h1>
          <p className="text-sm text-muted-foreground">
            {invoice.invoice_date}
            {invoice.due_date && ` · due ${invoice.due_date}`}
          </p>
        </div>
        <div className="flex items-center gap-2">
          <Button variant="outline" size="sm" onClick={() => setPrinting(true)}>
            <Printer aria-hidden="true" />
            Print
          </Button>
          <InvoiceStatusBadge status={invoice.status} />
        </div>
      </div>

      {invoice.status === "draft" && <DraftActions invoice={invoice} />}

      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>Description</TableHead>
            <TableHead className="text-right">Qty</TableHead>
            <TableHead className="text-right">Unit Price</TableHead>
            <TableHead className="text-right">Line Total</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {invoice.items.map((item) => (
            <TableRow key={item.id}>
              <TableCell>
                <div>{item.product_name ?? item.description}</div>
                {item.product_name && item.description && (
                  <div className="text-xs text-muted-foreground">{item.description}</div>
                )}
              </TableCell>
              <TableCell className="text-right tabular-nums">{item.qty}</TableCell>
              <TableCell className="text-right tabular-nums">{formatMoney(item.unit_price_cents)}</TableCell>
              <TableCell className="text-right tabular-nums">{formatMoney(lineAmountCents(item.unit_price_cents, item.qty))}</TableCell>
            </TableRow>
          ))}
        </TableBody>
        <TableFooter>
          <FooterRow label="Subtotal" value={formatMoney(figures.subtotal)} strong />
          {invoice.discount_cents > 0 && (
            <FooterRow label="Discount" value={formatMoneySignFirst(-invoice.discount_cents)} className="text-destructive" />
          )}
          {figures.tax > 0 && (
            <FooterRow
              label={invoice.tax_rate_bps !== 0 ? `${taxLabel} (${formatBps(invoice.tax_rate_bps)})` : taxLabel}
              value={formatMoney(figures.tax)}
            />
          )}
          <FooterRow label="Total" value={formatMoney(invoice.total_cents)} strong />
          <FooterRow label="Paid" value={formatMoney(invoice.amount_paid_cents)} />
          {invoice.amount_credited_cents > 0 && (
            <FooterRow label="Credited" value={formatMoney(invoice.amount_credited_cents)} />
          )}
          <FooterRow label="Balance" value={formatMoney(figures.balance)} strong />
        </TableFooter>
      </Table>

      {invoice.payments.length > 0 && (
        <section className="flex flex-col gap-2">
          <h2 className="text-lg font-semibold">Payment History</h2>
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Date</TableHead>
                <TableHead>Method</TableHead>
                <TableHead>Reference</TableHead>
                <TableHead className="text-right">Amount</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {invoice.payments.map((payment, index) => (
                <TableRow key={index}>
                  <TableCell>{payment.payment_date}</TableCell>
                  <TableCell>{methodText(payment.method)}</TableCell>
                  <TableCell className="text-muted-foreground">{payment.reference_number ?? "—"}</TableCell>
                  <TableCell className="text-right tabular-nums">{formatMoney(payment.amount_cents)}</TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </section>
      )}

      {invoice.credit_notes.length > 0 && (
        <section className="flex flex-col gap-2">
          <h2 className="text-lg font-semibold">Credit Note History</h2>
          {invoice.credit_notes.map((note) => (
            <div key={note.id} className="rounded-md border p-3 text-sm">
              <div className="flex items-center justify-between gap-2">
                <span>
                  {note.credit_date}
                  {note.reason && ` — "${note.reason}"`}
                </span>
                {note.journal_entry_id != null && mayRun("get_journal_entry_detail", role) && (
                  <Button variant="outline" size="sm" asChild>
                    <Link to={`/journal/${note.journal_entry_id}`}>View journal entry</Link>
                  </Button>
                )}
              </div>
              <ul className="mt-1 list-disc pl-5">
                {note.items.map((item, index) => (
                  <li key={index}>{`${item.qty}× ${item.product_name ?? item.description}`}</li>
                ))}
              </ul>
            </div>
          ))}
        </section>
      )}

      {creditable && mayRun("record_credit_note", role) && <CreditNoteSection invoice={invoice} ready={ready} />}

      {invoice.status === "draft" && <SendSection invoice={invoice} ready={ready} />}

      {invoice.status === "sent" && <PaymentSection invoice={invoice} ready={ready} settings={settings.data} />}

      <PrintDialog invoice={invoice} open={printing} onOpenChange={setPrinting} taxLabel={taxLabel} />
    </>
  );
}

function FooterRow({ label, value, strong, className }: { label: string; value: string; strong?: boolean; className?: string }) {
  return (
    <TableRow className={cn(strong && "font-semibold", className)}>
      <TableCell colSpan={3} className="text-right">
        {label}
      </TableCell>
      <TableCell className="text-right tabular-nums">{value}</TableCell>
    </TableRow>
  );
}

function DraftActions({ invoice }: { invoice: InvoiceDetail }) {
  const client = useQueryClient();
  const navigate = useNavigate();
  const [editing, setEditing] = useState(false);
  const remove = useMutation({
    mutationFn: () => invoke("delete_draft_invoice", { invoice_id: invoice.id }),
    onSuccess: async () => {
      await client.invalidateQueries({ queryKey: [INVOICE_LIST_KEY] });
      await navigate("/invoices");
    },
  });
  return (
    <div className="flex justify-end gap-2">
      <Button variant="outline" size="sm" onClick={() => setEditing(true)}>
        Edit invoice
      </Button>
      <Button
        variant="destructive"
        size="sm"
        disabled={remove.isPending}
        onClick={() => {
          if (window.confirm("Delete this draft invoice? This cannot be undone.")) remove.mutate();
        }}
      >
        {remove.isPending ? "Deleting…" : "Delete draft"}
      </Button>
      <InvoiceEditor open={editing} onOpenChange={setEditing} invoice={invoice} />
    </div>
  );
}

function SendSection({ invoice, ready }: { invoice: InvoiceDetail; ready: boolean }) {
  const settings = useSettings();
  const user = useCurrentUser();
  const invalidate = useInvalidateAfterPosting(invoice);
  const send = useMutation({
    mutationFn: () => {
      const accounts = postingAccounts(settings.data);
      if (!accounts) throw new Error("some default accounts aren't set yet");
      return invoke("send_invoice", {
        input: { invoice_id: invoice.id, entry_date: postingDate(), ...accounts, created_by: user?.id ?? 0 },
      });
    },
    onSuccess: () => invalidate(queryKeys.products),
  });
  return (
    <section className="flex flex-col gap-2">
      {!ready && <DefaultsNotice>Some default accounts aren't set yet.</DefaultsNotice>}
      <Refusal text={send.error ? failureText(send.error) : null} />
      <Button className="w-fit" disabled={!ready || send.isPending} onClick={() => send.mutate()}>
        {send.isPending ? "Sending…" : "Send this invoice"}
      </Button>
    </section>
  );
}

function CreditNoteSection({ invoice, ready }: { invoice: InvoiceDetail; ready: boolean }) {
  const settings = useSettings();
  const user = useCurrentUser();
  const invalidate = useInvalidateAfterPosting(invoice);
  const [typed, setTyped] = useState<Record<number, string>>({});
  const [reason, setReason] = useState("");
  const [refusal, setRefusal] = useState<string | null>(null);
  const credit = useMutation({
    mutationFn: (items: { invoice_item_id: number; qty: number }[]) => {
      const accounts = postingAccounts(settings.data);
      if (!accounts) throw new Error("some default accounts aren't set yet");
      return invoke("record_credit_note", {
        input: {
          invoice_id: invoice.id,
          items,
          reason: reason.trim() === "" ? null : reason.trim(),
          entry_date: postingDate(),
          ...accounts,
          created_by: user?.id ?? 0,
        },
      });
    },
    // The form clears once the figures above it show the credit.
    onSuccess: async () => {
      await invalidate(queryKeys.products);
      setTyped({});
      setReason("");
    },
  });
  const items = readCreditItems(invoice, typed);
  const any = items.ok ? items.value.length > 0 : Object.values(typed).some((text) => text.trim() !== "");

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!ready) return;
    if (!items.ok) {
      setRefusal(items.message);
      return;
    }
    if (items.value.length === 0) return;
    credit.mutate(items.value);
  };

  const edit = (change: () => void) => {
    change();
    setRefusal(null);
    credit.reset();
  };

  return (
    <form onSubmit={submit} className="flex flex-col gap-3 rounded-lg border p-4" aria-label="Issue a credit note">
      <h2 className="text-lg font-semibold">Issue a credit note</h2>
      <p className="text-sm text-muted-foreground">
        Reverses specific items from this invoice — the customer's balance adjusts by the credited amount, whether they
        still owe money or the credit puts them ahead.
      </p>
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>Item</TableHead>
            <TableHead className="text-right">Billed</TableHead>
            <TableHead className="text-right">Already credited</TableHead>
            <TableHead className="text-right">Credit qty</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {invoice.items.map((item) => {
            const name = item.product_name ?? item.description;
            const credited = item.credited_qty ?? 0;
            return (
              <TableRow key={item.id}>
                <TableCell>{name}</TableCell>
                <TableCell className="text-right tabular-nums">{item.qty}</TableCell>
                <TableCell className={cn("text-right tabular-nums", credited === 0 && "text-muted-foreground")}>
                  {credited}
                </TableCell>
                <TableCell className="text-right">
                  {item.qty - credited > 0 ? (
                    <Input
                      aria-label={`Credit qty of ${name}`}
                      className="ml-auto h-8 w-20 text-right"
                      inputMode="numeric"
                      placeholder="0"
                      value={typed[item.id] ?? ""}
                      onChange={(event) => {
                        const text = event.target.value;
                        edit(() => setTyped((current) => ({ ...current, [item.id]: text })));
                      }}
                    />
                  ) : (
                    <span className="text-sm text-muted-foreground">fully credited</span>
                  )}
                </TableCell>
              </TableRow>
            );
          })}
        </TableBody>
      </Table>
      <Input
        aria-label="Reason"
        placeholder="Reason (optional)"
        value={reason}
        onChange={(event) => {
          const text = event.target.value;
          edit(() => setReason(text));
        }}
      />
      {!ready && <p className="text-xs text-amber-700 dark:text-amber-200">Some default accounts aren't configured yet.</p>}
      <Refusal text={refusal ?? (credit.error ? failureText(credit.error) : null)} />
      <Button type="submit" className="w-fit" disabled={!ready || !any || credit.isPending}>
        {credit.isPending ? "Processing…" : "Issue credit note"}
      </Button>
    </form>
  );
}

function PaymentSection({
  invoice,
  ready,
  settings,
}: {
  invoice: InvoiceDetail;
  ready: boolean;
  settings: AppSettings | undefined;
}) {
  const user = useCurrentUser();
  const role = user?.role;
  const invalidate = useInvalidateAfterPosting(invoice);
  const [amount, setAmount] = useState("");
  const [reference, setReference] = useState("");
  const [method, setMethod] = useState<PaymentMethod>("cash");
  const [account, setAccount] = useState<number | null>(null);
  const [chosen, setChosen] = useState<number | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const figures = invoiceFigures(invoice);

  // The receiving account follows the method's default when Settings names one.
  const settingsRead = settings !== undefined;
  useEffect(() => {
    const preset = defaultReceivingAccount(settings, method);
    if (preset != null) setAccount(preset);
    // Only on a change of method and on the settings' first arrival.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [method, settingsRead]);

  const candidates = useQuery({
    queryKey: queryKeys.invoicePaymentCandidates(invoice.id, figures.balance),
    queryFn: () => invoke("get_invoice_payment_candidates", { invoice_id: invoice.id, balance_cents: figures.balance }),
    enabled: isOpen(invoice),
    refetchInterval: POLL_MS.invoicePaymentCandidates,
  });

  const arSet = settings?.default_ar_account_id != null;
  const pay = useMutation({
    mutationFn: (amountCents: number) =>
      invoke("record_payment", {
        input: {
          invoice_id: invoice.id,
          payment_date: postingDate(),
          amount_cents: amountCents,
          currency: "USD",
          method,
          ar_account_id: settings!.default_ar_account_id!,
          payment_account_id: account!,
          created_by: user?.id ?? 0,
          matched_notification_id: chosen,
          reference_number: reference.trim() === "" ? null : reference.trim(),
        },
      }),
    // The form clears once the figures above it show the payment.
    onSuccess: async () => {
      await invalidate(queryKeys.pendingSmsPayments, ["mobileMoneyTransactions"]);
      setAmount("");
      setReference("");
      setChosen(null);
    },
  });

  const reset = () => {
    setRefusal(null);
    pay.reset();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (amount.trim() === "" || !arSet || account === null) return;
    const cents = readAmountEntry(amount, { field: "amount" });
    if (!cents.ok) {
      setRefusal(cents.message);
      return;
    }
    pay.mutate(cents.value);
  };

  const use = (candidate: SmsPaymentNotification) => {
    setChosen(candidate.id);
    setAmount(formatAmount(candidate.amount_cents));
    setMethod("mobile_money");
    setReference(candidate.sender_number);
    reset();
  };

  const offered = candidates.data ?? [];

  return (
    <>
      <form onSubmit={submit} className="flex flex-col gap-3 rounded-lg border p-4" aria-label="Record a payment">
        <div className="flex items-center justify-between gap-2">
          <h2 className="text-lg font-semibold">Record a payment</h2>
          {mayRun("void_invoice", role) && <VoidButton invoice={invoice} ready={ready} />}
        </div>
        <div className="flex flex-wrap items-end gap-2">
          <Input
            aria-label="Amount"
            className="w-32"
            inputMode="decimal"
            placeholder="Amount"
            value={amount}
            onChange={(event) => {
              setAmount(event.target.value);
              // A typed amount is no longer the notification's.
              setChosen(null);
              reset();
            }}
          />
          <Input
            aria-label="Reference"
            className="w-48"
            placeholder="Reference (optional)"
            value={reference}
            onChange={(event) => {
              setReference(event.target.value);
              reset();
            }}
          />
          <div className="w-40">
            <Select
              value={method}
              onValueChange={(next) => {
                setMethod(next as PaymentMethod);
                reset();
              }}
            >
              <SelectTrigger aria-label="Method">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="cash">Cash</SelectItem>
                <SelectItem value="mobile_money">Mobile money</SelectItem>
              </SelectContent>
            </Select>
          </div>
          <div className="grid w-48 gap-1">
            <label htmlFor="payment-account" className="text-xs text-muted-foreground">
              Received into
            </label>
            <AccountSelect
              id="payment-account"
              type="asset"
              value={account}
              onChange={(next) => {
                setAccount(next);
                reset();
              }}
            />
          </div>
          <Button type="submit" disabled={amount.trim() === "" || !arSet || account === null || pay.isPending}>
            {pay.isPending ? "Recording…" : "Record payment"}
          </Button>
        </div>
        {(!arSet || account === null) && (
          <p className="text-xs text-amber-700 dark:text-amber-200">No account selected for this payment yet.</p>
        )}
        <Refusal text={refusal ?? (pay.error ? failureText(pay.error) : null)} />
      </form>

      {offered.length > 0 && (
        <section className="flex flex-col gap-2 rounded-lg border border-emerald-200 bg-emerald-50 p-4 dark:border-emerald-800 dark:bg-emerald-800/30">
          <h2 className="font-semibold text-emerald-800 dark:text-emerald-200">
            {offered.length === 1 ? "Matching payment received:" : "Matching payments received:"}
          </h2>
          {offered.map((candidate) => (
            <div key={candidate.id} className="flex items-center justify-between gap-2 text-sm">
              <div>
                <div>
                  {`${formatMoney(candidate.amount_cents)} — key/last-2: `}
                  <strong>{senderKey(candidate.sender_number)}</strong>
                </div>
                <div className="text-xs text-muted-foreground">
                  {`${candidate.sms_timestamp} · ${matchReasonLabel(candidate.match_reason)}`}
                </div>
              </div>
              <Button size="sm" variant={chosen === candidate.id ? "default" : "outline"} onClick={() => use(candidate)}>
                {chosen === candidate.id ? "Selected ✓" : "Use this payment"}
              </Button>
            </div>
          ))}
        </section>
      )}
    </>
  );
}

function VoidButton({ invoice, ready }: { invoice: InvoiceDetail; ready: boolean }) {
  const settings = useSettings();
  const user = useCurrentUser();
  const invalidate = useInvalidateAfterPosting(invoice);
  const voiding = useMutation({
    mutationFn: () => {
      const accounts = postingAccounts(settings.data);
      if (!accounts) throw new Error("some default accounts aren't set yet");
      return invoke("void_invoice", {
        input: { invoice_id: invoice.id, entry_date: postingDate(), ...accounts, created_by: user?.id ?? 0 },
      });
    },
    onSuccess: () => invalidate(queryKeys.products),
  });
  return (
    <div className="flex flex-col items-end gap-1">
      <Button
        type="button"
        variant="destructive"
        size="sm"
        disabled={!ready || voiding.isPending}
        onClick={() => {
          if (!postingAccounts(settings.data)) return;
          if (window.confirm("Void this invoice? This reverses everything it posted — revenue, AR, and any stock/cost impact.")) {
            voiding.mutate();
          }
        }}
      >
        {voiding.isPending ? "Voiding…" : "Void invoice"}
      </Button>
      <Refusal text={voiding.error ? failureText(voiding.error) : null} />
    </div>
  );
}

function PrintDialog({
  invoice,
  open,
  onOpenChange,
  taxLabel,
}: {
  invoice: InvoiceDetail;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  taxLabel: string;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>{`Invoice #${invoice.id}`}</DialogTitle>
        </DialogHeader>
        {open && (
          <PrintableInvoice
            invoiceId={invoice.id}
            customerName={invoice.customer_name}
            invoiceDate={invoice.invoice_date}
            dueDate={invoice.due_date}
            items={invoice.items.map((item) => ({
              description: item.product_name ?? item.description,
              qty: item.qty,
              unitPriceCents: item.unit_price_cents,
            }))}
            discountCents={invoice.discount_cents}
            taxCents={invoice.tax_cents ?? 0}
            taxRateBps={invoice.tax_rate_bps ?? 0}
            taxLabel={taxLabel}
            totalCents={invoice.total_cents}
            amountPaidCents={invoice.amount_paid_cents}
            amountCreditedCents={invoice.amount_credited_cents}
            onClose={() => onOpenChange(false)}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}
