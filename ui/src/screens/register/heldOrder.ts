// The register's order kept across a sign-in the primary asked for (it
// restarted under a signed-in user). The register leaves the screen while the
// PIN login shows and takes the order back when it returns; a page reload or
// leaving the register in the ordinary way keeps nothing.
import type { DiscountState } from "../../lib/discount";
import type { OrderLine } from "../../lib/register";
import type { NewSaleInput, PaymentMethod, SmsPaymentNotification } from "../../lib/records";

export interface HeldOrder<Sold = unknown> {
  view: "register" | "payment";
  lines: OrderLine[];
  selectedId: number | null;
  quantityText: string;
  discount: DiscountState;
  customerId: number | null;
  method: PaymentMethod;
  reference: string;
  chosenNotification: SmsPaymentNotification | null;
  sold: Sold | null;
  sentCheckout: SentCheckout | null;
}

// An order's checkout key with each request sent under it, by the cashier's
// choices at the time (`checkoutChoicesText`).
export interface SentCheckout {
  key: string;
  sent: { choices: string; input: NewSaleInput }[];
}

let held: HeldOrder | null = null;

export function holdOrder(order: HeldOrder): void {
  held = order;
}

export function heldOrder(): HeldOrder | null {
  return held;
}

export function releaseHeldOrder(): void {
  held = null;
}

// The key an order's checkout is sent under, from the random source that
// also works outside a secure context.
export function newSaleKey(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}
