// Small pieces the products screen's panels share: the account picker, a
// labelled field, the refusal line and the amber warning.
import { useQuery } from "@tanstack/react-query";
import type { ReactNode } from "react";

import { Refusal } from "../../components/ui/form-field";
import { failureText } from "../../gate/errorText";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { invoke, type AccountType } from "../../lib/commands";
import { queryKeys } from "../../lib/queryClient";

export { Field, Refusal } from "../../components/ui/form-field";

export function useAccounts() {
  return useQuery({ queryKey: queryKeys.accounts, queryFn: () => invoke("list_accounts") });
}

export function AccountSelect({
  id,
  type,
  value,
  onChange,
  placeholder = "Select account…",
}: {
  id: string;
  type: AccountType;
  value: number | null;
  onChange: (accountId: number) => void;
  placeholder?: string;
}) {
  const accounts = useAccounts();
  const offered = [...(accounts.data ?? [])]
    .filter((account) => account.account_type === type)
    .sort((a, b) => a.name.localeCompare(b.name));
  return (
    <>
      <Select value={value === null ? "" : String(value)} onValueChange={(chosen) => onChange(Number(chosen))}>
        <SelectTrigger id={id}>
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


export function Warning({ children }: { children: ReactNode }) {
  return <p className="text-sm text-amber-600 dark:text-amber-400">{children}</p>;
}
