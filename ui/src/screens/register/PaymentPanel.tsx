// The payment view of the order panel: who buys, how they pay, a waiting
// mobile-money notification of exactly the total, and the checkout.
import { ArrowLeft, Plus, TriangleAlert } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";

import { Button } from "../../components/ui/button";
import { Input } from "../../components/ui/input";
import { Popover, PopoverContent, PopoverTrigger } from "../../components/ui/popover";
import { Refusal } from "../../components/ui/form-field";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { failureText } from "../../gate/errorText";
import { formatBps, formatMoney } from "../../lib/format";
import { PAYMENT_METHOD_TEXT, senderKey, type OrderFigures, type OrderLine } from "../../lib/register";
import type { Customer, PaymentMethod, SmsPaymentNotification } from "../../lib/records";

const WALK_IN = "walkin";

export interface ReadFailure {
  text: string;
  retry: () => void;
}

function ReadFailureLine({ what, failure }: { what: string; failure: ReadFailure | null }) {
  if (!failure) return null;
  return (
    <p role="alert" className="flex flex-wrap items-center gap-x-2 text-sm text-destructive">
      {`${what}: ${failure.text}`}
      <Button variant="link" size="sm" className="h-auto px-0" onClick={failure.retry}>
        Try again
      </Button>
    </p>
  );
}

export interface PaymentPanelProps {
  lines: readonly OrderLine[];
  figures: OrderFigures;
  customers: readonly Customer[];
  customersFailure: ReadFailure | null;
  offersFailure: ReadFailure | null;
  customerId: number | null;
  onCustomer: (customer: Customer | null) => void;
  onCreateCustomer: (name: string, phone: string) => Promise<void>;
  method: PaymentMethod;
  onMethod: (method: PaymentMethod) => void;
  reference: string;
  onReference: (reference: string) => void;
  offers: readonly SmsPaymentNotification[];
  chosenNotificationId: number | null;
  onChooseNotification: (notification: SmsPaymentNotification) => void;
  ready: boolean;
  // False until the settings have been read: unread accounts are not "unset".
  accountsKnown: boolean;
  checkoutError: string | null;
  checkingOut: boolean;
  onCheckout: () => void;
  onBack: () => void;
}

export function PaymentPanel(props: PaymentPanelProps) {
  const { figures, method } = props;
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3">
      <Button variant="link" className="self-start px-0" onClick={props.onBack}>
        <ArrowLeft aria-hidden="true" />
        Back to Register
      </Button>
      <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto">
        <Select
          value={props.customerId === null ? "" : String(props.customerId)}
          onValueChange={(value) =>
            props.onCustomer(value === WALK_IN ? null : (props.customers.find((each) => String(each.id) === value) ?? null))
          }
        >
          <SelectTrigger aria-label="Customer">
            <SelectValue placeholder="Walk-in customer" />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value={WALK_IN}>Walk-in customer</SelectItem>
            {props.customers.map((customer) => (
              <SelectItem key={customer.id} value={String(customer.id)}>
                {customer.name}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <ReadFailureLine what="Customers could not be read" failure={props.customersFailure} />
        <QuickCustomer onCreate={props.onCreateCustomer} />

        {method === "mobile_money" && (
          <Input
            aria-label="Reference"
            placeholder="Transaction reference / last digits"
            value={props.reference}
            onChange={(event) => props.onReference(event.target.value)}
          />
        )}

        <ReadFailureLine what="Payment notifications could not be read" failure={props.offersFailure} />
        {props.offers.map((offer) => {
          const chosen = offer.id === props.chosenNotificationId;
          return (
            <div key={offer.id} className="flex items-center justify-between gap-2 rounded-md border border-emerald-200 bg-emerald-50 p-2 text-sm" data-testid="payment-offer">
              <span className="text-emerald-800">
                {`${formatMoney(offer.amount_cents)} — key/last-2: `}
                <strong>{senderKey(offer.sender_number)}</strong>
              </span>
              <Button size="sm" variant={chosen ? "default" : "outline"} onClick={() => props.onChooseNotification(offer)}>
                {chosen ? "Selected ✓" : "Use this payment"}
              </Button>
            </div>
          );
        })}

        <ul className="flex flex-col gap-1 rounded-md border p-3 text-sm" aria-label="Order summary">
          {props.lines.map((line, index) => (
            <li key={line.product.id} className="flex justify-between gap-2">
              <span>{`${line.product.name} × ${line.qty}`}</span>
              <span className="tabular-nums">{formatMoney(figures.lineAmounts[index])}</span>
            </li>
          ))}
          {figures.discount > 0 && (
            <li className="flex justify-between gap-2 text-muted-foreground">
              <span>Discount</span>
              <span>{"-" + formatMoney(figures.discount)}</span>
            </li>
          )}
          {figures.tax > 0 && (
            <li className="flex justify-between gap-2 text-muted-foreground">
              <span>{`${figures.taxLabel} (${formatBps(figures.taxRateBps)})`}</span>
              <span>{formatMoney(figures.tax)}</span>
            </li>
          )}
          <li className="flex justify-between gap-2 border-t pt-1 font-bold">
            <span>Total</span>
            <span>{formatMoney(figures.total)}</span>
          </li>
        </ul>

        <Select value={method} onValueChange={(value) => props.onMethod(value as PaymentMethod)}>
          <SelectTrigger aria-label="Payment method">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="cash">Cash</SelectItem>
            <SelectItem value="mobile_money">Mobile money</SelectItem>
          </SelectContent>
        </Select>
      </div>

      {props.accountsKnown && !props.ready && (
        <p role="status" className="flex items-start gap-2 rounded-md border border-amber-200 bg-amber-50 p-2 text-sm text-amber-900">
          <TriangleAlert aria-hidden="true" className="mt-0.5 size-4 shrink-0 text-amber-600" />
          <span>
            {`Default accounts for ${PAYMENT_METHOD_TEXT[method]} aren't set yet. `}
            <Link to="/settings" className="underline">
              Configure in Settings
            </Link>
            .
          </span>
        </p>
      )}
      <Refusal text={props.checkoutError} />
      <Button size="lg" disabled={!props.ready || props.checkingOut} onClick={props.onCheckout}>
        {props.checkingOut ? "Processing…" : `Checkout — ${formatMoney(figures.total)}`}
      </Button>
    </div>
  );
}

// A customer made on the spot, with a name and a phone, and chosen at once.
function QuickCustomer({ onCreate }: { onCreate: (name: string, phone: string) => Promise<void> }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [phone, setPhone] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const close = () => {
    setOpen(false);
    setName("");
    setPhone("");
    setError(null);
  };
  const create = async () => {
    setCreating(true);
    setError(null);
    try {
      await onCreate(name.trim(), phone.trim());
      close();
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setCreating(false);
    }
  };
  return (
    <Popover open={open} onOpenChange={(next) => (next ? setOpen(true) : close())}>
      <PopoverTrigger asChild>
        <Button variant="ghost" size="sm" className="self-start">
          <Plus aria-hidden="true" /> New customer
        </Button>
      </PopoverTrigger>
      <PopoverContent className="flex w-72 flex-col gap-2" align="start">
        <Input aria-label="Name" placeholder="Name" value={name} onChange={(event) => setName(event.target.value)} />
        <Input aria-label="Phone" placeholder="Phone" value={phone} onChange={(event) => setPhone(event.target.value)} />
        <Refusal text={error} />
        <Button disabled={creating || name.trim() === "" || phone.trim() === ""} onClick={() => void create()}>
          {creating ? "Creating…" : "Create and select"}
        </Button>
      </PopoverContent>
    </Popover>
  );
}
