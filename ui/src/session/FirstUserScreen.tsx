// The first person to use a new shop creates their own account, always the
// owner, and may have the default chart of accounts set up with it.
import { useState, type FormEvent } from "react";

import { Wordmark } from "../components/Wordmark";
import { Button } from "../components/ui/button";
import { Checkbox } from "../components/ui/checkbox";
import { Input } from "../components/ui/input";
import { Label } from "../components/ui/label";
import { invoke } from "../lib/commands";
import { errorText } from "../gate/errorText";
import { keepPinDigits, PIN_LENGTH } from "./pin";

export function FirstUserScreen({ onDone }: { onDone: () => void }) {
  const [name, setName] = useState("");
  const [pin, setPin] = useState("");
  const [useRecommended, setUseRecommended] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  // Spaces alone count as a name here; the program refuses a blank one.
  const canSubmit = !busy && name !== "" && pin.length === PIN_LENGTH;

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (!canSubmit) return;
    setError(null);
    setBusy(true);
    try {
      // Signs the new owner in on this terminal, so the seeding may run.
      await invoke("create_first_user", { input: { name, pin } });
      if (useRecommended) await invoke("seed_default_chart_of_accounts");
      onDone();
    } catch (failure) {
      setError(errorText(failure) || "Failed to create account");
    } finally {
      setBusy(false);
    }
  }

  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-6">
      <form onSubmit={submit} className="flex w-full max-w-sm flex-col gap-6">
        <Wordmark className="self-start" />
        <div className="flex flex-col gap-2">
          <h1 className="text-2xl font-semibold tracking-tight">Set up your account</h1>
          <p className="text-sm text-muted-foreground">
            You're the first person here — this account is automatically the Owner.
          </p>
        </div>

        <div className="flex flex-col gap-2">
          <Label htmlFor="setup-name">Login name</Label>
          <Input
            id="setup-name"
            value={name}
            autoComplete="off"
            aria-describedby="setup-name-help"
            onChange={(event) => setName(event.target.value)}
          />
          <p id="setup-name-help" className="text-xs text-muted-foreground">
            This is what shows up when you're logged in — change it if someone else will be running this till.
          </p>
        </div>

        <div className="flex flex-col gap-2">
          <Label htmlFor="setup-pin">Choose a 6-digit PIN</Label>
          <Input
            id="setup-pin"
            value={pin}
            inputMode="numeric"
            autoComplete="off"
            className="h-12 font-mono text-2xl tracking-[0.5em] md:text-2xl"
            onChange={(event) => setPin(keepPinDigits(event.target.value))}
          />
        </div>

        {error && <p className="text-sm text-destructive">{error}</p>}

        <div className="flex items-start gap-3">
          <Checkbox
            id="use-recommended"
            checked={useRecommended}
            onCheckedChange={(checked) => setUseRecommended(checked === true)}
            className="mt-0.5"
          />
          <Label htmlFor="use-recommended" className="leading-snug font-normal">
            Set up recommended accounts for me (recommended if you're new to accounting)
          </Label>
        </div>

        <Button type="submit" size="lg" className="w-full" disabled={!canSubmit}>
          {busy ? "Creating…" : "Create account"}
        </Button>
      </form>
    </div>
  );
}
