// The add and edit panels of the products screen. What was typed is read by
// productForms.ts; a field it cannot read is refused beside the buttons and
// nothing is sent.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";

import { Button } from "../../components/ui/button";
import { Checkbox } from "../../components/ui/checkbox";
import { Input } from "../../components/ui/input";
import { Label } from "../../components/ui/label";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "../../components/ui/sheet";
import { failureText } from "../../gate/errorText";
import { invoke, type NewProductInput, type Product, type UpdateProductInput } from "../../lib/commands";
import { queryKeys } from "../../lib/queryClient";
import { useSettings } from "../../lib/settings";
import { useCurrentUser } from "../../session/currentUser";
import { AccountSelect, Field, Refusal, Warning } from "./parts";
import {
  emptyNewProduct,
  newProductInput,
  productFieldsOf,
  productUpdate,
  startingStockHasValue,
  stockValueSource,
  updateProductInput,
  type NewProductFields,
  type ProductFields,
} from "./productForms";

function TaxableBox({ id, checked, onChange, help }: { id: string; checked: boolean; onChange: (v: boolean) => void; help: string }) {
  return (
    <div className="grid gap-1">
      <div className="flex items-center gap-2">
        <Checkbox id={id} checked={checked} onCheckedChange={(state) => onChange(state === true)} />
        <Label htmlFor={id}>Charge tax on this product</Label>
      </div>
      <p className="text-xs text-muted-foreground">{help}</p>
    </div>
  );
}

export function AddProductPanel({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const client = useQueryClient();
  const settings = useSettings();
  const user = useCurrentUser();
  // Kept while the panel is closed, so a closed panel loses nothing typed.
  const [fields, setFields] = useState<NewProductFields>(emptyNewProduct);
  const [chosenOffset, setOffsetAccountId] = useState<number | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const inventoryAccountId = settings.data?.default_inventory_account_id ?? null;
  const valued = startingStockHasValue(fields);
  const source = stockValueSource(settings.data);
  const offsetAccountId = valued ? (chosenOffset ?? source.first) : null;

  const add = useMutation({
    mutationFn: (input: NewProductInput) => invoke("create_product", { input }),
    onSuccess: async () => {
      await client.invalidateQueries({ queryKey: queryKeys.products });
      setFields(emptyNewProduct);
      setOffsetAccountId(null);
      onOpenChange(false);
    },
  });

  const edit = (change: Partial<NewProductFields>) => {
    const next = { ...fields, ...change };
    setFields(next);
    setRefusal(null);
    // An account chosen for stock that no longer has value must not be sent later.
    if (!startingStockHasValue(next)) setOffsetAccountId(null);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const input = newProductInput(fields, { offsetAccountId, inventoryAccountId, createdBy: user?.id ?? 0 });
    if (!input.ok) {
      setRefusal(input.message);
      return;
    }
    add.mutate(input.value);
  };

  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent>
        <SheetHeader>
          <SheetTitle>New product</SheetTitle>
          <SheetDescription>Add a product to your catalog.</SheetDescription>
        </SheetHeader>
        <form onSubmit={submit} className="flex flex-col gap-4">
          <Field id="product-name" label="Name">
            <Input id="product-name" placeholder="e.g. Rice bag (5kg)" value={fields.name} onChange={(e) => edit({ name: e.target.value })} />
          </Field>
          <Field id="product-sku" label="SKU / Barcode (optional)">
            <Input
              id="product-sku"
              placeholder="Scan a barcode here, or type one"
              value={fields.sku}
              onChange={(e) => edit({ sku: e.target.value })}
            />
          </Field>
          <Field id="product-price" label="Price (USD)">
            <Input id="product-price" placeholder="10.00" inputMode="decimal" value={fields.price} onChange={(e) => edit({ price: e.target.value })} />
          </Field>
          <Field
            id="product-cost"
            label="Cost (USD, optional)"
            help="What you paid for this item — used to calculate Cost of Goods Sold on each sale."
          >
            <Input id="product-cost" placeholder="7.00" inputMode="decimal" value={fields.cost} onChange={(e) => edit({ cost: e.target.value })} />
          </Field>
          <TaxableBox
            id="product-taxable"
            checked={fields.taxable}
            onChange={(taxable) => edit({ taxable })}
            help="Only applies when a tax rate is set in Settings. Untick for tax-exempt items."
          />
          <Field id="product-stock" label="Starting stock">
            <Input id="product-stock" placeholder="0" inputMode="numeric" value={fields.stock} onChange={(e) => edit({ stock: e.target.value })} />
          </Field>
          {valued && (
            <Field
              id="product-offset-account"
              label="Paid from (asset account)"
              help="Starting stock has real value — this records where that value came from."
            >
              <AccountSelect
                id="product-offset-account"
                type="asset"
                leaveOut={source.leaveOut}
                first={source.first}
                value={offsetAccountId}
                onChange={setOffsetAccountId}
              />
              {settings.data && inventoryAccountId === null && (
                <Warning>No default Inventory account set in Settings — required before saving with starting stock.</Warning>
              )}
            </Field>
          )}
          <Refusal text={refusal ?? (add.error ? failureText(add.error) : null)} />
          <div className="flex gap-2">
            <Button type="submit" disabled={add.isPending || (valued && (offsetAccountId === null || inventoryAccountId === null))}>
              {add.isPending ? "Adding…" : "Add product"}
            </Button>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
          </div>
        </form>
      </SheetContent>
    </Sheet>
  );
}

// Opened with the product as its row showed it; closing drops it.
export function EditProductPanel({ product, onClose }: { product: Product | null; onClose: () => void }) {
  return (
    <Sheet open={product !== null} onOpenChange={(open) => !open && onClose()}>
      <SheetContent>
        <SheetHeader>
          <SheetTitle>Edit product</SheetTitle>
          <SheetDescription>Stock isn't changed here — use "Adjust stock" for that.</SheetDescription>
        </SheetHeader>
        {product && <EditProductForm key={product.id} product={product} onDone={onClose} />}
      </SheetContent>
    </Sheet>
  );
}

function EditProductForm({ product, onDone }: { product: Product; onDone: () => void }) {
  const client = useQueryClient();
  const [fields, setFields] = useState<ProductFields>(() => productFieldsOf(product));
  const [refusal, setRefusal] = useState<string | null>(null);
  const save = useMutation({
    // Read again first: what another terminal changed since this panel was
    // filled stays, unless it is a field changed here.
    mutationFn: async (edited: UpdateProductInput) => {
      const stored = (await invoke("list_products")).find((each) => each.id === product.id);
      // Gone meanwhile: the program's refusal names it.
      const input = stored ? productUpdate(stored, product, edited) : edited;
      await invoke("update_product", { product: input });
    },
    onSuccess: async () => {
      onDone();
      await client.invalidateQueries({ queryKey: queryKeys.products });
    },
  });
  const edit = (change: Partial<ProductFields>) => {
    setFields((current) => ({ ...current, ...change }));
    setRefusal(null);
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const input = updateProductInput(product.id, fields);
    if (!input.ok) {
      setRefusal(input.message);
      return;
    }
    save.mutate(input.value);
  };

  return (
    <form onSubmit={submit} className="flex flex-col gap-4">
      <Field id="edit-name" label="Name">
        <Input id="edit-name" value={fields.name} onChange={(e) => edit({ name: e.target.value })} />
      </Field>
      <Field id="edit-sku" label="SKU / Barcode (optional)">
        <Input id="edit-sku" value={fields.sku} onChange={(e) => edit({ sku: e.target.value })} />
      </Field>
      <Field id="edit-price" label="Price (USD)">
        <Input id="edit-price" inputMode="decimal" value={fields.price} onChange={(e) => edit({ price: e.target.value })} />
      </Field>
      <Field id="edit-cost" label="Cost (USD, optional)">
        <Input id="edit-cost" inputMode="decimal" value={fields.cost} onChange={(e) => edit({ cost: e.target.value })} />
      </Field>
      <TaxableBox
        id="edit-taxable"
        checked={fields.taxable}
        onChange={(taxable) => edit({ taxable })}
        help="Only applies when a tax rate is set in Settings. Changing this doesn't affect past sales."
      />
      <Refusal text={refusal ?? (save.error ? failureText(save.error) : null)} />
      <div className="flex gap-2">
        <Button type="submit" disabled={save.isPending}>
          {save.isPending ? "Saving…" : "Save changes"}
        </Button>
        <Button type="button" variant="outline" onClick={onDone}>
          Cancel
        </Button>
      </div>
    </form>
  );
}
