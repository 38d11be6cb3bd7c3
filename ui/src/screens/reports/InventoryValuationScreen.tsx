// What the stock is worth at cost, store and warehouse together, and a
// notice when products in stock have no cost to value them at.
import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { formatMoney } from "../../lib/format";
import { useProducts } from "../../lib/products";
import { inventoryValuation, uncostedNotice } from "../../lib/statements";
import { ReportPage, WarningBanner } from "./parts";

const COLUMNS = 6;

export function InventoryValuationScreen() {
  const products = useProducts();
  const valuation = products.data ? inventoryValuation(products.data) : null;
  const notice = valuation ? uncostedNotice(valuation.uncostedCount) : null;

  return (
    <ReportPage
      title="Inventory Valuation"
      description="The value of everything currently in stock, store and warehouse combined."
    >
      {products.isError ? (
        <LoadFailure error={failureText(products.error)} onRetry={() => void products.refetch()} />
      ) : (
        <>
          {notice && <WarningBanner>{notice}</WarningBanner>}
          <Table aria-label="Inventory Valuation">
            <TableHeader>
              <TableRow>
                <TableHead>Product</TableHead>
                <TableHead className="text-right">Store</TableHead>
                <TableHead className="text-right">Warehouse</TableHead>
                <TableHead className="text-right">Total Qty</TableHead>
                <TableHead className="text-right">Unit Cost</TableHead>
                <TableHead className="text-right">Value</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {!valuation ? (
                <TableMessageRow colSpan={COLUMNS}>Loading…</TableMessageRow>
              ) : valuation.rows.length === 0 ? (
                <TableMessageRow colSpan={COLUMNS}>No products yet.</TableMessageRow>
              ) : (
                valuation.rows.map((row) => (
                  <TableRow key={row.product.id}>
                    <TableCell className="font-medium">{row.product.name}</TableCell>
                    <TableCell className="text-right tabular-nums">{row.product.stock_qty}</TableCell>
                    <TableCell className="text-right tabular-nums">{row.product.warehouse_qty}</TableCell>
                    <TableCell className="text-right tabular-nums">{row.totalQuantity}</TableCell>
                    <TableCell
                      className={row.uncosted ? "text-right text-amber-600 dark:text-amber-400" : "text-right tabular-nums"}
                    >
                      {row.uncosted ? `${formatMoney(0)} ⚠` : formatMoney(row.product.cost_cents)}
                    </TableCell>
                    <TableCell className="text-right tabular-nums">{formatMoney(row.valueCents)}</TableCell>
                  </TableRow>
                ))
              )}
            </TableBody>
            {valuation && (
              <TableFooter>
                <TableRow>
                  <TableCell colSpan={COLUMNS - 1}>Total Inventory Value</TableCell>
                  <TableCell className="text-right tabular-nums">{formatMoney(valuation.totalCents)}</TableCell>
                </TableRow>
              </TableFooter>
            )}
          </Table>
        </>
      )}
    </ReportPage>
  );
}
