// What the reconciliation tabs and the pending-payments screen share: the
// search and date bar, the table of pending notifications with a sale
// picker and "Match" on each row.
import { Search } from "lucide-react";
import { useState } from "react";

import { Button } from "../../components/ui/button";
import { DatePicker } from "../../components/ui/date-picker";
import { Refusal } from "../../components/ui/form-field";
import { Input } from "../../components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import type { SmsPaymentNotification } from "../../lib/commands";
import { formatMoney, localDate } from "../../lib/format";
import type { PagedList } from "../../lib/pagedList";
import { useMatchSmsPayment, useSalesOfAmount } from "../../lib/reconciliation";

// Search, "From", "To" and, while a date is set, "Clear dates". A date
// field left unset shows today but bounds nothing.
export function FilterBar<T>({ list }: { list: PagedList<T> }) {
  return (
    <div className="flex flex-wrap items-end gap-3">
      <div className="relative w-64">
        <Search aria-hidden="true" className="absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
        <Input
          aria-label="Search"
          className="pl-9"
          placeholder="Search by amount or number…"
          value={list.search}
          onChange={(event) => list.setSearch(event.target.value)}
        />
      </div>
      <DatePicker
        label="From"
        value={list.startDate ?? localDate()}
        onChange={(date) => list.setDateRange(date, list.endDate)}
      />
      <DatePicker label="To" value={list.endDate ?? localDate()} onChange={(date) => list.setDateRange(list.startDate, date)} />
      {(list.startDate !== null || list.endDate !== null) && (
        <Button variant="ghost" onClick={() => list.setDateRange(null, null)}>
          Clear dates
        </Button>
      )}
    </div>
  );
}

const COLUMNS = 5;

// The rows of a notifications page with their pickers. The sale picked for
// each row stays after a match or a failure, so a failed match can be sent
// again as it was.
export function NotificationsTable({ list }: { list: PagedList<SmsPaymentNotification> }) {
  const [picked, setPicked] = useState<Record<number, string>>({});
  const match = useMatchSmsPayment();

  return (
    <Table>
      <TableHeader>
        <TableRow>
          <TableHead>Amount</TableHead>
          <TableHead>From</TableHead>
          <TableHead>SMS Time</TableHead>
          <TableHead>Received</TableHead>
          <TableHead className="text-right">Match to sale</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {list.isFirstLoad ? (
          <TableMessageRow colSpan={COLUMNS}>Loading…</TableMessageRow>
        ) : list.items.length === 0 ? (
          <TableMessageRow colSpan={COLUMNS}>Nothing pending — all caught up.</TableMessageRow>
        ) : (
          list.items.map((notification) => {
            const saleId = picked[notification.id];
            const failed = match.isError && match.variables?.notification_id === notification.id;
            return (
              <TableRow key={notification.id}>
                <TableCell className="font-medium tabular-nums">{formatMoney(notification.amount_cents)}</TableCell>
                <TableCell>{notification.sender_number}</TableCell>
                <TableCell className="text-muted-foreground">{notification.sms_timestamp}</TableCell>
                <TableCell className="text-muted-foreground">{notification.received_at}</TableCell>
                <TableCell>
                  <div className="flex flex-col items-end gap-1">
                    <div className="flex items-center justify-end gap-2">
                      <SalePicker
                        notification={notification}
                        value={saleId}
                        onPick={(id) => setPicked((was) => ({ ...was, [notification.id]: id }))}
                      />
                      <Button
                        size="sm"
                        disabled={saleId === undefined || match.isPending}
                        onClick={() => match.mutate({ notification_id: notification.id, sale_id: Number(saleId) })}
                      >
                        Match
                      </Button>
                    </div>
                    {failed && <Refusal text={failureText(match.error)} />}
                  </div>
                </TableCell>
              </TableRow>
            );
          })
        )}
      </TableBody>
    </Table>
  );
}

// The sales whose total is the notification's amount; the picked id as text.
function SalePicker({
  notification,
  value,
  onPick,
}: {
  notification: SmsPaymentNotification;
  value: string | undefined;
  onPick: (saleId: string) => void;
}) {
  const sales = useSalesOfAmount(notification.amount_cents);
  return (
    <Select value={value ?? ""} onValueChange={onPick}>
      <SelectTrigger className="w-64" aria-label={`Sale for ${formatMoney(notification.amount_cents)} from ${notification.sender_number}`}>
        <SelectValue placeholder="Pick a sale…">{value ? `Sale #${value}` : undefined}</SelectValue>
      </SelectTrigger>
      <SelectContent>
        {sales.isError ? (
          <p role="alert" className="px-2 py-1.5 text-sm text-destructive">
            {failureText(sales.error)}
          </p>
        ) : sales.isPending ? (
          <p className="px-2 py-1.5 text-sm text-muted-foreground">Loading…</p>
        ) : sales.data.length === 0 ? (
          <p className="px-2 py-1.5 text-sm text-muted-foreground">No matching sales found</p>
        ) : (
          sales.data.map((sale) => (
            <SelectItem key={sale.id} value={String(sale.id)} textValue={`Sale #${sale.id}`}>
              <div className="flex w-56 flex-col">
                <div className="flex items-center justify-between gap-2">
                  <span className="font-medium">{`Sale #${sale.id}`}</span>
                  <span className="tabular-nums">{formatMoney(sale.total_cents)}</span>
                </div>
                <div className="flex items-center gap-2 text-xs text-muted-foreground">
                  <span>{sale.entry_date}</span>
                  {sale.customer_name && (
                    <>
                      <span aria-hidden="true" className="h-3 w-px bg-border" />
                      <span>{sale.customer_name}</span>
                    </>
                  )}
                </div>
              </div>
            </SelectItem>
          ))
        )}
      </SelectContent>
    </Select>
  );
}
