// The product data other screens share: the whole catalogue under
// ["products"], one product's stock movements, and when a product is low.
import { useQuery } from "@tanstack/react-query";

import { invoke, type AppSettings, type Product } from "./commands";
import { POLL_MS, queryKeys } from "./queryClient";

export function useProducts() {
  return useQuery({
    queryKey: queryKeys.products,
    queryFn: () => invoke("list_products"),
    refetchInterval: POLL_MS.products,
  });
}

// Read only while a product is chosen.
export function useStockMovements(productId: number | null) {
  return useQuery({
    queryKey: queryKeys.stockMovements(productId ?? 0),
    queryFn: () => invoke("get_stock_movements", { productId: productId ?? 0 }),
    enabled: productId !== null,
  });
}

export const DEFAULT_LOW_STOCK_THRESHOLD = 5;

// The settings' threshold, or 5 while they are not loaded or it is unset.
export function lowStockThreshold(settings: Pick<AppSettings, "low_stock_threshold"> | undefined): number {
  return settings?.low_stock_threshold ?? DEFAULT_LOW_STOCK_THRESHOLD;
}

// Only the store quantity counts: the warehouse is not on the shelf.
export function isLowStock(storeQuantity: number, threshold: number): boolean {
  return storeQuantity <= threshold;
}

// The low products in the list's order, active or not.
export function lowStockProducts<P extends Pick<Product, "stock_qty">>(products: readonly P[], threshold: number): P[] {
  return products.filter((product) => isLowStock(product.stock_qty, threshold));
}

// The amber outline of a low quantity, on the products table and the alerts.
export const LOW_STOCK_BADGE =
  "border-amber-300 bg-amber-50 text-amber-700 dark:border-amber-700 dark:bg-amber-900/30 dark:text-amber-200";

// A quantity's value at cost, in cents.
export function stockValueCents(costCents: number, quantity: number): number {
  return costCents * quantity;
}
