// The suppliers list: the businesses the shop buys from, what the shop owes
// each, and the panel that adds one. What a new supplier is owed starts at 0:
// opening balances come in only through the import, which books them.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { Download, Plus } from "lucide-react";
import { useState, type FormEvent } from "react";

import { ImportButton, ImportHint, IncludeBox } from "../../components/SpreadsheetImport";
import { Button } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "../../components/ui/sheet";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { invoke, type NewSupplierInput } from "../../lib/commands";
import { countText } from "../../lib/format";
import { importOpeningAccounts } from "../../lib/openingBalance";
import { queryKeys } from "../../lib/queryClient";
import { exportSpreadsheet, importAndReport } from "../../lib/spreadsheet";
import { useSettings } from "../../lib/settings";
import { useSuppliers } from "../../lib/suppliers";
import { useCurrentUser } from "../../session/currentUser";
import { Field, OwedAmount, Refusal } from "../customers/parts";

const COLUMNS = 3;

export function SuppliersScreen() {
  const suppliers = useSuppliers();
  const settings = useSettings();
  const user = useCurrentUser();
  const client = useQueryClient();
  const [adding, setAdding] = useState(false);
  const [includeBalances, setIncludeBalances] = useState(false);

  const importSuppliers = () => {
    const accounts = importOpeningAccounts("supplier", settings.data, includeBalances);
    const fields = accounts.ok
      ? {
          ok: true as const,
          value: {
            created_by: user?.id ?? 0,
            ap_account_id: accounts.value.partyAccountId,
            offset_account_id: accounts.value.offsetAccountId,
          },
        }
      : accounts;
    return importAndReport("import_suppliers", fields, "supplier", () => {
      void client.invalidateQueries({ queryKey: queryKeys.suppliers });
    });
  };

  return (
    <Card className="overflow-hidden">
      <CardContent className="flex flex-col gap-4 pt-6">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">Suppliers</h1>
            {!suppliers.isError && (
              <p className="text-sm text-muted-foreground">
                {suppliers.data ? countText(suppliers.data.length, "supplier") : "Loading…"}
              </p>
            )}
          </div>
          <div className="flex flex-wrap items-center gap-2">
            <Button variant="outline" onClick={() => void exportSpreadsheet("export_suppliers", "suppliers.xlsx")}>
              <Download aria-hidden="true" />
              Export to Excel
            </Button>
            <ImportButton onImport={importSuppliers} />
            <IncludeBox
              id="suppliers-import-balances"
              label="Include opening balances from the Balance column"
              checked={includeBalances}
              onChange={setIncludeBalances}
            />
            <ImportHint text="Importing? Use the same column order as an exported file — export once to get a template, even with no suppliers yet." />
            <Button onClick={() => setAdding(true)}>
              <Plus aria-hidden="true" />
              Add supplier
            </Button>
          </div>
        </div>

        {suppliers.isError && !suppliers.data ? (
          <LoadFailure error={failureText(suppliers.error)} onRetry={() => void suppliers.refetch()} />
        ) : (
          <>
            {suppliers.isError && <Refusal text={failureText(suppliers.error)} />}
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>Name</TableHead>
                  <TableHead>Phone</TableHead>
                  <TableHead>Balance owed to them</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {!suppliers.data ? (
                  <TableMessageRow colSpan={COLUMNS}>Loading suppliers…</TableMessageRow>
                ) : suppliers.data.length === 0 ? (
                  <TableMessageRow colSpan={COLUMNS}>No suppliers yet — add your first one above.</TableMessageRow>
                ) : (
                  suppliers.data.map((supplier) => (
                    <TableRow key={supplier.id}>
                      <TableCell className="font-medium">{supplier.name}</TableCell>
                      <TableCell className="text-muted-foreground">{supplier.phone || "—"}</TableCell>
                      <TableCell>
                        <OwedAmount cents={supplier.balance_cents} />
                      </TableCell>
                    </TableRow>
                  ))
                )}
              </TableBody>
            </Table>
          </>
        )}
      </CardContent>

      <AddSupplierPanel open={adding} onOpenChange={setAdding} />
    </Card>
  );
}

const emptyNew = { name: "", phone: "" };

function AddSupplierPanel({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const client = useQueryClient();
  const user = useCurrentUser();
  // Kept while the panel is closed, so closing it loses nothing typed.
  const [fields, setFields] = useState(emptyNew);
  const add = useMutation({
    mutationFn: (input: NewSupplierInput) => invoke("create_supplier", { input }),
    // Closes once the list behind it shows the new supplier.
    onSuccess: async () => {
      await client.invalidateQueries({ queryKey: queryKeys.suppliers });
      setFields(emptyNew);
      onOpenChange(false);
    },
  });

  const edit = (change: Partial<typeof emptyNew>) => {
    setFields((current) => ({ ...current, ...change }));
    add.reset();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const name = fields.name.trim();
    if (name === "") return;
    const phone = fields.phone.trim();
    add.mutate({
      name,
      // Spaces alone are no phone.
      ...(phone === "" ? {} : { phone }),
      currency: "USD",
      created_by: user?.id ?? 0,
    });
  };

  const shownRefusal = add.error ? failureText(add.error) : null;

  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent>
        <SheetHeader>
          <SheetTitle>New supplier</SheetTitle>
          <SheetDescription>Add a supplier to order stock from.</SheetDescription>
        </SheetHeader>
        <form onSubmit={submit} className="flex flex-col gap-4">
          <Field id="supplier-name" label="Name">
            <Input
              id="supplier-name"
              placeholder="e.g. Juba Wholesale"
              value={fields.name}
              onChange={(event) => edit({ name: event.target.value })}
            />
          </Field>
          <Field id="supplier-phone" label="Phone (optional)">
            <Input
              id="supplier-phone"
              placeholder="+252…"
              value={fields.phone}
              onChange={(event) => edit({ phone: event.target.value })}
            />
          </Field>
          {shownRefusal && <Refusal text={shownRefusal} />}
          <div className="flex gap-2">
            <Button type="submit" disabled={add.isPending}>
              {add.isPending ? "Adding…" : "Add supplier"}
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
