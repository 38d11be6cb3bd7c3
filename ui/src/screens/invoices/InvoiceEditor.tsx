// The side panel that drafts an invoice or edits a draft: the customer (or a
// new one made on the spot), product-linked or free lines with the stock at
// the chosen location, the discount and the totals as the program will work
// them out. A draft posts nothing; what is previewed is what is sent.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { Plus, Trash2 } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent } from "react";

import { Button } from "../../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { DiscountInput } from "../../components/ui/discount-input";
import { Field, Refusal } from "../../components/ui/form-field";
import { Input } from "../../components/ui/input";
import { Label } from "../../components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "../../components/ui/sheet";
import { failureText } from "../../gate/errorText";
import { invoke, type FulfillmentLocation, type InvoiceDetail, type NewInvoiceInput, type Product } from "../../lib/commands";
import { useAddCustomer, useCustomers } from "../../lib/customers";
import { initialDiscountState, type DiscountState } from "../../lib/discount";
import { formatAmount, formatBps, postingDate } from "../../lib/format";
import {
  blankInvoiceLine,
  previewInvoice,
  readInvoiceItems,
  stockHint,
  typedLinesOf,
  type TypedInvoiceLine,
} from "../../lib/invoices";
import { useProducts } from "../../lib/products";
import { queryKeys } from "../../lib/queryClient";
import { useSettings } from "../../lib/settings";
import { cn } from "../../lib/utils";
import { useCurrentUser } from "../../session/currentUser";

export const INVOICE_LIST_KEY = "invoices";
const CREATE_NEW = "__create_new__";

export interface InvoiceEditorProps {
  // Held by the caller; without these the editor shows its own "New invoice" button.
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  // Chosen whenever the caller passes one.
  customerId?: number | null;
  // The draft to edit.
  invoice?: InvoiceDetail;
}

export function InvoiceEditor({ open: heldOpen, onOpenChange, customerId, invoice }: InvoiceEditorProps) {
  const client = useQueryClient();
  const settings = useSettings();
  const products = useProducts();
  const customers = useCustomers();
  const [ownOpen, setOwnOpen] = useState(false);
  const open = heldOpen ?? ownOpen;
  const setOpen = onOpenChange ?? setOwnOpen;

  // The form lives as long as the screen that holds the editor: Cancel keeps it.
  const [customer, setCustomer] = useState<number | null>(null);
  const [lines, setLines] = useState<TypedInvoiceLine[]>(() => [blankInvoiceLine()]);
  const [discount, setDiscount] = useState<DiscountState>(initialDiscountState);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [quickCustomer, setQuickCustomer] = useState(false);

  useEffect(() => {
    if (customerId != null) setCustomer(customerId);
  }, [customerId]);

  // A draft fills the form each time the panel opens on it, so a save and a
  // reopening show it as stored, and a refresh while typing changes nothing.
  const wasOpen = useRef(false);
  useEffect(() => {
    if (open && !wasOpen.current && invoice) {
      setCustomer(invoice.customer_id);
      setLines(invoice.items.length > 0 ? typedLinesOf(invoice) : [blankInvoiceLine()]);
      setDiscount({ mode: "flat", text: invoice.discount_cents > 0 ? formatAmount(invoice.discount_cents) : "" });
    }
    wasOpen.current = open;
  }, [open, invoice]);

  const save = useMutation({
    mutationFn: (input: NewInvoiceInput) =>
      invoice
        ? invoke("update_draft_invoice", { invoice_id: invoice.id, input })
        : invoke("create_draft_invoice", { input }),
    // The panel closes once the screen behind it shows what was stored, so
    // no stale total is left in view after "Save".
    onSuccess: async () => {
      await Promise.all([
        client.invalidateQueries({ queryKey: [INVOICE_LIST_KEY] }),
        invoice ? client.invalidateQueries({ queryKey: queryKeys.invoice(invoice.id) }) : null,
        client.invalidateQueries({ queryKey: queryKeys.customerDetail(invoice?.customer_id ?? customer ?? 0) }),
      ]);
      if (!invoice) {
        setCustomer(customerId ?? null);
        setLines([blankInvoiceLine()]);
        setDiscount(initialDiscountState);
      }
      setOpen(false);
    },
  });

  const productList = products.data ?? [];
  const rateBps = settings.data?.tax_rate_bps ?? 0;
  const taxLabel = settings.data?.tax_label || "Tax";
  const preview = previewInvoice(lines, discount, productList, rateBps);

  const changed = () => {
    setRefusal(null);
    save.reset();
  };
  const editLine = (index: number, change: Partial<TypedInvoiceLine>) => {
    setLines((current) => current.map((line, at) => (at === index ? { ...line, ...change } : line)));
    changed();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (customer === null) {
      setRefusal("choose a customer");
      return;
    }
    const items = readInvoiceItems(lines);
    if (!items.ok) {
      setRefusal(items.message);
      return;
    }
    save.mutate({
      customer_id: customer,
      invoice_date: postingDate(),
      currency: "USD",
      items: items.value,
      discount_cents: preview.discount,
    });
  };

  const known = (customers.data ?? []).some((each) => each.id === customer);

  return (
    <>
      {heldOpen === undefined && (
        <Button onClick={() => setOpen(true)}>
          <Plus aria-hidden="true" />
          New invoice
        </Button>
      )}
      <Sheet open={open} onOpenChange={setOpen}>
        <SheetContent className="sm:max-w-2xl">
          <SheetHeader>
            <SheetTitle>{invoice ? `Edit invoice #${invoice.id}` : "New invoice"}</SheetTitle>
            <SheetDescription>
              {invoice
                ? "Only a draft can be edited — nothing has posted to the ledger yet."
                : "Created as a draft — nothing posts to the ledger until it's sent."}
            </SheetDescription>
          </SheetHeader>
          <form onSubmit={submit} className="flex flex-col gap-4">
            <Field id="invoice-customer" label="Customer">
              <Select
                value={customer === null ? "" : String(customer)}
                onValueChange={(chosen) => {
                  if (chosen === CREATE_NEW) {
                    setQuickCustomer(true);
                    return;
                  }
                  setCustomer(Number(chosen));
                  changed();
                }}
              >
                <SelectTrigger id="invoice-customer">
                  <SelectValue placeholder="Select customer…" />
                </SelectTrigger>
                <SelectContent>
                  <SelectItem value={CREATE_NEW} className="text-primary">
                    <Plus aria-hidden="true" className="text-primary" />
                    Create new customer
                  </SelectItem>
                  {(customers.data ?? []).map((each) => (
                    <SelectItem key={each.id} value={String(each.id)}>
                      {each.name}
                    </SelectItem>
                  ))}
                  {/* Just created, before the list is read again. */}
                  {customer !== null && !known && <SelectItem value={String(customer)}>{`Customer #${customer}`}</SelectItem>}
                </SelectContent>
              </Select>
              {customers.isError && <Refusal text={failureText(customers.error)} />}
            </Field>

            <div className="flex flex-col gap-3">
              {lines.map((line, index) => (
                <EditorLine
                  key={index}
                  index={index}
                  line={line}
                  products={productList}
                  removable={lines.length > 1}
                  onChange={(change) => editLine(index, change)}
                  onRemove={() => {
                    setLines((current) => current.filter((_, at) => at !== index));
                    changed();
                  }}
                />
              ))}
              {products.isError && <Refusal text={failureText(products.error)} />}
              <Button
                type="button"
                variant="outline"
                size="sm"
                className="w-fit"
                onClick={() => setLines((current) => [...current, blankInvoiceLine()])}
              >
                <Plus aria-hidden="true" />
                Add line
              </Button>
            </div>

            <div className="grid gap-2">
              <Label htmlFor="invoice-discount">Discount</Label>
              <DiscountInput
                id="invoice-discount"
                value={discount}
                onChange={(value) => {
                  setDiscount(value);
                  changed();
                }}
              />
            </div>

            <dl className="flex flex-col gap-1 text-sm tabular-nums" aria-label="Invoice totals">
              <TotalRow label="Subtotal" value={formatAmount(preview.subtotal)} />
              {preview.discount > 0 && <TotalRow label="Discount" value={`-${formatAmount(preview.discount)}`} />}
              {rateBps > 0 && <TotalRow label={`${taxLabel} (${formatBps(rateBps)})`} value={formatAmount(preview.tax)} />}
              <TotalRow label="Total" value={formatAmount(preview.total)} className="border-t pt-1 font-medium" />
            </dl>
            {invoice && rateBps > 0 && (
              <p className="text-xs text-muted-foreground">Tax is recalculated at the current rate when you save.</p>
            )}

            <Refusal text={refusal ?? (save.error ? failureText(save.error) : null)} />
            <div className="flex gap-2">
              <Button type="submit" disabled={save.isPending}>
                {invoice ? (save.isPending ? "Saving…" : "Save changes") : save.isPending ? "Creating…" : "Create draft"}
              </Button>
              <Button type="button" variant="outline" onClick={() => setOpen(false)}>
                Cancel
              </Button>
            </div>
          </form>
          <QuickCustomerDialog
            open={quickCustomer}
            onOpenChange={setQuickCustomer}
            onCreated={(id) => {
              setCustomer(id);
              changed();
            }}
          />
        </SheetContent>
      </Sheet>
    </>
  );
}

function TotalRow({ label, value, className }: { label: string; value: string; className?: string }) {
  return (
    <div className={cn("flex justify-between", className)}>
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

function EditorLine({
  index,
  line,
  products,
  removable,
  onChange,
  onRemove,
}: {
  index: number;
  line: TypedInvoiceLine;
  products: Product[];
  removable: boolean;
  onChange: (change: Partial<TypedInvoiceLine>) => void;
  onRemove: () => void;
}) {
  const product = line.productId === null ? undefined : products.find((each) => each.id === line.productId);
  const first = index === 0;
  const n = index + 1;
  const hint = product ? stockHint(product, line.location, line.qty) : null;
  const noteLabel = line.productId !== null ? "Note (optional)" : "Description";
  return (
    <div className="flex flex-col gap-2 rounded-md border p-3" role="group" aria-label={`Line ${n}`}>
      <div className="flex items-end gap-2">
        <div className="grid flex-1 gap-2">
          {first && <Label htmlFor={`invoice-line-${n}-product`}>Link a product (optional)</Label>}
          <Select
            value={line.productId === null ? "" : String(line.productId)}
            onValueChange={(chosen) => {
              const picked = products.find((each) => each.id === Number(chosen));
              if (picked) onChange({ productId: picked.id, price: formatAmount(picked.price_cents) });
            }}
          >
            <SelectTrigger id={`invoice-line-${n}-product`} aria-label={`Product of line ${n}`}>
              <SelectValue placeholder="Free-text line" />
            </SelectTrigger>
            <SelectContent>
              {products.map((each) => (
                <SelectItem key={each.id} value={String(each.id)}>
                  {each.name}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
        <Button type="button" variant="ghost" size="icon" disabled={!removable} onClick={onRemove}>
          <Trash2 aria-hidden="true" />
          <span className="sr-only">{`Remove line ${n}`}</span>
        </Button>
      </div>
      {product && hint && (
        <div className="flex flex-wrap items-center gap-3">
          <LocationToggle value={line.location} onChange={(location) => onChange({ location })} line={n} />
          <span className={cn("text-xs", hint.short ? "text-amber-700 dark:text-amber-200" : "text-muted-foreground")}>
            {hint.text}
          </span>
        </div>
      )}
      <div className="grid grid-cols-[1fr_5rem_7rem] gap-2">
        <div className="grid gap-2">
          {first && <Label htmlFor={`invoice-line-${n}-description`}>{noteLabel}</Label>}
          <Input
            id={`invoice-line-${n}-description`}
            aria-label={first ? undefined : `${noteLabel} of line ${n}`}
            placeholder={line.productId !== null ? "Optional note for this line…" : undefined}
            value={line.description}
            onChange={(event) => onChange({ description: event.target.value })}
          />
        </div>
        <div className="grid gap-2">
          {first && <Label htmlFor={`invoice-line-${n}-qty`}>Qty</Label>}
          <Input
            id={`invoice-line-${n}-qty`}
            aria-label={first ? undefined : `Qty of line ${n}`}
            inputMode="numeric"
            value={line.qty}
            onChange={(event) => onChange({ qty: event.target.value })}
          />
        </div>
        <div className="grid gap-2">
          {first && <Label htmlFor={`invoice-line-${n}-price`}>Price</Label>}
          <Input
            id={`invoice-line-${n}-price`}
            aria-label={first ? undefined : `Price of line ${n}`}
            inputMode="decimal"
            value={line.price}
            onChange={(event) => onChange({ price: event.target.value })}
          />
        </div>
      </div>
    </div>
  );
}

const LOCATIONS: { value: FulfillmentLocation; label: string }[] = [
  { value: "store", label: "Store" },
  { value: "warehouse", label: "Warehouse" },
];

function LocationToggle({
  value,
  onChange,
  line,
}: {
  value: FulfillmentLocation;
  onChange: (location: FulfillmentLocation) => void;
  line: number;
}) {
  return (
    <div className="inline-flex overflow-hidden rounded-md border" role="group" aria-label={`Location of line ${line}`}>
      {LOCATIONS.map((each) => (
        <button
          key={each.value}
          type="button"
          aria-pressed={value === each.value}
          onClick={() => onChange(each.value)}
          className={cn(
            "h-7 px-3 text-xs font-medium transition-colors",
            value === each.value ? "bg-primary text-primary-foreground" : "bg-background hover:bg-accent",
          )}
        >
          {each.label}
        </button>
      ))}
    </div>
  );
}

function QuickCustomerDialog({
  open,
  onOpenChange,
  onCreated,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreated: (customerId: number) => void;
}) {
  const user = useCurrentUser();
  const add = useAddCustomer();
  const [name, setName] = useState("");
  const [phone, setPhone] = useState("");

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() === "" || user === null) return;
    add.mutate(
      {
        name: name.trim(),
        phone: phone.trim(),
        currency: "USD",
        created_by: user.id,
        opening_balance_cents: 0,
      },
      {
        onSuccess: (id) => {
          onCreated(id);
          setName("");
          setPhone("");
          onOpenChange(false);
        },
      },
    );
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) add.reset();
        onOpenChange(next);
      }}
    >
      <DialogContent>
        <DialogHeader>
          <DialogTitle>New customer</DialogTitle>
          <DialogDescription>Adds them to your customer list, then selects them for this invoice.</DialogDescription>
        </DialogHeader>
        <form onSubmit={submit} className="flex flex-col gap-4">
          <Field id="new-customer-name" label="Name">
            <Input id="new-customer-name" autoFocus value={name} onChange={(event) => setName(event.target.value)} />
          </Field>
          <Field id="new-customer-phone" label="Phone (optional)">
            <Input id="new-customer-phone" value={phone} onChange={(event) => setPhone(event.target.value)} />
          </Field>
          <Refusal text={add.error ? failureText(add.error) : null} />
          <div className="flex gap-2">
            <Button type="submit" disabled={name.trim() === "" || add.isPending}>
              {add.isPending ? "Creating…" : "Create & select"}
            </Button>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}
