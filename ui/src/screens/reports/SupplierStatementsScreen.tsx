// Whom the shop owes money, from the supplier list's balances.
import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { formatMoney } from "../../lib/format";
import { owedTotal, suppliersOwed } from "../../lib/statements";
import { useSuppliers } from "../../lib/suppliers";
import { ReportPage } from "./parts";

export function SupplierStatementsScreen() {
  const suppliers = useSuppliers();
  const owed = suppliers.data ? suppliersOwed(suppliers.data) : null;

  return (
    <ReportPage title="Supplier Statements" description="Who you owe money to, as of today.">
      {suppliers.isError ? (
        <LoadFailure error={failureText(suppliers.error)} onRetry={() => void suppliers.refetch()} />
      ) : (
        <Table aria-label="Supplier Statements">
          <TableHeader>
            <TableRow>
              <TableHead>Supplier</TableHead>
              <TableHead className="text-right">Balance Owed</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {!owed ? (
              <TableMessageRow colSpan={2}>Loading…</TableMessageRow>
            ) : owed.length === 0 ? (
              <TableMessageRow colSpan={2}>Nothing owed — all suppliers are settled.</TableMessageRow>
            ) : (
              owed.map((supplier) => (
                <TableRow key={supplier.id}>
                  <TableCell className="font-medium">{supplier.name}</TableCell>
                  <TableCell className="text-right tabular-nums">{formatMoney(supplier.balance_cents)}</TableCell>
                </TableRow>
              ))
            )}
          </TableBody>
          {owed && (
            <TableFooter>
              <TableRow>
                <TableCell>Total</TableCell>
                <TableCell className="text-right tabular-nums">{formatMoney(owedTotal(owed))}</TableCell>
              </TableRow>
            </TableFooter>
          )}
        </Table>
      )}
    </ReportPage>
  );
}
