// The add and edit panels of the customers screen. A typed opening balance is
// read by the opening-balance rules; what they refuse shows beside the buttons
// and nothing is sent.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState, type FormEvent } from "react";

import { Button } from "../../components/ui/button";
import { Input } from "../../components/ui/input";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "../../components/ui/sheet";
import { failureText } from "../../gate/errorText";
import { invoke, type Customer, type CustomerUpdate } from "../../lib/commands";
import { useAddCustomer } from "../../lib/customers";
import { readOpeningBalance } from "../../lib/openingBalance";
import { queryKeys } from "../../lib/queryClient";
import { useSettings } from "../../lib/settings";
import { useCurrentUser } from "../../session/currentUser";
import { Field, OpeningBalanceField, Refusal } from "./parts";

const emptyNew = { name: "", phone: "", guarantorName: "", guarantorPhone: "", openingBalance: "" };

const orNull = (text: string) => (text.trim() === "" ? null : text.trim());

export function AddCustomerPanel({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const settings = useSettings();
  const user = useCurrentUser();
  const add = useAddCustomer();
  // Kept while the panel is closed, so closing it loses nothing typed.
  const [fields, setFields] = useState(emptyNew);
  const [refusal, setRefusal] = useState<string | null>(null);
  const opening = readOpeningBalance(fields.openingBalance, "customer", settings.data);

  const edit = (change: Partial<typeof emptyNew>) => {
    setFields((current) => ({ ...current, ...change }));
    setRefusal(null);
    add.reset();
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const name = fields.name.trim();
    if (name === "" || user === null) return;
    if (!opening.ok) {
      setRefusal(opening.message);
      return;
    }
    const { cents, accounts } = opening.value;
    add.mutate(
      {
        name,
        phone: fields.phone.trim(),
        currency: "USD",
        guarantor_name: orNull(fields.guarantorName),
        guarantor_phone: orNull(fields.guarantorPhone),
        opening_balance_cents: cents,
        ar_account_id: accounts?.partyAccountId ?? null,
        opening_balance_offset_account_id: accounts?.offsetAccountId ?? null,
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

  const shownRefusal = refusal ?? (add.error ? failureText(add.error) : null);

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
          <OpeningBalanceField
            id="customer-opening-balance"
            kind="customer"
            value={fields.openingBalance}
            onChange={(openingBalance) => edit({ openingBalance })}
            settings={settings.data}
          />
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

export function EditCustomerPanel({ customer, onClose }: { customer: Customer | null; onClose: () => void }) {
  const client = useQueryClient();
  const [fields, setFields] = useState<EditFields>({ name: "", phone: "", guarantorName: "", guarantorPhone: "" });
  const save = useMutation({
    mutationFn: (update: CustomerUpdate) => invoke("update_customer", { customer: update }),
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
    save.mutate(customerUpdate(customer.id, fields));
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
