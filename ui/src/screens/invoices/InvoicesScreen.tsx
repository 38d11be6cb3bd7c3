// The invoices a page at a time, newest first, searched by customer and
// filtered by status, with the editor that drafts a new one.
import { Search, TriangleAlert } from "lucide-react";
import { Link } from "react-router";

import { Badge } from "../../components/ui/badge";
import { Card, CardContent } from "../../components/ui/card";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import { NewDataBanner } from "../../components/ui/new-data-banner";
import { Pager } from "../../components/ui/pager";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { invoke, type InvoiceStatus, type InvoiceSummary } from "../../lib/commands";
import { countText, formatAmount } from "../../lib/format";
import { balanceOf, INVOICE_STATUSES, invoiceDefaultsSet, STATUS_BADGE, statusText } from "../../lib/invoices";
import { usePagedList, type PageQuery } from "../../lib/pagedList";
import { useSettings } from "../../lib/settings";
import { INVOICE_LIST_KEY, InvoiceEditor } from "./InvoiceEditor";

const COLUMNS = 5;
const ALL = "all";

const readPage = ({ page, page_size, search, filters }: PageQuery) =>
  invoke("get_invoice_page", { request: { page, page_size, search, filters } });

export function InvoiceStatusBadge({ status }: { status: InvoiceStatus }) {
  return (
    <Badge variant="outline" className={STATUS_BADGE[status]}>
      {statusText(status)}
    </Badge>
  );
}

// Shown while a default the postings need is unset, with the way to set it.
export function DefaultsNotice({ children }: { children: string }) {
  return (
    <p className="flex items-center gap-2 rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800 dark:border-amber-700 dark:bg-amber-900/30 dark:text-amber-200">
      <TriangleAlert aria-hidden="true" className="size-4 shrink-0" />
      <span>
        {children}{" "}
        <Link to="/settings" className="underline underline-offset-4">
          Configure in Settings
        </Link>
        .
      </span>
    </p>
  );
}

export function InvoicesScreen() {
  const list = usePagedList<InvoiceSummary>(INVOICE_LIST_KEY, readPage);
  const settings = useSettings();
  const failed = list.error !== null && list.items.length === 0;
  const status = list.filters?.[0]?.[1] ?? ALL;

  return (
    <Card className="overflow-hidden">
      <CardContent className="flex flex-col gap-4 pt-6">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">Invoices</h1>
            {!failed && !list.isFirstLoad && <p className="text-sm text-muted-foreground">{countText(list.items.length, "invoice")}</p>}
          </div>
          <InvoiceEditor />
        </div>

        <div className="flex flex-wrap items-center gap-3">
          <div className="relative w-full max-w-md">
            <Search aria-hidden="true" className="absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
            <Input
              aria-label="Search invoices"
              className="pl-9"
              placeholder="Search by Customer, Phone"
              value={list.search}
              onChange={(event) => list.setSearch(event.target.value)}
            />
          </div>
          <div className="w-44">
            <Select
              value={status}
              onValueChange={(chosen) => list.setFilters(chosen === ALL ? null : [["status", chosen]])}
            >
              <SelectTrigger aria-label="Status">
                <SelectValue placeholder="Status" />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={ALL}>All statuses</SelectItem>
                {INVOICE_STATUSES.map((each) => (
                  <SelectItem key={each} value={each}>
                    {statusText(each)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
        </div>

        {settings.data && !invoiceDefaultsSet(settings.data) && (
          <DefaultsNotice>Default AR and Revenue accounts aren't set yet — Send and Record Payment are disabled until then.</DefaultsNotice>
        )}

        {failed ? (
          <LoadFailure error={failureText(list.error)} onRetry={() => void list.refetch()} />
        ) : (
          <>
            {list.error && <p role="alert" className="text-sm text-destructive">{failureText(list.error)}</p>}
            <NewDataBanner show={list.hasNewData} onRefresh={() => void list.refreshToLatest()} />
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>Customer</TableHead>
                  <TableHead>Date</TableHead>
                  <TableHead>Total</TableHead>
                  <TableHead>Balance</TableHead>
                  <TableHead>Status</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {list.isFirstLoad ? (
                  <TableMessageRow colSpan={COLUMNS}>Loading…</TableMessageRow>
                ) : list.items.length === 0 ? (
                  <TableMessageRow colSpan={COLUMNS}>No invoices yet — create one above.</TableMessageRow>
                ) : (
                  list.items.map((invoice) => (
                    <TableRow key={invoice.id}>
                      <TableCell className="font-semibold">
                        <Link to={`/invoices/${invoice.id}`} className="hover:underline">
                          {invoice.customer_name}
                        </Link>
                      </TableCell>
                      <TableCell className="text-muted-foreground">{invoice.invoice_date}</TableCell>
                      <TableCell className="tabular-nums">{formatAmount(invoice.total_cents)}</TableCell>
                      <TableCell className="tabular-nums">{formatAmount(balanceOf(invoice))}</TableCell>
                      <TableCell>
                        <InvoiceStatusBadge status={invoice.status} />
                      </TableCell>
                    </TableRow>
                  ))
                )}
              </TableBody>
            </Table>
            <Pager page={list.page} pageCount={list.pageCount} onPageChange={list.setPage}>
              {!list.isFirstLoad && `${countText(list.totalCount, "invoice")} total`}
            </Pager>
          </>
        )}
      </CardContent>
    </Card>
  );
}
