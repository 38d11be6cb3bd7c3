// The account picker of every panel that posts: the chart's accounts by
// name, only those of one type when the posting needs it, the usual answer
// first and an account that makes no sense there left out.
import { Refusal } from "./ui/form-field";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "./ui/select";
import { failureText } from "../gate/errorText";
import { accountChoices, useAccounts, type AccountChoice } from "../lib/ledger";

export function AccountSelect({
  id,
  type,
  leaveOut,
  first,
  value,
  onChange,
  placeholder = "Select account…",
  label,
}: AccountChoice & {
  id: string;
  value: number | null;
  onChange: (accountId: number) => void;
  placeholder?: string;
  // For a picker without a visible label of its own.
  label?: string;
}) {
  const accounts = useAccounts();
  const offered = accountChoices(accounts.data ?? [], { type, leaveOut, first });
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
