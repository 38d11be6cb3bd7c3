// The customers list: one page of credit customers with what each owes, a
// search over names and phones, and the panels that add and edit them.
import { Download, MoreHorizontal, Plus, Search } from "lucide-react";
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { Link } from "react-router";

import { ImportButton, ImportHint, IncludeBox } from "../../components/SpreadsheetImport";
import { Button } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../components/ui/dropdown-menu";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import { NewDataBanner } from "../../components/ui/new-data-banner";
import { Pager } from "../../components/ui/pager";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { invoke, mayRun, type Customer } from "../../lib/commands";
import { countText } from "../../lib/format";
import { usePagedList, type PageQuery } from "../../lib/pagedList";
import { queryKeys } from "../../lib/queryClient";
import { importOpeningAccounts } from "../../lib/openingBalance";
import { useSettings } from "../../lib/settings";
import { exportSpreadsheet, importAndReport } from "../../lib/spreadsheet";
import { useCurrentUser } from "../../session/currentUser";
import { InvoiceEditor } from "../invoices/InvoiceEditor";
import { AddCustomerPanel, EditCustomerPanel } from "./CustomerPanels";
import { OwedAmount } from "./parts";

const COLUMNS = 4;

const readPage = ({ page, page_size, search }: PageQuery) =>
  invoke("get_customer_page", { request: { page, page_size, search } });

// A missing phone is a dash; an empty one stays an empty cell.
const phoneText = (phone: string | null) => phone ?? "—";

export function CustomersScreen() {
  const list = usePagedList<Customer>(queryKeys.customers[0], readPage);
  const [adding, setAdding] = useState(false);
  const [editing, setEditing] = useState<Customer | null>(null);
  // The customer the invoice editor is open for; closing the editor clears it.
  const [invoicing, setInvoicing] = useState<number | null>(null);
  const user = useCurrentUser();
  const settings = useSettings();
  const client = useQueryClient();
  const [includeBalances, setIncludeBalances] = useState(false);
  // The workbook is for owners and bookkeepers; a cashier is not offered it.
  const exports = mayRun("export_customers_bytes", user?.role);
  const imports = mayRun("import_customers_bytes", user?.role);

  const importCustomers = () => {
    const accounts = importOpeningAccounts("customer", settings.data, includeBalances);
    const fields = accounts.ok
      ? {
          ok: true as const,
          value: {
            created_by: user?.id ?? 0,
            ar_account_id: accounts.value.partyAccountId,
            offset_account_id: accounts.value.offsetAccountId,
          },
        }
      : accounts;
    return importAndReport("import_customers", fields, "customer", () => {
      void client.invalidateQueries({ queryKey: queryKeys.customers });
    });
  };
  // Nothing to show but the failure: no empty table, no count of 0.
  const failed = list.error !== null && list.items.length === 0;

  return (
    <Card className="overflow-hidden">
      <CardContent className="flex flex-col gap-4 pt-6">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">Customers</h1>
            {!failed && !list.isFirstLoad && (
              <p className="text-sm text-muted-foreground">{countText(list.items.length, "customer")}</p>
            )}
          </div>
          <div className="flex flex-wrap items-center gap-2">
            {exports && (
              <Button variant="outline" onClick={() => void exportSpreadsheet("export_customers", "customers.xlsx")}>
                <Download aria-hidden="true" />
                Export to Excel
              </Button>
            )}
            {imports && (
              <>
                <ImportButton onImport={importCustomers} />
                <IncludeBox
                  id="customers-import-balances"
                  label="Include opening balances from the Balance Owed column"
                  checked={includeBalances}
                  onChange={setIncludeBalances}
                />
                <ImportHint text="Importing? Use the same column order as an exported file — export once to get a template, even with no customers yet." />
              </>
            )}
            <Button onClick={() => setAdding(true)}>
              <Plus aria-hidden="true" />
              Add customer
            </Button>
          </div>
        </div>

        <div className="relative max-w-md">
          <Search aria-hidden="true" className="absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            aria-label="Search customers"
            className="pl-9"
            placeholder="Search by name or Phone"
            value={list.search}
            onChange={(event) => list.setSearch(event.target.value)}
          />
        </div>

        {failed ? (
          <LoadFailure error={failureText(list.error)} onRetry={() => void list.refetch()} />
        ) : (
          <>
            {list.error && <p role="alert" className="text-sm text-destructive">{failureText(list.error)}</p>}
            <NewDataBanner show={list.hasNewData} onRefresh={() => void list.refreshToLatest()} />

            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>Name</TableHead>
                  <TableHead>Phone</TableHead>
                  <TableHead>Balance owed</TableHead>
                  <TableHead className="w-10">
                    <span className="sr-only">Actions</span>
                  </TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {list.isFirstLoad ? (
                  <TableMessageRow colSpan={COLUMNS}>Loading customers…</TableMessageRow>
                ) : list.items.length === 0 ? (
                  <TableMessageRow colSpan={COLUMNS}>No customers yet — add your first one above.</TableMessageRow>
                ) : (
                  list.items.map((customer) => (
                    <CustomerRow
                      key={customer.id}
                      customer={customer}
                      onEdit={() => setEditing(customer)}
                      onInvoice={() => setInvoicing(customer.id)}
                    />
                  ))
                )}
              </TableBody>
            </Table>

            <Pager page={list.page} pageCount={list.pageCount} onPageChange={list.setPage}>
              {!list.isFirstLoad && `${countText(list.totalCount, "customer")} total`}
            </Pager>
          </>
        )}
      </CardContent>

      <AddCustomerPanel open={adding} onOpenChange={setAdding} />
      <EditCustomerPanel customer={editing} onClose={() => setEditing(null)} />
      <InvoiceEditor
        open={invoicing !== null}
        onOpenChange={(open) => !open && setInvoicing(null)}
        customerId={invoicing}
      />
    </Card>
  );
}

function CustomerRow({
  customer,
  onEdit,
  onInvoice,
}: {
  customer: Customer;
  onEdit: () => void;
  onInvoice: () => void;
}) {
  return (
    <TableRow>
      <TableCell className="font-medium">
        <Link to={`/customers/${customer.id}`} className="hover:underline">
          {customer.name}
        </Link>
      </TableCell>
      <TableCell className="text-muted-foreground">{phoneText(customer.phone)}</TableCell>
      <TableCell>
        <OwedAmount cents={customer.balance_cents} />
      </TableCell>
      <TableCell>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="icon" className="size-8">
              <MoreHorizontal aria-hidden="true" />
              <span className="sr-only">Actions for {customer.name}</span>
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            <DropdownMenuItem onSelect={onInvoice}>Create invoice</DropdownMenuItem>
            <DropdownMenuItem onSelect={onEdit}>Edit</DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </TableCell>
    </TableRow>
  );
}
