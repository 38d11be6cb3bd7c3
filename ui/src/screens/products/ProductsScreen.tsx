// The catalogue: every product with its prices, store and warehouse
// quantities and their value at cost, a page at a time, and the panels that
// add, edit and move stock.
import { Download, MoreHorizontal, Plus, Search } from "lucide-react";
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { ImportButton, IncludeBox } from "../../components/SpreadsheetImport";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../components/ui/dropdown-menu";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import { Pager } from "../../components/ui/pager";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { useTerminalRole } from "../../app/terminalRole";
import { invoke, mayRun, type Product } from "../../lib/commands";
import { countText, formatAmount } from "../../lib/format";
import { usePagedList } from "../../lib/pagedList";
import { isLowStock, LOW_STOCK_BADGE, lowStockThreshold, stockValueCents } from "../../lib/products";
import { queryKeys } from "../../lib/queryClient";
import { useSettings } from "../../lib/settings";
import { exportSpreadsheet, importAndReport } from "../../lib/spreadsheet";
import { useCurrentUser } from "../../session/currentUser";
import { AccountSelect } from "./parts";
import { AddProductPanel, EditProductPanel } from "./ProductPanels";
import { importStockAccounts, stockValueSource } from "./productForms";
import { AdjustStockPanel, TransferStockPanel } from "./StockPanels";

const COLUMNS = 8;

const readPage = ({ page, page_size, search }: { page: number; page_size: number; search: string | null }) =>
  invoke("get_product_page", { request: { page, page_size, search } });

export function ProductsScreen() {
  const settings = useSettings();
  const user = useCurrentUser();
  const terminal = useTerminalRole();
  // Spreadsheets are for an owner or bookkeeper.
  const exports = mayRun("export_products_bytes", user?.role, terminal?.role);
  const list = usePagedList<Product>(queryKeys.products[0], readPage);
  const [adding, setAdding] = useState(false);
  const [editing, setEditing] = useState<Product | null>(null);
  const [adjusting, setAdjusting] = useState<Product | null>(null);
  const [transferring, setTransferring] = useState<Product | null>(null);
  const [includeStock, setIncludeStock] = useState(false);
  const [chosenStockSource, setStockSourceId] = useState<number | null>(null);
  const client = useQueryClient();
  const threshold = lowStockThreshold(settings.data);
  const taxOn = (settings.data?.tax_rate_bps ?? 0) > 0;
  const source = stockValueSource(settings.data);
  const stockSourceId = chosenStockSource ?? source.first;

  const importProducts = () => {
    const accounts = importStockAccounts(includeStock, stockSourceId, settings.data?.default_inventory_account_id);
    const fields = accounts.ok ? { ok: true as const, value: { created_by: user?.id ?? 0, ...accounts.value } } : accounts;
    return importAndReport("import_products", fields, "product", () => {
      for (const queryKey of [queryKeys.products, queryKeys.trialBalance, queryKeys.accounts]) {
        void client.invalidateQueries({ queryKey });
      }
    });
  };
  // Nothing to show but the failure: no empty table, no count of 0.
  const failed = list.error !== null && list.items.length === 0;

  return (
    <Card className="overflow-hidden">
      <CardContent className="flex flex-col gap-4">
        <div className="flex items-start justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">Products</h1>
            {!failed && <p className="text-sm text-muted-foreground">{countText(list.items.length, "product")}</p>}
          </div>
          <Button onClick={() => setAdding(true)}>
            <Plus aria-hidden="true" />
            Add product
          </Button>
        </div>

        <div className="relative max-w-md">
          <Search aria-hidden="true" className="absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            aria-label="Search products"
            className="pl-9"
            placeholder="Search by name or SKU…"
            value={list.search}
            onChange={(event) => list.setSearch(event.target.value)}
          />
        </div>

        {exports && (
          <div className="flex flex-wrap items-center gap-2">
            <Button variant="outline" size="sm" onClick={() => void exportSpreadsheet("export_products", "products.xlsx")}>
              <Download aria-hidden="true" />
              Export to Excel
            </Button>
            <ImportButton size="sm" onImport={importProducts} />
            <IncludeBox id="products-import-stock" label="Include starting stock" checked={includeStock} onChange={setIncludeStock} />
          </div>
        )}
        {exports && includeStock && (
          <div className="max-w-sm">
            <AccountSelect
              id="products-import-stock-account"
              type="asset"
              leaveOut={source.leaveOut}
              first={source.first}
              value={stockSourceId}
              onChange={setStockSourceId}
              placeholder="Where did this value come from?"
            />
          </div>
        )}

        {failed ? (
          <LoadFailure error={failureText(list.error)} onRetry={() => void list.refetch()} />
        ) : (
          <>
            {list.error && (
              <p role="alert" className="text-sm text-destructive">
                {failureText(list.error)}
              </p>
            )}

            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>Name</TableHead>
                  <TableHead className="text-right">Price</TableHead>
                  <TableHead className="text-right">Cost</TableHead>
                  <TableHead className="text-right">Store qty</TableHead>
                  <TableHead className="text-right">Store cost</TableHead>
                  <TableHead className="text-right text-muted-foreground">Warehouse qty</TableHead>
                  <TableHead className="text-right text-muted-foreground">Warehouse cost</TableHead>
                  <TableHead className="w-10">
                    <span className="sr-only">Actions</span>
                  </TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {list.isFirstLoad ? (
                  <TableMessageRow colSpan={COLUMNS}>Loading…</TableMessageRow>
                ) : list.items.length === 0 ? (
                  <TableMessageRow colSpan={COLUMNS}>No products found.</TableMessageRow>
                ) : (
                  list.items.map((product) => (
                    <ProductRow
                      key={product.id}
                      product={product}
                      taxOn={taxOn}
                      low={isLowStock(product.stock_qty, threshold)}
                      onEdit={() => setEditing(product)}
                      onAdjust={() => setAdjusting(product)}
                      onTransfer={() => setTransferring(product)}
                    />
                  ))
                )}
              </TableBody>
            </Table>

            <Pager page={list.page} pageCount={list.pageCount} onPageChange={list.setPage}>
              {`${countText(list.totalCount, "product")} total`}
            </Pager>
          </>
        )}
      </CardContent>

      <AddProductPanel open={adding} onOpenChange={setAdding} />
      <EditProductPanel product={editing} onClose={() => setEditing(null)} />
      <AdjustStockPanel product={adjusting} onClose={() => setAdjusting(null)} />
      <TransferStockPanel product={transferring} onClose={() => setTransferring(null)} />
    </Card>
  );
}

interface RowProps {
  product: Product;
  taxOn: boolean;
  low: boolean;
  onEdit: () => void;
  onAdjust: () => void;
  onTransfer: () => void;
}

function ProductRow({ product, taxOn, low, onEdit, onAdjust, onTransfer }: RowProps) {
  return (
    <TableRow>
      <TableCell className="font-medium">
        <div className="flex items-center gap-2">
          {product.name}
          {taxOn && !product.is_taxable && <Badge variant="outline">No tax</Badge>}
        </div>
      </TableCell>
      <TableCell className="text-right tabular-nums">{formatAmount(product.price_cents)}</TableCell>
      <TableCell className="text-right tabular-nums">{formatAmount(product.cost_cents)}</TableCell>
      <TableCell className="text-right tabular-nums">
        {low ? (
          <Badge variant="outline" className={LOW_STOCK_BADGE}>
            {product.stock_qty} — Low stock
          </Badge>
        ) : (
          product.stock_qty
        )}
      </TableCell>
      <TableCell className="text-right tabular-nums">{formatAmount(stockValueCents(product.cost_cents, product.stock_qty))}</TableCell>
      <TableCell className="text-right text-muted-foreground tabular-nums">{product.warehouse_qty}</TableCell>
      <TableCell className="text-right text-muted-foreground tabular-nums">
        {formatAmount(stockValueCents(product.cost_cents, product.warehouse_qty))}
      </TableCell>
      <TableCell>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="icon" className="size-8">
              <MoreHorizontal aria-hidden="true" />
              <span className="sr-only">Actions for {product.name}</span>
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            <DropdownMenuItem onSelect={onEdit}>Edit</DropdownMenuItem>
            <DropdownMenuItem onSelect={onAdjust}>Adjust stock</DropdownMenuItem>
            <DropdownMenuItem onSelect={onTransfer}>Transfer stock</DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </TableCell>
    </TableRow>
  );
}
