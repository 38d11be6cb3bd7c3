// One customer: the balance owed, split into what open invoices ask for and
// the opening balance, and every invoice of the customer, newest first.
import { ArrowLeft } from "lucide-react";
import { Link, useParams } from "react-router";

import { Badge } from "../../components/ui/badge";
import { Card, CardContent } from "../../components/ui/card";
import { Refusal } from "../../components/ui/form-field";
import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import type { CustomerDetail, InvoiceStatus } from "../../lib/commands";
import { balanceSplit, useCustomerDetail } from "../../lib/customers";
import { formatMoney } from "../../lib/format";
import { routeId } from "../../lib/routeId";

// "overdue" → "Overdue"; every status looks the same.
const statusText = (status: InvoiceStatus) => status.replace(/\b\w/g, (letter) => letter.toUpperCase());

export function CustomerDetailScreen() {
  const params = useParams();
  const customerId = routeId(params.id);
  const detail = useCustomerDetail(customerId);

  if (customerId !== 0 && detail.isPending) return <p className="text-sm text-muted-foreground">Loading…</p>;
  // Only the program's null says the customer does not exist; a failed read
  // is no answer, and saying "not found" would have someone add them again.
  if (customerId !== 0 && detail.isError && detail.data === undefined) {
    return <LoadFailure error={failureText(detail.error)} onRetry={() => void detail.refetch()} />;
  }
  if (customerId === 0 || !detail.data) {
    return <p className="text-sm text-muted-foreground">Customer not found.</p>;
  }
  return (
    <>
      {/* A later read failed: the customer as last read stays, with the reason it may be out of date. */}
      {detail.isError && <Refusal text={failureText(detail.error)} />}
      <CustomerDetailCard customer={detail.data} />
    </>
  );
}

function CustomerDetailCard({ customer }: { customer: CustomerDetail }) {
  const split = balanceSplit(customer);
  return (
    <Card>
      <CardContent className="flex flex-col gap-6 pt-6">
        <Link to="/customers" className="flex w-fit items-center gap-2 text-sm text-muted-foreground hover:text-foreground">
          <span className="flex size-8 items-center justify-center rounded-full border">
            <ArrowLeft aria-hidden="true" className="size-4" />
          </span>
          Back to Customers
        </Link>

        <div>
          <h1 className="text-2xl font-semibold tracking-tight">{customer.name}</h1>
          <p className="text-sm text-muted-foreground">{customer.phone}</p>
        </div>

        <div className="rounded-lg border p-4">
          <p className="text-sm text-muted-foreground">Balance owed</p>
          <p className="text-3xl font-semibold tabular-nums">{formatMoney(customer.balance_cents)}</p>
          {split.openingCents > 0 && (
            <p className="mt-1 text-sm text-muted-foreground">
              {`${formatMoney(split.openInvoicesCents)} from invoices below, ${formatMoney(split.openingCents)} opening balance`}
            </p>
          )}
        </div>

        <div className="flex flex-col gap-3">
          <h2 className="text-lg font-semibold">Invoices</h2>
          {customer.invoices.length === 0 ? (
            <p className="text-sm text-muted-foreground">No invoices yet.</p>
          ) : (
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>Date</TableHead>
                  <TableHead>Due</TableHead>
                  <TableHead className="text-right">Total</TableHead>
                  <TableHead className="text-right">Paid</TableHead>
                  <TableHead>Status</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {customer.invoices.map((invoice) => (
                  <TableRow key={invoice.id}>
                    <TableCell>
                      <Link to={`/invoices/${invoice.id}`} className="hover:underline">
                        {`#${invoice.id} — ${invoice.invoice_date}`}
                      </Link>
                    </TableCell>
                    <TableCell className="text-muted-foreground">{invoice.due_date ?? "—"}</TableCell>
                    <TableCell className="text-right tabular-nums">{formatMoney(invoice.total_cents)}</TableCell>
                    <TableCell className="text-right tabular-nums">{formatMoney(invoice.amount_paid_cents)}</TableCell>
                    <TableCell>
                      <Badge variant="outline">{statusText(invoice.status)}</Badge>
                    </TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          )}
        </div>
      </CardContent>
    </Card>
  );
}
