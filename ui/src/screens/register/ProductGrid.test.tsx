import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Product } from "../../lib/commands";
import { queryKeys } from "../../lib/queryClient";
import { renderScreen } from "../../testing/screen";
import { RegisterScreen } from "./RegisterScreen";

// Every price a card shows, as it is drawn: a card drawn again prices again.
const priced = vi.hoisted(() => [] as number[]);
vi.mock("../../lib/format", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../lib/format")>();
  return {
    ...actual,
    formatMoney: (cents: number) => {
      priced.push(cents);
      return actual.formatMoney(cents);
    },
  };
});

const product = (id: number, price_cents: number): Product => ({
  id,
  sku: `SKU-${id}`,
  name: `Product ${id}`,
  price_cents,
  cost_cents: 0,
  currency: "USD",
  stock_qty: 10,
  warehouse_qty: 0,
  is_active: true,
  is_taxable: false,
});

let catalogue: Product[] = [];
let productReads = 0;

// Each read answers new objects, as a reply parsed from JSON does.
vi.mock("../../lib/channel", () => ({
  invokeLocal: async (command: string) => {
    switch (command) {
      case "list_products":
        productReads += 1;
        return structuredClone(catalogue);
      case "list_customers":
      case "list_pending_sms_payments":
        return [];
      case "get_settings":
        return {};
    }
    throw `unknown command: ${command}`;
  },
}));

vi.mock("../../session/currentUser", () => ({
  useCurrentUser: () => ({ id: 2, name: "Cali Hassan", role: "cashier", is_active: true }),
  sessionLapsed: () => false,
}));

beforeEach(() => {
  priced.length = 0;
  productReads = 0;
});

afterEach(cleanup);

const cards = () => within(screen.getByRole("region", { name: "Products" })).getAllByRole("button", { name: /^Product / });

async function openRegister() {
  const { client } = renderScreen(
    <MemoryRouter>
      <RegisterScreen />
    </MemoryRouter>,
  );
  fireEvent.click(screen.getByRole("button", { name: "Open Register" }));
  await waitFor(() => expect(cards().length).toBeGreaterThan(0));
  return client;
}

describe("the product grid", () => {
  it("draws again only the card whose product a re-read changed, and none for a tap", async () => {
    catalogue = [product(1, 101), product(2, 202), product(3, 303)];
    const client = await openRegister();
    const reread = async () => {
      const before = productReads;
      await act(() => client.refetchQueries({ queryKey: queryKeys.products }));
      expect(productReads).toBe(before + 1);
    };
    const cardPrices = () => priced.filter((cents) => [101, 202, 303, 404].includes(cents));

    priced.length = 0;
    await reread();
    expect(cardPrices()).toEqual([]);

    catalogue = [product(1, 101), { ...product(2, 202), price_cents: 404 }, product(3, 303)];
    priced.length = 0;
    await reread();
    await screen.findByRole("button", { name: /^Product 2\$4\.04/ });
    expect(cardPrices()).toEqual([404]);

    // The order line and its total price the tapped product; no card does.
    priced.length = 0;
    fireEvent.click(screen.getByRole("button", { name: /^Product 3\$3\.03/ }));
    await screen.findByText("Product 3 × 1");
    expect(priced.filter((cents) => cents === 101 || cents === 404)).toEqual([]);
  });

  it("draws a screenful of a large catalogue, and a scan finds a product that is not drawn", async () => {
    catalogue = Array.from({ length: 2_000 }, (_, index) => product(index + 1, 100 + index));
    await openRegister();
    expect(cards().length).toBeLessThanOrEqual(48);
    expect(screen.queryByRole("button", { name: /^Product 1999\$/ })).toBeNull();

    const field = screen.getByLabelText("SKU");
    fireEvent.change(field, { target: { value: "sku-1999" } });
    fireEvent.submit(field.closest("form")!);
    await screen.findByText("Product 1999 × 1");
  });
});
