// The pieces every settings tab is built from.
import { Check } from "lucide-react";
import type { ReactNode } from "react";

import { Button } from "../../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/ui/card";
import { Field } from "../../components/ui/form-field";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import type { Account, AppSettings } from "../../lib/commands";
import { pickerAccounts, type AccountPickerRule } from "./fields";

export function Section({ title, description, children }: { title: string; description?: string; children: ReactNode }) {
  return (
    <Card className="gap-4">
      <CardHeader>
        <CardTitle>
          <h2>{title}</h2>
        </CardTitle>
        {description && <CardDescription>{description}</CardDescription>}
      </CardHeader>
      <CardContent className="flex flex-col gap-4">{children}</CardContent>
    </Card>
  );
}

export { Field };

export function ErrorText({ children }: { children: ReactNode }) {
  return (
    <p role="alert" className="text-sm text-destructive">
      {children}
    </p>
  );
}

// The update's error and "Save", shared by the four tabs that edit the
// settings; left out for a user who may not change them.
export interface SaveControl {
  allowed: boolean;
  pending: boolean;
  error: string | null;
  // The last save succeeded a moment ago.
  saved: boolean;
  onSave: () => void;
}

export function SaveRow({ save }: { save: SaveControl }) {
  if (!save.allowed) return null;
  return (
    <div className="flex flex-col gap-3">
      {save.error && <ErrorText>{save.error}</ErrorText>}
      <div className="flex items-center gap-3">
        <Button onClick={save.onSave} disabled={save.pending}>
          {save.pending ? "Saving…" : "Save"}
        </Button>
        {save.saved && !save.pending && !save.error && (
          <p role="status" className="flex items-center gap-1 text-sm text-emerald-700 dark:text-emerald-400">
            <Check className="size-4" aria-hidden="true" />
            Saved
          </p>
        )}
      </div>
    </div>
  );
}

export interface TabProps {
  working: AppSettings;
  change: (patch: Partial<AppSettings>) => void;
  save: SaveControl;
}

export function AccountPicker({
  rule,
  accounts,
  working,
  change,
  disabled,
  hint,
}: {
  rule: AccountPickerRule;
  accounts: readonly Account[];
  working: AppSettings;
  change: (patch: Partial<AppSettings>) => void;
  disabled: boolean;
  hint?: string;
}) {
  const chosen = working[rule.field];
  const id = `picker-${rule.field}`;
  return (
    <Field id={id} label={rule.label}>
      {/* The empty value shows the placeholder; once chosen there is no way back to it. */}
      <Select
        value={chosen === null ? "" : String(chosen)}
        onValueChange={(value) => change({ [rule.field]: Number(value) })}
        disabled={disabled}
      >
        <SelectTrigger id={id}>
          <SelectValue placeholder="Not set" />
        </SelectTrigger>
        <SelectContent>
          {pickerAccounts(accounts, rule, chosen).map((account) => (
            <SelectItem key={account.id} value={String(account.id)}>
              {account.name}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
      {hint && <p className="text-xs text-muted-foreground">{hint}</p>}
    </Field>
  );
}
