// One point-of-sale sale: its lines and totals, the refunds made against it,
// and the form that refunds part or all of it. Every role sees the sale and
// its refunds; the refund form, with its quantity column, and the links to
// journal entries only a role the program lets use them.
import { ArrowLeft, ArrowUpRight } from "lucide-react";
import { useState } from "react";
import { Link, useNavigate, useParams } from "react-router";

import { Button, buttonClasses } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { Field, Refusal } from "../../components/ui/form-field";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import {
  Table,
  TableBody,
  TableCell,
  TableFooter,
  TableHead,
  TableHeader,
  TableRow,
} from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { mayRun, type Refund, type SaleDetail } from "../../lib/commands";
import { formatBps, formatMoney, formatMoneySignFirst, postingDate } from "../../lib/format";
import {
  defaultRefundAccount,
  refundInput,
  refundLines,
  refundReady,
  refundReceiptLines,
  remainingQuantity,
  saleSubtotalCents,
  useRecordRefund,
  useSaleDetail,
  type TypedRefundQuantities,
} from "../../lib/refunds";
import { routeId } from "../../lib/routeId";
import { taxLabel, useSettings } from "../../lib/settings";
import { RefundReceipt } from "../../print/RefundReceipt";
import { useCurrentUser } from "../../session/currentUser";
import { AccountSelect, Warning } from "../products/parts";

export function SaleDetailScreen() {
  const saleId = routeId(useParams().id);
  const detail = useSaleDetail(saleId);

  if (saleId !== 0 && detail.isPending) return <p className="text-sm text-muted-foreground">Loading…</p>;
  // A read that failed is not a sale that does not exist.
  if (detail.isError && !detail.data) {
    return <LoadFailure error={failureText(detail.error)} onRetry={() => void detail.refetch()} />;
  }
  if (saleId === 0 || !detail.data) return <p className="text-sm text-muted-foreground">Sale not found.</p>;
  return (
    <>
      {/* A later read failed: the sale as last read stays, with the reason it may be out of date. */}
      {detail.isError && <Refusal text={failureText(detail.error)} />}
      <SaleDetailCard sale={detail.data} />
    </>
  );
}

const paidBy = (method: SaleDetail["payment_method"]) => (method === "cash" ? "cash" : "mobile money");

function SaleDetailCard({ sale }: { sale: SaleDetail }) {
  const navigate = useNavigate();
  const settings = useSettings();
  const role = useCurrentUser()?.role;
  const mayRefund = mayRun("record_refund", role);
  const refunds = sale.refunds ?? [];
  // Typed in the items table, sent by the refund form under it.
  const [typed, setTyped] = useState<TypedRefundQuantities>({});
  const onType = (index: number, text: string) => setTyped((was) => ({ ...was, [index]: text }));
  const [receipt, setReceipt] = useState<Refund | null>(null);

  return (
    <Card>
      <CardContent className="flex flex-col gap-6 pt-6">
        <Button
          variant="ghost"
          className="w-fit gap-2 px-0 text-muted-foreground hover:bg-transparent hover:text-foreground"
          onClick={() => void navigate(-1)}
        >
          <span className="flex size-8 items-center justify-center rounded-full border">
            <ArrowLeft aria-hidden="true" className="size-4" />
          </span>
          Back
        </Button>

        <div>
          <h1 className="text-2xl font-semibold tracking-tight">{`Sale #${sale.id}`}</h1>
          <p className="text-sm text-muted-foreground">
            {`${sale.sale_date} — paid by ${paidBy(sale.payment_method)}` +
              (sale.reference_number ? ` (ref: ${sale.reference_number})` : "")}
          </p>
        </div>

        <SaleItems sale={sale} taxName={taxLabel(settings.data)} refundable={mayRefund} typed={typed} onType={onType} />
        {refunds.length > 0 && (
          <RefundHistory refunds={refunds} onPrint={setReceipt} journal={mayRun("get_journal_entry_detail", role)} />
        )}
        {mayRefund && <RefundForm sale={sale} typed={typed} onSent={() => setTyped({})} />}

        <Dialog open={receipt !== null} onOpenChange={(open) => !open && setReceipt(null)}>
          <DialogContent className="sm:max-w-sm">
            <DialogHeader>
              <DialogTitle>Refund Receipt</DialogTitle>
            </DialogHeader>
            {receipt && (
              <RefundReceipt
                refundId={receipt.id}
                saleId={sale.id}
                date={receipt.refund_date}
                reason={receipt.reason}
                items={refundReceiptLines(receipt, sale)}
                grossCents={receipt.gross_cents ?? 0}
                discountCents={receipt.discount_cents ?? 0}
                taxCents={receipt.tax_cents ?? 0}
                totalCents={receipt.total_cents ?? 0}
                taxLabel={taxLabel(settings.data)}
                taxRateBps={sale.tax_rate_bps}
                onClose={() => setReceipt(null)}
              />
            )}
          </DialogContent>
        </Dialog>
      </CardContent>
    </Card>
  );
}

function SaleItems({
  sale,
  taxName,
  refundable,
  typed,
  onType,
}: {
  sale: SaleDetail;
  taxName: string;
  // With the "Refund qty" column of the refund form.
  refundable: boolean;
  typed: TypedRefundQuantities;
  onType: (index: number, text: string) => void;
}) {
  return (
    <Table>
      <TableHeader>
        <TableRow>
          <TableHead>Product</TableHead>
          <TableHead className="text-right">Qty</TableHead>
          <TableHead className="text-right">Unit price</TableHead>
          {refundable && <TableHead className="text-right">Refund qty</TableHead>}
          <TableHead className="text-right">Line total</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {sale.items.map((item, index) => (
          <TableRow key={index}>
            <TableCell className="font-medium">{item.product_name}</TableCell>
            <TableCell className="text-right tabular-nums">{item.qty}</TableCell>
            <TableCell className="text-right tabular-nums">{formatMoney(item.unit_price_cents)}</TableCell>
            {refundable && (
              <TableCell className="text-right">
                {remainingQuantity(item) > 0 ? (
                  <Input
                    aria-label={`Refund qty for ${item.product_name}`}
                    className="ml-auto h-8 w-20 text-right"
                    inputMode="numeric"
                    placeholder="0"
                    value={typed[index] ?? ""}
                    onChange={(event) => onType(index, event.target.value)}
                  />
                ) : (
                  <span className="text-sm text-muted-foreground">fully refunded</span>
                )}
              </TableCell>
            )}
            <TableCell className="text-right tabular-nums">{formatMoney(item.line_total_cents)}</TableCell>
          </TableRow>
        ))}
      </TableBody>
      <TableFooter>
        <TotalRow refundable={refundable} label="Subtotal" strong>
          {formatMoney(saleSubtotalCents(sale))}
        </TotalRow>
        {sale.discount_cents > 0 && (
          <TotalRow refundable={refundable} label="Discount" className="text-destructive">
            {formatMoneySignFirst(-sale.discount_cents)}
          </TotalRow>
        )}
        {sale.tax_cents > 0 && (
          <TotalRow refundable={refundable} label={`${taxName} (${formatBps(sale.tax_rate_bps)})`}>{formatMoney(sale.tax_cents)}</TotalRow>
        )}
        <TotalRow refundable={refundable} label="Total" strong>
          {formatMoney(sale.total_cents)}
        </TotalRow>
      </TableFooter>
    </Table>
  );
}

function TotalRow({
  refundable,
  label,
  strong = false,
  className,
  children,
}: {
  refundable: boolean;
  label: string;
  strong?: boolean;
  className?: string;
  children: string;
}) {
  const weight = strong ? "font-semibold" : "";
  return (
    <TableRow>
      <TableCell colSpan={3} className={weight}>
        {label}
      </TableCell>
      {refundable && <TableCell />}
      <TableCell className={`text-right tabular-nums ${weight} ${className ?? ""}`}>{children}</TableCell>
    </TableRow>
  );
}

function refundHeadline(refund: Refund): string {
  let line = refund.refund_date;
  if (refund.reason) line += ` — "${refund.reason}"`;
  const total = refund.total_cents ?? 0;
  if (total > 0) line += ` · ${formatMoneySignFirst(-total)}`;
  return line;
}

function RefundHistory({
  refunds,
  onPrint,
  journal,
}: {
  refunds: Refund[];
  onPrint: (refund: Refund) => void;
  // Whether the user may open the refunds' journal entries.
  journal: boolean;
}) {
  return (
    <section className="flex flex-col gap-3" aria-label="Refund History">
      <h2 className="text-lg font-semibold">Refund History</h2>
      {refunds.map((refund) => (
        <div key={refund.id} className="flex flex-col gap-2 rounded-lg border p-3" data-refund-id={refund.id}>
          <div className="flex flex-wrap items-center justify-between gap-2">
            <p className="font-medium">{refundHeadline(refund)}</p>
            <div className="flex items-center gap-2">
              <Button variant="outline" size="sm" onClick={() => onPrint(refund)}>
                Print receipt
              </Button>
              {journal && refund.journal_entry_id !== null && (
                <Link to={`/journal/${refund.journal_entry_id}`} className={buttonClasses("outline", "sm")}>
                  View journal entry
                  <ArrowUpRight aria-hidden="true" />
                </Link>
              )}
            </div>
          </div>
          <ul className="text-sm text-muted-foreground">
            {refund.items.map((item, index) => (
              <li key={index}>{`${item.qty} × ${item.product_name}`}</li>
            ))}
          </ul>
        </div>
      ))}
    </section>
  );
}

function RefundForm({ sale, typed, onSent }: { sale: SaleDetail; typed: TypedRefundQuantities; onSent: () => void }) {
  const settings = useSettings();
  const user = useCurrentUser();
  const refund = useRecordRefund(sale.id);
  const [reason, setReason] = useState("");
  // Until the user picks one, the account the sale was paid into.
  const [chosenAccount, setChosenAccount] = useState<number | null>(null);
  const refundAccount = chosenAccount ?? defaultRefundAccount(sale, settings.data);

  const ready = refundReady(settings.data, refundAccount);
  const lines = refundLines(sale.items, typed);
  const canSend = ready && lines.ok && lines.value.length > 0 && !refund.isPending;

  const send = () => {
    if (!canSend || !settings.data || refundAccount === null) return;
    const input = refundInput(
      { saleId: sale.id, lines: lines.value, reason, refundAccount, entryDate: postingDate(), userId: user?.id ?? null },
      settings.data,
    );
    refund.mutate(input, {
      onSuccess: () => {
        onSent();
        setReason("");
      },
    });
  };

  return (
    <section className="flex flex-col gap-3" aria-label="Process a refund">
      <h2 className="text-lg font-semibold">Process a refund</h2>
      <div className="grid gap-4 sm:grid-cols-2">
        <Field id="refund-account" label="Refund from">
          <AccountSelect id="refund-account" type="asset" value={refundAccount} onChange={setChosenAccount} />
        </Field>
        <Field id="refund-reason" label="Reason (optional)">
          <Input id="refund-reason" value={reason} onChange={(event) => setReason(event.target.value)} />
        </Field>
      </div>
      {!ready && (
        <Warning>
          Some default accounts aren't configured yet.{" "}
          <Link to="/settings" className="underline underline-offset-4">
            Open Settings
          </Link>
        </Warning>
      )}
      {!lines.ok && <Refusal text={lines.message} />}
      <Refusal text={refund.error ? failureText(refund.error) : null} />
      <Button className="w-fit" disabled={!canSend} onClick={send}>
        {refund.isPending ? "Processing…" : "Process refund"}
      </Button>
    </section>
  );
}
