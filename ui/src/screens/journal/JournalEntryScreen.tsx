// One journal entry: its lines in posting order with their totals, and the
// way to the sale or refund behind it.
import { useQuery } from "@tanstack/react-query";
import { ArrowUpRight, Printer } from "lucide-react";
import { useState } from "react";
import { Link, useParams } from "react-router";

import { BackLink } from "../../components/BackLink";
import { MoneyCell } from "../../components/MoneyCell";
import { Badge } from "../../components/ui/badge";
import { Button, buttonClasses } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { invoke, type JournalEntryDetail } from "../../lib/commands";
import { formatMoney } from "../../lib/format";
import { saleSubtotalCents, sideTotals, sourceLabel } from "../../lib/ledger";
import { queryKeys } from "../../lib/queryClient";
import { routeId } from "../../lib/routeId";
import { useSettings } from "../../lib/settings";
import { SaleReceipt } from "../../print/SaleReceipt";

export function JournalEntryScreen() {
  const entryId = routeId(useParams().id);
  const detail = useQuery({
    queryKey: queryKeys.journalEntryDetail(entryId),
    queryFn: () => invoke("get_journal_entry_detail", { input: { entryId } }),
    enabled: entryId !== 0,
  });

  let body;
  if (entryId !== 0 && detail.isPending) body = <p className="text-sm text-muted-foreground">Loading…</p>;
  else if (detail.isError) body = <LoadFailure error={failureText(detail.error)} onRetry={() => void detail.refetch()} />;
  else if (entryId === 0 || !detail.data) body = <p className="text-sm text-muted-foreground">Entry not found.</p>;
  else body = <EntryDetail entry={detail.data} />;

  return (
    <Card>
      <CardContent className="flex flex-col gap-6 pt-6">{body}</CardContent>
    </Card>
  );
}


function EntryDetail({ entry }: { entry: JournalEntryDetail }) {
  const totals = sideTotals(
    entry.lines,
    (line) => line.debit_cents,
    (line) => line.credit_cents,
  );
  const linkLook = buttonClasses("outline", "sm");
  const [reprinting, setReprinting] = useState(false);
  const saleId = entry.source_type === "sale" ? entry.source_id : null;
  return (
    <>
      <BackLink to="/journal">Back to Journal Entries</BackLink>
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="flex flex-col gap-1">
          <h1 className="text-2xl font-semibold tracking-tight">{`Journal Entry #${entry.id}`}</h1>
          <p className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
            <span>{entry.entry_date}</span>
            {entry.memo && <span>{`— ${entry.memo}`}</span>}
            <Badge variant="secondary">{sourceLabel(entry.source_type)}</Badge>
          </p>
        </div>
        <div className="flex flex-wrap gap-2">
          {entry.source_type === "sale" && entry.source_id != null && (
            <Link to={`/sales/${entry.source_id}`} className={linkLook}>
              <ArrowUpRight aria-hidden="true" />
              View sale
            </Link>
          )}
          {saleId != null && (
            <Button variant="outline" size="sm" onClick={() => setReprinting(true)}>
              <Printer aria-hidden="true" />
              Print receipt
            </Button>
          )}
          {entry.source_type === "refund" && entry.related_sale_id != null && (
            <Link to={`/sales/${entry.related_sale_id}`} className={linkLook}>
              <ArrowUpRight aria-hidden="true" />
              View original sale
            </Link>
          )}
        </div>
      </div>

      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>Account</TableHead>
            <TableHead className="text-right">Debit</TableHead>
            <TableHead className="text-right">Credit</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {entry.lines.map((line, index) => (
            <TableRow key={index}>
              <TableCell className="font-medium">{line.account_name}</TableCell>
              <MoneyCell cents={line.debit_cents} />
              <MoneyCell cents={line.credit_cents} />
            </TableRow>
          ))}
        </TableBody>
        <TableFooter>
          <TableRow className="font-semibold">
            <TableCell>Total</TableCell>
            <TableCell className="text-right tabular-nums">{formatMoney(totals.debits)}</TableCell>
            <TableCell className="text-right tabular-nums">{formatMoney(totals.credits)}</TableCell>
          </TableRow>
        </TableFooter>
      </Table>
      {saleId != null && <ReceiptDialog saleId={saleId} open={reprinting} onOpenChange={setReprinting} />}
    </>
  );
}

// The sale's receipt as first printed; the sale is read only while the
// dialog is open.
function ReceiptDialog({ saleId, open, onOpenChange }: { saleId: number; open: boolean; onOpenChange: (open: boolean) => void }) {
  const settings = useSettings();
  const sale = useQuery({
    queryKey: queryKeys.saleDetail(saleId),
    queryFn: () => invoke("get_sale_detail", { input: { entryId: saleId } }),
    enabled: open,
  });
  let body;
  if (sale.isPending) body = <p className="text-sm text-muted-foreground">Loading…</p>;
  else if (sale.isError) body = <LoadFailure error={failureText(sale.error)} onRetry={() => void sale.refetch()} />;
  else if (!sale.data) body = <p className="text-sm text-muted-foreground">Sale not found.</p>;
  else {
    const detail = sale.data;
    body = (
      <SaleReceipt
        saleId={detail.id}
        date={detail.sale_date}
        items={detail.items.map((item) => ({ name: item.product_name, qty: item.qty, priceCents: item.unit_price_cents }))}
        totalCents={saleSubtotalCents(detail)}
        discountCents={detail.discount_cents}
        taxCents={detail.tax_cents}
        taxLabel={settings.data?.tax_label || "Tax"}
        taxRateBps={detail.tax_rate_bps}
        paymentMethod={detail.payment_method}
      />
    );
  }
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-sm">
        <DialogHeader>
          <DialogTitle>Receipt</DialogTitle>
        </DialogHeader>
        {open && body}
      </DialogContent>
    </Dialog>
  );
}
