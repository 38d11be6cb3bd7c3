// Low-stock alerts: the products whose store quantity is at or below the
// business's threshold, worked out from the shared product list each time.
// A list that could not be read is shown as a failure, never as "nothing
// is low".
import { TriangleAlert } from "lucide-react";

import { Badge } from "../../components/ui/badge";
import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { countText } from "../../lib/format";
import { LOW_STOCK_BADGE, lowStockProducts, lowStockThreshold, useProducts } from "../../lib/products";
import { useSettings } from "../../lib/settings";

export function AlertsScreen() {
  const products = useProducts();
  const settings = useSettings();
  const threshold = lowStockThreshold(settings.data);
  const alerts = products.data ? lowStockProducts(products.data, threshold) : [];

  return (
    <div className="flex flex-col gap-6">
      <div>
        <h1 className="text-3xl font-bold tracking-tight">Alerts</h1>
        {!products.isError && (
          <p className="text-sm text-muted-foreground">
            {countText(alerts.length, "product") + " at or below " + threshold + " units"}
          </p>
        )}
      </div>
      {products.isError && !products.data ? (
        <LoadFailure error={failureText(products.error)} onRetry={() => void products.refetch()} />
      ) : !products.data ? (
        <p className="text-sm text-muted-foreground">Loading…</p>
      ) : alerts.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-lg border py-12 text-center">
          <TriangleAlert aria-hidden="true" className="size-8 text-muted-foreground" />
          <p className="text-sm text-muted-foreground">No low stock alerts right now.</p>
        </div>
      ) : (
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Product</TableHead>
              <TableHead className="text-right">Stock remaining</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {alerts.map((product) => (
              <TableRow key={product.id}>
                <TableCell className="font-medium">{product.name}</TableCell>
                <TableCell className="text-right">
                  <Badge variant="outline" className={LOW_STOCK_BADGE}>
                    {product.stock_qty}
                  </Badge>
                </TableCell>
              </TableRow>
            ))}
          </TableBody>
        </Table>
      )}
    </div>
  );
}
