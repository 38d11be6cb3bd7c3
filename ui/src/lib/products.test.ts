import { describe, expect, it } from "vitest";

import { isLowStock, lowStockProducts, lowStockThreshold } from "./products";

describe("low stock", () => {
  it.each([
    [undefined, 5],
    [{ low_stock_threshold: null }, 5],
    [{ low_stock_threshold: 0 }, 0],
    [{ low_stock_threshold: 12 }, 12],
  ])("settings %j give the threshold %d", (settings, threshold) => {
    expect(lowStockThreshold(settings)).toBe(threshold);
  });

  it.each([
    [5, 5, true],
    [6, 5, false],
    [0, 5, true],
    [-2, 5, true],
    [0, 0, true],
    [1, 0, false],
  ])("store quantity %d against threshold %d is low: %s", (quantity, threshold, low) => {
    expect(isLowStock(quantity, threshold)).toBe(low);
  });

  it("lists only the store's low products, in the list's order, whatever the warehouse holds", () => {
    const products = [
      { name: "Beans", stock_qty: 5, warehouse_qty: 0 },
      { name: "Flour", stock_qty: 6, warehouse_qty: 0 },
      { name: "Oil", stock_qty: 0, warehouse_qty: 50 },
      { name: "Salt", stock_qty: 9, warehouse_qty: 1 },
    ];
    expect(lowStockProducts(products, 5).map((product) => product.name)).toEqual(["Beans", "Oil"]);
  });
});
