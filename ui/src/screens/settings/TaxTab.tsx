// Tax: the rate added at checkout and on invoices, its name, and the
// liability account the collected tax is recorded in.
import { TriangleAlert } from "lucide-react";
import { useState } from "react";

import { Input } from "../../components/ui/input";
import type { Account } from "../../lib/commands";
import { bpsEntryText, parseBps } from "../../lib/format";
import { TAX_PAYABLE_PICKER } from "./fields";
import { AccountPicker, Field, SaveRow, Section, type TabProps } from "./parts";

export const TAX_LABEL_MAX_CHARACTERS = 20;

export function TaxTab({ accounts, working, change, save }: TabProps & { accounts: readonly Account[] }) {
  // The text as typed ("5%" stays "5%"); the record holds its basis points.
  const [rateText, setRateText] = useState(() => bpsEntryText(working.tax_rate_bps));
  const needsPayableAccount = working.tax_rate_bps > 0 && working.default_tax_payable_account_id === null;
  return (
    <Section
      title="Tax"
      description="When a rate is set, tax is added on top of the price at checkout and on invoices, and shown on receipts. Leave the rate empty to keep tax switched off."
    >
      <div className="grid gap-4 sm:grid-cols-2">
        <Field id="tax-rate" label="Tax rate (%)">
          <Input
            id="tax-rate"
            inputMode="decimal"
            placeholder="Off — e.g. 5"
            value={rateText}
            readOnly={!save.allowed}
            onChange={(event) => {
              setRateText(event.target.value);
              change({ tax_rate_bps: parseBps(event.target.value) });
            }}
          />
        </Field>
        <Field id="tax-label" label="What do you call it?">
          <Input
            id="tax-label"
            placeholder="Tax or VAT"
            maxLength={TAX_LABEL_MAX_CHARACTERS}
            value={working.tax_label}
            readOnly={!save.allowed}
            onChange={(event) => change({ tax_label: event.target.value })}
          />
        </Field>
      </div>
      <AccountPicker
        rule={TAX_PAYABLE_PICKER}
        accounts={accounts}
        working={working}
        change={change}
        disabled={!save.allowed}
        hint={'A liability account, normally "Tax Payable". It is money you owe, not income.'}
      />
      {needsPayableAccount && (
        <p
          role="status"
          className="flex items-center gap-2 rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800 dark:border-amber-700 dark:bg-amber-900/30 dark:text-amber-200"
        >
          <TriangleAlert className="size-4 shrink-0" />
          Choose a Tax Payable account before turning tax on.
        </p>
      )}
      <SaveRow save={save} />
    </Section>
  );
}
