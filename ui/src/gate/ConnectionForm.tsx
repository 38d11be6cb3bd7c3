// The form with which a secondary terminal changes the saved address of its
// primary: compact in the start gate's failure view, full in the settings.
import { useState, type FormEvent } from "react";

import { Button } from "../components/ui/button";
import { Input } from "../components/ui/input";
import { Label } from "../components/ui/label";
import { currentTerminalRole, reloadTerminalRole } from "../lib/command";
import { invoke } from "../lib/commands";
import { errorText } from "./errorText";

export type ConnectionFormVariant = "compact" | "full";

export function ConnectionForm({
  variant,
  onSaved,
}: {
  variant: ConnectionFormVariant;
  onSaved: () => void | Promise<void>;
}) {
  const [address, setAddress] = useState(() => {
    const cached = currentTerminalRole();
    return cached?.role === "secondary" ? cached.primary_ip : "";
  });
  const [port, setPort] = useState(() => {
    const cached = currentTerminalRole();
    return cached?.role === "secondary" ? String(cached.primary_port) : "8420";
  });
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  async function submit(event: FormEvent) {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      // The saved token stays: only the address changes here.
      const cached = currentTerminalRole();
      await invoke("save_secondary_config", {
        input: {
          primary_ip: address,
          primary_port: Number.parseInt(port, 10),
          device_token: (cached?.role === "secondary" && cached.device_token) || "",
        },
      });
      await reloadTerminalRole();
      await onSaved();
    } catch (failure) {
      setError(errorText(failure) || "Failed to save");
    } finally {
      setBusy(false);
    }
  }

  const compact = variant === "compact";
  return (
    <form onSubmit={submit} className={compact ? "w-full max-w-sm space-y-3 text-left" : "max-w-md space-y-4"}>
      <div className={compact ? "flex gap-2" : "grid gap-4 sm:grid-cols-[1fr_8rem]"}>
        <div className="flex-1 space-y-1.5">
          <Label htmlFor="conn-ip">Primary address</Label>
          <Input id="conn-ip" placeholder="192.168.1.5" value={address} onChange={(e) => setAddress(e.target.value)} />
        </div>
        <div className={compact ? "w-24 space-y-1.5" : "space-y-1.5"}>
          <Label htmlFor="conn-port">Port</Label>
          <Input id="conn-port" inputMode="numeric" value={port} onChange={(e) => setPort(e.target.value)} />
        </div>
      </div>
      {error && <p className="text-sm text-destructive">{error}</p>}
      <Button type="submit" disabled={busy} size={compact ? "sm" : "default"} className={compact ? "w-full" : undefined}>
        {busy ? "Saving…" : compact ? "Save & retry" : "Save"}
      </Button>
    </form>
  );
}
