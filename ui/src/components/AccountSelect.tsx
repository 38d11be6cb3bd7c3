// The account picker of every panel that posts: the chart's accounts by
// name, only those of one type when the posting needs it.
import { Refusal } from "./ui/form-field";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "./ui/select";
import { failureText } from "../gate/errorText";
import type { AccountType } from "../lib/commands";
import { useAccounts } from "../lib/ledger";

export function AccountSelect({
  id,
  type,
  value,
  onChange,
  placeholder = "Select account…",
  label,
}: {
  id: string;
  // Every account when left out.
  type?: AccountType;
  value: number | null;
  onChange: (accountId: number) => void;
  placeholder?: string;
  // For a picker without a visible label of its own.
  label?: string;
}) {
  const accounts = useAccounts();
  const offered = [...(accounts.data ?? [])]
    .filter((account) => type === undefined || account.account_type === type)
    .sort((a, b) => a.name.localeCompare(b.name));
  return (
    <>
      <Select value={value === null ? "" : String(value)} onValueChange={(chosen) => onChange(Number(chosen))}>
        <SelectTrigger id={id} aria-label={label}>
          <SelectValue placeholder={placeholder} />
        </SelectTrigger>
        <SelectContent>
          {offered.map((account) => (
            <SelectItem key={account.id} value={String(account.id)}>
              {account.name}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
      {accounts.isError && <Refusal text={failureText(accounts.error)} />}
    </>
  );
}
