// The point-of-sale register: build an order from the catalogue (a tap or a
// scanned SKU), set quantities, give a discount, choose who pays and how,
// and record the sale. The figures shown are `orderFigures` of the order as
// it stands, the same that the sale's record carries; the receipt is read
// back from the sale the program recorded.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { CheckCircle2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Link } from "react-router";

import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { LoadFailure } from "../../components/ui/load-failure";
import { errorText, failureText } from "../../gate/errorText";
import { useAddCustomer, useCustomers } from "../../lib/customers";
import { initialDiscountState, sumCents, type DiscountState } from "../../lib/discount";
import { chooseShowNumpad, storedShowNumpad } from "../../lib/display";
import { formatMoney, postingDate } from "../../lib/format";
import { invoke } from "../../lib/commands";
import { useProducts } from "../../lib/products";
import { queryKeys } from "../../lib/queryClient";
import {
  addToOrder,
  checkoutChoicesText,
  idIndex,
  numpadQuantity,
  offeredNotifications,
  orderAgainstSale,
  orderFigures,
  readyToCheckOut,
  removeLine,
  saleInput,
  saleRecordedBeforeChange,
  setLineLocation,
  setLineQty,
  stepLineQty,
  type CountedLine,
  type OrderFigures,
  type OrderLine,
} from "../../lib/register";
import type { Customer, NewSaleInput, PaymentMethod, Product, SaleDetail, SmsPaymentNotification } from "../../lib/records";
import { useSettings } from "../../lib/settings";
import { usePendingSmsPayments } from "../../lib/smsPayments";
import { isPrimaryUnreachable } from "../../lib/command";
import { useOnPrimaryRestored } from "../../lib/primaryConnection";
import { sessionLapsed, useCurrentUser } from "../../session/currentUser";
import type { SaleReceiptProps } from "../../print/SaleReceipt";
import { OrderPanel } from "./OrderPanel";
import { PaymentPanel, type ReadFailure } from "./PaymentPanel";
import { CatalogueFailure, ProductGrid, SkuForm } from "./ProductGrid";
import { heldOrder, holdOrder, newSaleKey, releaseHeldOrder, type HeldOrder, type SentCheckout } from "./heldOrder";

// One empty catalogue until the first read, so the memoised grid and scan
// index are not made again on every change of the order.
const NO_PRODUCTS: readonly Product[] = [];

export function RegisterScreen() {
  // Read (and polled) while the register is closed too.
  const products = useProducts();
  const customers = useCustomers();
  const settings = useSettings();
  const pending = usePendingSmsPayments();
  // Open again with its order after a sign-in the primary asked for.
  const [open, setOpen] = useState(() => heldOrder() !== null);

  if (!open) {
    return (
      <div className="flex h-full items-center justify-center p-6">
        <Card className="w-80 items-center px-6 text-center">
          <p className="text-lg font-semibold">Register is closed</p>
          <Button size="lg" onClick={() => setOpen(true)}>
            Open Register
          </Button>
        </Card>
      </div>
    );
  }
  return (
    <OpenRegister
      products={products}
      customers={customers.data ?? []}
      customersFailure={readFailure(customers)}
      settings={settings}
      pending={pending.data ?? []}
      pendingFailure={readFailure(pending)}
    />
  );
}

interface Sold {
  receipt: SaleReceiptProps;
  // Why the chosen notification is still pending, when matching it failed.
  matchFailure: string | null;
  // The recorded total when it is not the total that was shown.
  recordedTotal: number | null;
  // The order changed after its first checkout was recorded and that
  // answer lost: the recorded sale stands, and what was rung up since was
  // not sold.
  changedSince: ChangedSince | null;
}

interface ChangedSince {
  saleId: number;
  totalCents: number;
  // The chosen mobile-money payment was matched to the recorded sale.
  paid: boolean;
  notRecorded: CountedLine[];
  removedSince: CountedLine[];
}

interface CheckoutRequest {
  input: NewSaleInput;
  // The payment notification the cashier chose, if any.
  chosen: SmsPaymentNotification | null;
  lines: readonly OrderLine[];
  figures: OrderFigures;
}

// A list that has never been read shows why, not an empty picker or no offers.
function readFailure(query: { isError: boolean; data: unknown; error: unknown; refetch: () => unknown }): ReadFailure | null {
  if (!query.isError || query.data !== undefined) return null;
  return { text: failureText(query.error), retry: () => void query.refetch() };
}

function OpenRegister({
  products,
  customers,
  customersFailure,
  settings,
  pending,
  pendingFailure,
}: {
  products: ReturnType<typeof useProducts>;
  customers: readonly Customer[];
  customersFailure: ReadFailure | null;
  settings: ReturnType<typeof useSettings>;
  pending: readonly SmsPaymentNotification[];
  pendingFailure: ReadFailure | null;
}) {
  const client = useQueryClient();
  const user = useCurrentUser();
  const skuField = useRef<HTMLInputElement | null>(null);
  const addCustomer = useAddCustomer();

  const [held] = useState(() => heldOrder() as HeldOrder<Sold> | null);
  const [view, setView] = useState<"register" | "payment">(held?.view ?? "register");
  const [lines, setLines] = useState<OrderLine[]>(held?.lines ?? []);
  const [selectedId, setSelectedId] = useState<number | null>(held?.selectedId ?? null);
  const [quantityText, setQuantityText] = useState(held?.quantityText ?? "");
  const [discount, setDiscount] = useState<DiscountState>(held?.discount ?? initialDiscountState);
  const [customerId, setCustomerId] = useState<number | null>(held?.customerId ?? null);
  const [method, setMethod] = useState<PaymentMethod>(held?.method ?? "cash");
  const [reference, setReference] = useState(held?.reference ?? "");
  const [chosenNotification, setChosenNotification] = useState<SmsPaymentNotification | null>(
    held?.chosenNotification ?? null,
  );
  const [sold, setSold] = useState<Sold | null>(held?.sold ?? null);
  // The order's checkout key, made at its first checkout and kept with what
  // was sent under it until its sale is shown, whatever the answers between.
  const [sentCheckout, setSentCheckout] = useState<SentCheckout | null>(held?.sentCheckout ?? null);
  const [showNumpad, setShowNumpad] = useState(storedShowNumpad);
  const now = useNow(view === "payment");

  // Each line priced and stocked as the catalogue was last listed.
  const listed = products.data;
  const byId = useMemo(() => idIndex(listed ?? NO_PRODUCTS), [listed]);
  const order = useMemo(
    () => lines.map((line) => ({ ...line, product: byId[line.product.id] ?? line.product })),
    [lines, byId],
  );
  const figures = orderFigures(order, discount, settings.data);
  const ready = readyToCheckOut(settings.data, method, figures);
  const offers = offeredNotifications(pending, figures.total, now);

  // After the panel has redrawn, so the field is there to take it.
  const focusScan = () => setTimeout(() => skuField.current?.focus(), 0);

  const add = useCallback((product: Product) => {
    setLines((current) => addToOrder(current, product));
    setSelectedId(product.id);
    setQuantityText("1");
    skuField.current?.focus();
  }, []);

  // Kept for the sign-in when the primary ends the session under the
  // register; a sale recorded but not yet shown is not kept as an open order.
  const kept = useRef<HeldOrder<Sold>>(null!);
  kept.current = {
    view,
    lines,
    selectedId,
    quantityText,
    discount,
    customerId,
    method,
    reference,
    chosenNotification,
    sold,
    sentCheckout,
  };
  const recordedUnshown = useRef(false);
  useEffect(() => {
    releaseHeldOrder();
    return () => {
      if (!sessionLapsed()) return;
      const order = kept.current;
      holdOrder(
        recordedUnshown.current
          ? {
              ...order,
              view: "register",
              lines: [],
              selectedId: null,
              quantityText: "",
              chosenNotification: null,
              sentCheckout: null,
            }
          : order,
      );
    };
  }, []);

  const checkout = useMutation({
    mutationFn: async ({ input, chosen, lines: soldLines, figures: shown }: CheckoutRequest): Promise<Sold> => {
      let saleId: number;
      try {
        saleId = await invoke("record_sale", { input });
      } catch (failure) {
        const earlier = saleRecordedBeforeChange(errorText(failure));
        if (earlier === null) throw failure;
        return soldBeforeChange(earlier, soldLines, shown.taxLabel, chosen);
      }
      recordedUnshown.current = true;
      // The sale stands whatever this read answers; without it the receipt
      // shows the order as it was rung up.
      const recorded = await invoke("get_sale_detail", { input: { entryId: saleId } }).catch(() => null);
      const { failure: matchFailure } = await matchPayment(
        chosen,
        saleId,
        recorded ?? { payment_method: input.payment_method, total_cents: shown.total },
      );
      const receipt = recorded
        ? recordedReceipt(recorded, shown.taxLabel)
        : {
            saleId,
            date: input.entry_date,
            items: soldLines.map((line) => ({ name: line.product.name, qty: line.qty, priceCents: line.product.price_cents })),
            totalCents: shown.subtotal,
            discountCents: shown.discount,
            taxCents: shown.tax,
            taxRateBps: shown.taxRateBps,
            taxLabel: shown.taxLabel,
            paymentMethod: input.payment_method,
          };
      const recordedTotal = recorded && recorded.total_cents !== shown.total ? recorded.total_cents : null;
      return { receipt, matchFailure, recordedTotal, changedSince: null };
    },
    onSuccess: (result, { chosen }) => {
      recordedUnshown.current = false;
      setSentCheckout(null);
      void client.invalidateQueries({ queryKey: queryKeys.products });
      void client.invalidateQueries({ queryKey: queryKeys.trialBalance });
      if (chosen) void client.invalidateQueries({ queryKey: queryKeys.pendingSmsPayments });
      setSold(result);
      setLines([]);
      setSelectedId(null);
      setQuantityText("");
      setChosenNotification(null);
      setView("register");
    },
  });

  // The primary answers again: a checkout that failed only for want of it
  // shows no stale text; the order waits for Checkout.
  useOnPrimaryRestored(() => {
    if (checkout.isError && isPrimaryUnreachable(checkout.error)) checkout.reset();
  });

  const runCheckout = () => {
    const input = saleInput({
      lines: order,
      figures,
      settings: settings.data,
      method,
      customerId,
      reference,
      cashierId: user?.id ?? 0,
      entryDate: postingDate(),
    });
    if (!input || checkout.isPending) return;
    // An order the cashier has not changed goes out again as it was sent, so
    // a price polled since (under a percent discount, say) cannot make the
    // same order look changed to the primary; only its date is today's.
    const choices = checkoutChoicesText({ lines: order, discount, customerId, method, reference });
    const key = sentCheckout?.key ?? newSaleKey();
    const earlier = sentCheckout?.sent.find((each) => each.choices === choices)?.input;
    const outgoing = earlier ? { ...earlier, entry_date: input.entry_date } : { ...input, idempotency_key: key };
    const others = (sentCheckout?.sent ?? []).filter((each) => each.choices !== choices);
    setSentCheckout({ key, sent: [...others, { choices, input: outgoing }] });
    checkout.mutate({ input: outgoing, chosen: chosenNotification, lines: order, figures });
  };

  const createCustomer = async (name: string, phone: string) => {
    const id = await addCustomer.mutateAsync({ name, phone, currency: "USD", created_by: user?.id ?? 0 });
    setCustomerId(id);
    if (method === "mobile_money" && reference.trim() === "") setReference(phone);
  };

  const orderPanel = (() => {
    if (checkout.isSuccess) {
      return (
        <div className="flex flex-1 flex-col items-center justify-center gap-4 text-center">
          <p className="flex items-center gap-2 text-xl font-semibold text-emerald-700">
            <CheckCircle2 aria-hidden="true" /> Sale completed ✓
          </p>
          <AfterSaleNotices sold={sold} />
          {/* The checkout button is gone: the keyboard lands here, then on the scan field. */}
          <Button
            size="lg"
            autoFocus
            onClick={() => {
              checkout.reset();
              focusScan();
            }}
          >
            Done
          </Button>
        </div>
      );
    }
    if (view === "payment") {
      return (
        <>
          {settings.isError && !settings.data && (
            <LoadFailure error={failureText(settings.error)} onRetry={() => void settings.refetch()} className="py-4" />
          )}
          <PaymentPanel
            lines={order}
            figures={figures}
            customers={customers}
            customersFailure={customersFailure}
            offersFailure={pendingFailure}
            customerId={customerId}
            onCustomer={(customer) => {
              setCustomerId(customer?.id ?? null);
              if (customer && method === "mobile_money" && reference.trim() === "") setReference(customer.phone);
            }}
            onCreateCustomer={createCustomer}
            method={method}
            onMethod={(next) => {
              setMethod(next);
              // A cash sale is never matched to a mobile-money payment.
              if (next === "cash") setChosenNotification(null);
            }}
            reference={reference}
            onReference={setReference}
            offers={offers}
            chosenNotificationId={chosenNotification?.id ?? null}
            onChooseNotification={(notification) => {
              setChosenNotification(notification);
              setReference(notification.sender_number);
              setMethod("mobile_money");
            }}
            ready={ready && order.length > 0}
            accountsKnown={settings.data !== undefined}
            checkoutError={checkout.isError ? failureText(checkout.error) : null}
            checkingOut={checkout.isPending}
            onCheckout={runCheckout}
            onBack={() => setView("register")}
          />
        </>
      );
    }
    return (
      <>
        {sold && <AfterSaleNotices sold={sold} />}
        <OrderPanel
          lines={order}
          figures={figures}
          selectedId={selectedId}
          onSelect={(line) => {
            setSelectedId(line.product.id);
            setQuantityText(String(line.qty));
          }}
          onStep={(productId, step) => {
            const line = order.find((each) => each.product.id === productId);
            setLines((current) => stepLineQty(current, productId, step));
            if (line && productId === selectedId) setQuantityText(String(Math.max(1, line.qty + step)));
          }}
          onRemove={(productId) => {
            setLines((current) => removeLine(current, productId));
            if (productId === selectedId) {
              setSelectedId(null);
              setQuantityText("");
            }
          }}
          onLocation={(productId, location) => setLines((current) => setLineLocation(current, productId, location))}
          discount={discount}
          onDiscount={setDiscount}
          showNumpad={showNumpad}
          onToggleNumpad={() => {
            chooseShowNumpad(!showNumpad);
            setShowNumpad(!showNumpad);
          }}
          quantityText={quantityText}
          onQuantityText={(text) => {
            setQuantityText(text);
            const qty = numpadQuantity(text);
            if (selectedId !== null && qty !== null) setLines((current) => setLineQty(current, selectedId, qty));
          }}
          receipt={
            sold
              ? {
                  ...sold.receipt,
                  onStartNewOrder: () => {
                    setSold(null);
                    focusScan();
                  },
                }
              : null
          }
          onContinue={() => setView("payment")}
        />
      </>
    );
  })();

  return (
    <div className="grid h-full grid-cols-1 gap-4 p-4 lg:grid-cols-3">
      <section className="flex min-h-0 flex-col gap-4 lg:col-span-2" aria-label="Products">
        <SkuForm products={listed ?? NO_PRODUCTS} onAdd={add} inputRef={skuField} />
        {products.isError && !listed ? (
          <div className="min-h-0 flex-1 overflow-y-auto">
            <CatalogueFailure error={products.error} onRetry={() => void products.refetch()} />
          </div>
        ) : (
          <ProductGrid products={listed ?? NO_PRODUCTS} onAdd={add} className="min-h-0 flex-1" />
        )}
      </section>
      <section className="flex min-h-0 flex-col gap-3 rounded-xl border bg-card p-4 shadow-sm" aria-label="Order panel">
        {orderPanel}
      </section>
    </div>
  );
}

// The key's first checkout was recorded but its answer lost, and the order
// was changed before it was sent again. Only the recorded sale is shown as
// sold, never the order on screen; without its read there is no receipt to
// show, and Checkout asks again.
async function soldBeforeChange(
  saleId: number,
  lines: readonly OrderLine[],
  taxLabel: string,
  chosen: SmsPaymentNotification | null,
): Promise<Sold> {
  let recorded: SaleDetail | null;
  try {
    recorded = await invoke("get_sale_detail", { input: { entryId: saleId } });
  } catch (failure) {
    throw new Error(
      `Sale #${saleId} was recorded before the connection was lost, but it could not be read (${failureText(failure)}). Press Checkout again.`,
    );
  }
  if (!recorded) throw new Error(`Sale #${saleId} was recorded before the connection was lost, but it could not be found.`);
  const payment = await matchPayment(chosen, saleId, recorded);
  return {
    receipt: recordedReceipt(recorded, taxLabel),
    matchFailure: payment.failure,
    recordedTotal: null,
    changedSince: { saleId, totalCents: recorded.total_cents, paid: payment.matched, ...orderAgainstSale(lines, recorded.items) },
  };
}

// The chosen notification is matched only to a mobile-money sale of its
// amount; a failed match leaves it pending and says why.
async function matchPayment(
  chosen: SmsPaymentNotification | null,
  saleId: number,
  sale: Pick<SaleDetail, "payment_method" | "total_cents">,
): Promise<{ matched: boolean; failure: string | null }> {
  if (!chosen || sale.payment_method !== "mobile_money" || chosen.amount_cents !== sale.total_cents) {
    return { matched: false, failure: null };
  }
  try {
    await invoke("match_sms_payment", { input: { notification_id: chosen.id, sale_id: saleId } });
    return { matched: true, failure: null };
  } catch (failure) {
    return { matched: false, failure: failureText(failure) };
  }
}

// The receipt of the sale as the program recorded it.
function recordedReceipt(sale: SaleDetail, taxLabel: string): SaleReceiptProps {
  return {
    saleId: sale.id,
    date: sale.sale_date,
    items: sale.items.map((item) => ({ name: item.product_name, qty: item.qty, priceCents: item.unit_price_cents })),
    totalCents: sumCents(sale.items.map((item) => item.line_total_cents)),
    discountCents: sale.discount_cents,
    taxCents: sale.tax_cents,
    taxRateBps: sale.tax_rate_bps,
    taxLabel,
    paymentMethod: sale.payment_method,
  };
}

function AfterSaleNotices({ sold }: { sold: Sold | null }) {
  if (!sold) return null;
  const changed = sold.changedSince;
  return (
    <>
      {changed && (
        <div role="alert" className="space-y-1 rounded-md border border-amber-200 bg-amber-50 p-2 text-sm text-amber-900">
          <p>
            {`Sale #${changed.saleId} was recorded before the connection was lost. `}
            {changed.paid
              ? `Its mobile-money payment of ${formatMoney(changed.totalCents)} is matched to it.`
              : `Collect ${formatMoney(changed.totalCents)} for it.`}
          </p>
          <p className="font-semibold">
            The changes made since the connection was lost were not recorded. Ring them up as a new order.
          </p>
          {changed.notRecorded.length > 0 && <p>{`Not recorded: ${countedText(changed.notRecorded)}`}</p>}
          {changed.removedSince.length > 0 && (
            <p>{`Sold, though taken off the order since: ${countedText(changed.removedSince)}`}</p>
          )}
        </div>
      )}
      {sold.recordedTotal !== null && (
        <p role="alert" className="rounded-md border border-amber-200 bg-amber-50 p-2 text-sm text-amber-900">
          {`The sale was recorded at ${formatMoney(sold.recordedTotal)}, not the total shown: a price changed after the order was rung up. Collect the recorded total.`}
        </p>
      )}
      {sold.matchFailure !== null && (
        <p role="alert" className="rounded-md border border-amber-200 bg-amber-50 p-2 text-sm text-amber-900">
          {`The sale is recorded, but its mobile-money payment is still pending (${sold.matchFailure}). Match it from `}
          <Link to="/pending-payments" className="underline">
            Pending SMS Payments
          </Link>
          .
        </p>
      )}
    </>
  );
}

function countedText(lines: readonly CountedLine[]): string {
  return lines.map((line) => `${line.name} × ${line.qty}`).join(", ");
}

// The time now, kept fresh each second while `ticking`, so a notification
// stops being offered when it turns ten minutes old.
function useNow(ticking: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!ticking) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1_000);
    return () => clearInterval(timer);
  }, [ticking]);
  return now;
}
