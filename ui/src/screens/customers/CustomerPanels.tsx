// The add and edit panels of the customers screen. A customer added here owes
// nothing and books no entry: opening balances come in only through the
// import, which is a manager's. An edit sends only what it changed.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState, type FormEvent } from "react";

import { Button } from "../../components/ui/button";
import { Input } from "../../components/ui/input";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "../../components/ui/sheet";
import { failureText } from "../../gate/errorText";
import { mergeChangedFields } from "../../lib/changedFields";
import { invoke, type Customer, type CustomerUpdate } from "../../lib/commands";
import { useAddCustomer } from "../../lib/customers";
import { queryKeys } from "../../lib/queryClient";
import { useCurrentUser } from "../../session/currentUser";
import { Field, Refusal } from "./parts";

const emptyNew = { name: "", phone: "", guarantorName: "", guarantorPhone: "" };

const orNull = (text: string) => (text.trim() === "" ? null : text.trim());

export function AddCustomerPanel({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const user = useCurrentUser();
  const add = useAddCustomer();
  // Kept while the panel is closed, so closing it loses nothing typed.
  const [fields, setFields] = useState(emptyNew);

  const edit = (change: Partial<typeof emptyNew>) => {
    setFields((current) => ({ ...current, ...change }));
    add.reset();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const name = fields.name.trim();
    if (name === "" || user === null) return;
    add.mutate(
      {
        name,
        phone: fields.phone.trim(),
        currency: "USD",
        guarantor_name: orNull(fields.guarantorName),
        guarantor_phone: orNull(fields.guarantorPhone),
        opening_balance_cents: 0,
        created_by: user.id,
      },
      {
        onSuccess: () => {
          setFields(emptyNew);
          onOpenChange(false);
        },
      },
    );
  };

  const shownRefusal = add.error ? failureText(add.error) : null;

  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent>
        <SheetHeader>
          <SheetTitle>New customer</SheetTitle>
          <SheetDescription>Add a customer to bill or track balances for.</SheetDescription>
        </SheetHeader>
        <form onSubmit={submit} className="flex flex-col gap-4">
          <Field id="customer-name" label="Name">
            <Input
              id="customer-name"
              placeholder="e.g. Hodan Grocery"
              value={fields.name}
              onChange={(event) => edit({ name: event.target.value })}
            />
          </Field>
          <Field id="customer-phone" label="Phone">
            <Input
              id="customer-phone"
              placeholder="e.g. 061,077"
              value={fields.phone}
              onChange={(event) => edit({ phone: event.target.value })}
            />
          </Field>
          <Field id="customer-guarantor-name" label="Guarantor name (optional)">
            <Input
              id="customer-guarantor-name"
              value={fields.guarantorName}
              onChange={(event) => edit({ guarantorName: event.target.value })}
            />
          </Field>
          <Field id="customer-guarantor-phone" label="Guarantor phone (optional)">
            <Input
              id="customer-guarantor-phone"
              value={fields.guarantorPhone}
              onChange={(event) => edit({ guarantorPhone: event.target.value })}
            />
          </Field>
          {shownRefusal && <Refusal text={shownRefusal} />}
          <div className="flex gap-2">
            <Button type="submit" disabled={add.isPending}>
              {add.isPending ? "Adding…" : "Add customer"}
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

interface EditFields {
  name: string;
  phone: string;
  guarantorName: string;
  guarantorPhone: string;
}

const fieldsOf = (customer: Customer): EditFields => ({
  name: customer.name,
  phone: customer.phone ?? "",
  guarantorName: customer.guarantor_name ?? "",
  guarantorPhone: customer.guarantor_phone ?? "",
});

// An empty guarantor field is left out of the record, which clears it.
export function customerUpdate(id: number, fields: EditFields): CustomerUpdate {
  const update: CustomerUpdate = { id, name: fields.name.trim(), phone: fields.phone.trim() };
  const guarantorName = orNull(fields.guarantorName);
  const guarantorPhone = orNull(fields.guarantorPhone);
  if (guarantorName !== null) update.guarantor_name = guarantorName;
  if (guarantorPhone !== null) update.guarantor_phone = guarantorPhone;
  return update;
}

// The fields the edit panel owns, a cleared guarantor as null so that
// clearing it counts as a change.
interface CustomerEdit {
  name: string;
  phone: string;
  guarantor_name: string | null;
  guarantor_phone: string | null;
}

const editOf = (record: CustomerUpdate | Customer): CustomerEdit => ({
  name: record.name,
  phone: record.phone ?? "",
  guarantor_name: record.guarantor_name || null,
  guarantor_phone: record.guarantor_phone || null,
});

// What the edit panel sends: the customer as stored now, with only the fields
// changed since the panel was filled from `loaded`, read back through the
// panel's own rules so that trimming alone is no change.
export function mergedCustomerUpdate(stored: Customer, loaded: Customer, edited: CustomerUpdate): CustomerUpdate {
  const base = customerUpdate(loaded.id, fieldsOf(loaded));
  const { guarantor_name, guarantor_phone, ...rest } = mergeChangedFields(editOf(stored), editOf(base), editOf(edited));
  // Left out, the program clears the guarantor.
  return {
    id: stored.id,
    ...rest,
    ...(guarantor_name === null ? {} : { guarantor_name }),
    ...(guarantor_phone === null ? {} : { guarantor_phone }),
  };
}

export function EditCustomerPanel({ customer, onClose }: { customer: Customer | null; onClose: () => void }) {
  const client = useQueryClient();
  const [fields, setFields] = useState<EditFields>({ name: "", phone: "", guarantorName: "", guarantorPhone: "" });
  const save = useMutation({
    // Read again first: what another terminal changed since this panel was
    // filled stays, unless it is a field changed here.
    mutationFn: async ({ loaded, edited }: { loaded: Customer; edited: CustomerUpdate }) => {
      const stored = (await invoke("list_customers")).find((each) => each.id === loaded.id);
      // Gone meanwhile: the program's refusal names it.
      const update = stored ? mergedCustomerUpdate(stored, loaded, edited) : edited;
      await invoke("update_customer", { customer: update });
    },
    onSuccess: async () => {
      await client.invalidateQueries({ queryKey: queryKeys.customers });
      onClose();
    },
  });
  const { reset } = save;

  // Filled from the row each time the panel opens.
  useEffect(() => {
    if (customer !== null) {
      setFields(fieldsOf(customer));
      reset();
    }
  }, [customer, reset]);

  const edit = (change: Partial<EditFields>) => setFields((current) => ({ ...current, ...change }));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (customer === null || fields.name.trim() === "") return;
    save.mutate({ loaded: customer, edited: customerUpdate(customer.id, fields) });
  };

  return (
    <Sheet open={customer !== null} onOpenChange={(open) => !open && onClose()}>
      <SheetContent>
        <SheetHeader>
          <SheetTitle>Edit Customer</SheetTitle>
          <SheetDescription>Update Customer Information</SheetDescription>
        </SheetHeader>
        <form onSubmit={submit} className="flex flex-col gap-4">
          <Field id="edit-name" label="Customer Name">
            <Input id="edit-name" value={fields.name} onChange={(event) => edit({ name: event.target.value })} />
          </Field>
          <Field id="edit-phone" label="Customer Phone">
            <Input id="edit-phone" value={fields.phone} onChange={(event) => edit({ phone: event.target.value })} />
          </Field>
          <Field id="edit-guarantor-name" label="Guarantor Name (optional)">
            <Input
              id="edit-guarantor-name"
              value={fields.guarantorName}
              onChange={(event) => edit({ guarantorName: event.target.value })}
            />
          </Field>
          <Field id="edit-guarantor-phone" label="Guarantor Phone (optional)">
            <Input
              id="edit-guarantor-phone"
              value={fields.guarantorPhone}
              onChange={(event) => edit({ guarantorPhone: event.target.value })}
            />
          </Field>
          {save.error && <Refusal text={failureText(save.error)} />}
          <div className="flex gap-2">
            <Button type="submit" disabled={save.isPending}>
              {save.isPending ? "Saving…" : "Save changes"}
            </Button>
            <Button type="button" variant="outline" onClick={onClose}>
              Cancel
            </Button>
          </div>
        </form>
      </SheetContent>
    </Sheet>
  );
}
