// Accounts: the default accounts the register and the invoices post to, and
// the recommended chart of accounts for a shop that has none yet.
import { Button } from "../../components/ui/button";
import type { Account } from "../../lib/commands";
import { DEFAULT_ACCOUNT_PICKERS } from "./fields";
import { AccountPicker, ErrorText, SaveRow, Section, type TabProps } from "./parts";

export interface SeedControl {
  pending: boolean;
  error: string | null;
  onSeed: () => void;
}

// `seed` is absent where seeding is not offered (a secondary, a user who may not change settings).
export function AccountsTab({
  accounts,
  seed,
  working,
  change,
  save,
}: TabProps & { accounts: readonly Account[]; seed?: SeedControl }) {
  return (
    <Section
      title="Default accounts"
      description="POS checkout and invoice Send/Payment use these instead of asking every time."
    >
      {seed && (
        <div className="flex flex-col gap-2 rounded-lg border border-dashed p-4">
          <p className="text-sm font-medium">New here, or missing some default accounts?</p>
          <p className="text-sm text-muted-foreground">
            Creates standard accounts (Cash, Mobile Money, Inventory, etc.) and fills in anything not already set.
            Never changes an account you've already configured.
          </p>
          <div>
            <Button variant="outline" size="sm" onClick={seed.onSeed} disabled={seed.pending}>
              {seed.pending ? "Setting up…" : "Set up recommended accounts"}
            </Button>
          </div>
          {seed.error && <ErrorText>{seed.error}</ErrorText>}
        </div>
      )}
      <div className="grid gap-4 sm:grid-cols-2">
        {DEFAULT_ACCOUNT_PICKERS.map((rule) => (
          <AccountPicker
            key={rule.field}
            rule={rule}
            accounts={accounts}
            working={working}
            change={change}
            disabled={!save.allowed}
          />
        ))}
      </div>
      <SaveRow save={save} />
    </Section>
  );
}
