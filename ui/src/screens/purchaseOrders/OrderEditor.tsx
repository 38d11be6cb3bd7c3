// The purchase-order editor, for a new draft and for editing one: the
// supplier, the lines with their running total, and the quick dialog that
// adds a product to the catalogue for the line that asked for it. What is
// typed lives with the screen that holds the editor, so closing the panel
// loses nothing.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { Plus, Trash2 } from "lucide-react";
import { useState, type FormEvent } from "react";

import { Button } from "../../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { Field, Refusal } from "../../components/ui/form-field";
import { Input } from "../../components/ui/input";
import { Label } from "../../components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "../../components/ui/sheet";
import { failureText } from "../../gate/errorText";
import { invoke, type NewProductInput, type Product } from "../../lib/commands";
import { formatAmount, readAmountEntry, type Entry } from "../../lib/format";
import { useProducts } from "../../lib/products";
import { useCreatePurchaseOrder, useUpdatePurchaseOrder } from "../../lib/purchaseOrders";
import { queryKeys } from "../../lib/queryClient";
import { useSuppliers } from "../../lib/suppliers";
import { useCurrentUser } from "../../session/currentUser";
import { blankEditor, blankLine, orderInput, runningTotalCents, withProduct, type EditorLine, type EditorState } from "./orderForms";

// The product choice that stands for "Create new product"; never stored in a line.
const CREATE_NEW = "__create_new__";

export interface OrderEditorProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  state: EditorState;
  onStateChange: (state: EditorState) => void;
  // The draft being edited; none for a new order. An edit keeps the order's
  // own date: the day it was ordered does not move because a line changed.
  editing?: { id: number; orderDate: string };
  // The date a new order is given.
  newOrderDate: () => string;
}

export function OrderEditor({ open, onOpenChange, state, onStateChange, editing, newOrderDate }: OrderEditorProps) {
  const user = useCurrentUser();
  const suppliers = useSuppliers();
  const products = useProducts();
  const create = useCreatePurchaseOrder();
  const update = useUpdatePurchaseOrder();
  const [refusal, setRefusal] = useState<string | null>(null);
  // The line the quick product dialog fills; none while it is closed.
  const [quickLine, setQuickLine] = useState<number | null>(null);
  const busy = create.isPending || update.isPending;

  const change = (next: EditorState) => {
    onStateChange(next);
    setRefusal(null);
    create.reset();
    update.reset();
  };
  const changeLine = (index: number, line: EditorLine) =>
    change({ ...state, lines: state.lines.map((current, at) => (at === index ? line : current)) });

  const chooseProduct = (index: number, value: string) => {
    if (value === CREATE_NEW) {
      setQuickLine(index);
      return;
    }
    const product = products.data?.find((candidate) => String(candidate.id) === value);
    if (product) changeLine(index, withProduct(state.lines[index], product));
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const input = orderInput(state, {
      orderDate: editing ? editing.orderDate : newOrderDate(),
      createdBy: user?.id ?? 0,
    });
    if (!input.ok) {
      setRefusal(input.message);
      return;
    }
    if (editing) {
      update.mutate(
        { orderId: editing.id, input: input.value },
        { onSuccess: () => onOpenChange(false) },
      );
    } else {
      create.mutate(input.value, {
        onSuccess: () => {
          onStateChange(blankEditor());
          onOpenChange(false);
        },
      });
    }
  };

  const loadFailure = suppliers.isError
    ? failureText(suppliers.error)
    : products.isError
      ? failureText(products.error)
      : null;
  const commandFailure = create.error ?? update.error;
  const shown = refusal ?? (commandFailure ? failureText(commandFailure) : null);

  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent className="gap-0 p-0 sm:max-w-2xl">
        <form onSubmit={submit} className="flex h-full flex-col">
          <div className="flex flex-1 flex-col gap-5 overflow-y-auto p-6">
            <SheetHeader>
              <SheetTitle>{editing ? `Edit PO #${editing.id}` : "New purchase order"}</SheetTitle>
              <SheetDescription>
                {editing
                  ? "Only a draft can be edited — nothing has posted to the ledger yet."
                  : "Created as a draft — stock and the ledger only update once it's received."}
              </SheetDescription>
            </SheetHeader>

            <Field id="po-supplier" label="Supplier">
              <Select
                value={state.supplierId === null ? "" : String(state.supplierId)}
                onValueChange={(value) => change({ ...state, supplierId: Number(value) })}
              >
                <SelectTrigger id="po-supplier">
                  <SelectValue placeholder="Select supplier…" />
                </SelectTrigger>
                <SelectContent>
                  {(suppliers.data ?? []).map((supplier) => (
                    <SelectItem key={supplier.id} value={String(supplier.id)}>
                      {supplier.name}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </Field>

            <div className="flex flex-col gap-2">
              {state.lines.map((line, index) => (
                <LineRow
                  key={index}
                  index={index}
                  line={line}
                  products={products.data ?? []}
                  onChooseProduct={(value) => chooseProduct(index, value)}
                  onChange={(next) => changeLine(index, next)}
                  onRemove={
                    state.lines.length > 1
                      ? () => change({ ...state, lines: state.lines.filter((_, at) => at !== index) })
                      : undefined
                  }
                />
              ))}
              <div>
                <Button
                  type="button"
                  variant="outline"
                  size="sm"
                  onClick={() => change({ ...state, lines: [...state.lines, blankLine()] })}
                >
                  <Plus aria-hidden="true" />
                  Add line
                </Button>
              </div>
            </div>

            <p className="text-right text-base font-semibold tabular-nums">Total: {formatAmount(runningTotalCents(state.lines))}</p>
            <Refusal text={loadFailure} />
            <Refusal text={shown} />
          </div>

          <div className="flex gap-2 border-t p-4">
            <Button type="submit" disabled={busy}>
              {editing ? (update.isPending ? "Saving…" : "Save changes") : create.isPending ? "Creating…" : "Create draft"}
            </Button>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
          </div>
        </form>

        <QuickProductDialog
          open={quickLine !== null}
          onOpenChange={(isOpen) => {
            if (!isOpen) setQuickLine(null);
          }}
          onCreated={(productId, costText) => {
            if (quickLine === null) return;
            changeLine(quickLine, { ...state.lines[quickLine], productId, unitCost: costText });
            setQuickLine(null);
          }}
        />
      </SheetContent>
    </Sheet>
  );
}

function LineRow({
  index,
  line,
  products,
  onChooseProduct,
  onChange,
  onRemove,
}: {
  index: number;
  line: EditorLine;
  products: readonly Product[];
  onChooseProduct: (value: string) => void;
  onChange: (line: EditorLine) => void;
  onRemove?: () => void;
}) {
  const first = index === 0;
  const number = index + 1;
  return (
    <div className="grid grid-cols-[1fr_5rem_7rem_auto] items-end gap-2">
      <div className="grid gap-2">
        {first && <Label htmlFor="po-line-1-product">Product</Label>}
        <Select value={line.productId === null ? "" : String(line.productId)} onValueChange={onChooseProduct}>
          <SelectTrigger id={`po-line-${number}-product`} aria-label={`Line ${number} product`}>
            <SelectValue placeholder="Select product…" />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value={CREATE_NEW} className="text-primary">
              <Plus aria-hidden="true" className="text-primary" />
              Create new product
            </SelectItem>
            {products.map((product) => (
              <SelectItem key={product.id} value={String(product.id)}>
                {product.name}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>
      <div className="grid gap-2">
        {first && <Label htmlFor="po-line-1-qty">Qty</Label>}
        <Input
          id={`po-line-${number}-qty`}
          aria-label={`Line ${number} quantity`}
          inputMode="numeric"
          value={line.quantity}
          onChange={(event) => onChange({ ...line, quantity: event.target.value })}
        />
      </div>
      <div className="grid gap-2">
        {first && <Label htmlFor="po-line-1-cost">Unit cost</Label>}
        <Input
          id={`po-line-${number}-cost`}
          aria-label={`Line ${number} unit cost`}
          inputMode="decimal"
          placeholder="0.00"
          value={line.unitCost}
          onChange={(event) => onChange({ ...line, unitCost: event.target.value })}
        />
      </div>
      <Button type="button" variant="ghost" size="icon" disabled={onRemove === undefined} onClick={onRemove}>
        <Trash2 aria-hidden="true" />
        <span className="sr-only">Remove line {number}</span>
      </Button>
    </div>
  );
}

const emptyQuick = { name: "", sku: "", price: "", cost: "" };

// What the dialog sends: a product with no stock, taxable, at the typed
// prices; an unreadable price or cost is refused rather than sent as 0.
function quickProductInput(fields: typeof emptyQuick, createdBy: number): Entry<NewProductInput> {
  const price = readAmountEntry(fields.price, { field: "sale price" });
  if (!price.ok) return price;
  const cost = readAmountEntry(fields.cost, { field: "default cost", empty: 0 });
  if (!cost.ok) return cost;
  const sku = fields.sku.trim();
  return {
    ok: true,
    value: {
      name: fields.name.trim(),
      ...(sku === "" ? {} : { sku }),
      price_cents: price.value,
      cost_cents: cost.value,
      currency: "USD",
      stock_qty: 0,
      created_by: createdBy,
    },
  };
}

function QuickProductDialog({
  open,
  onOpenChange,
  onCreated,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreated: (productId: number, costText: string) => void;
}) {
  const client = useQueryClient();
  const user = useCurrentUser();
  // Kept when the dialog is cancelled.
  const [fields, setFields] = useState(emptyQuick);
  const [refusal, setRefusal] = useState<string | null>(null);
  const create = useMutation({
    mutationFn: (input: NewProductInput) => invoke("create_product", { input }),
    onSuccess: async (productId) => {
      const costText = fields.cost.trim();
      setFields(emptyQuick);
      await client.invalidateQueries({ queryKey: queryKeys.products });
      onCreated(productId, costText);
    },
  });
  const edit = (patch: Partial<typeof emptyQuick>) => {
    setFields((current) => ({ ...current, ...patch }));
    setRefusal(null);
    create.reset();
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const input = quickProductInput(fields, user?.id ?? 0);
    if (!input.ok) {
      setRefusal(input.message);
      return;
    }
    create.mutate(input.value);
  };
  const shown = refusal ?? (create.error ? failureText(create.error) : null);

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <form onSubmit={submit} className="flex flex-col gap-4">
          <DialogHeader>
            <DialogTitle>New product</DialogTitle>
            <DialogDescription>Adds it to your catalog, then selects it for this line.</DialogDescription>
          </DialogHeader>
          <Field id="new-product-name" label="Name">
            <Input id="new-product-name" autoFocus value={fields.name} onChange={(event) => edit({ name: event.target.value })} />
          </Field>
          <Field id="new-product-sku" label="SKU / Barcode (optional)">
            <Input id="new-product-sku" value={fields.sku} onChange={(event) => edit({ sku: event.target.value })} />
          </Field>
          <Field id="new-product-price" label="Sale price (USD)">
            <Input
              id="new-product-price"
              inputMode="decimal"
              placeholder="10.00"
              value={fields.price}
              onChange={(event) => edit({ price: event.target.value })}
            />
          </Field>
          <Field id="new-product-cost" label="Default cost (USD, optional)">
            <Input
              id="new-product-cost"
              inputMode="decimal"
              placeholder="7.00"
              value={fields.cost}
              onChange={(event) => edit({ cost: event.target.value })}
            />
          </Field>
          <Refusal text={shown} />
          <DialogFooter>
            <Button type="submit" disabled={create.isPending || fields.name.trim() === "" || fields.price.trim() === ""}>
              {create.isPending ? "Creating…" : "Create & select"}
            </Button>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
