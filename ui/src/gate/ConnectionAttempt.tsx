// What a secondary shows while it tries to reach its primary, and after a
// failed try: the address, the reason and a way to fix or retry.
import { CircleAlert, LoaderCircle } from "lucide-react";

import { Button } from "../components/ui/button";
import type { TerminalRole } from "../lib/command";
import { ConnectionForm } from "./ConnectionForm";

export function ConnectionAttempt({
  role,
  error,
  onRetry,
  onSaved,
}: {
  role: TerminalRole | null;
  error: string | null;
  onRetry: () => void;
  onSaved: () => void;
}) {
  const address = role?.role === "secondary" ? `${role.primary_ip}:${role.primary_port}` : "";
  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-6">
      {error === null ? (
        <div className="flex flex-col items-center gap-3 text-muted-foreground">
          <LoaderCircle className="size-8 animate-spin text-primary" />
          <p>Connecting to Primary Terminal at {address}…</p>
        </div>
      ) : (
        <div className="flex w-full max-w-sm flex-col items-center gap-4 text-center">
          <CircleAlert className="size-10 text-destructive" />
          <div className="space-y-1">
            <h1 className="text-xl font-semibold">Couldn't reach the Primary Terminal</h1>
            <p className="text-sm text-muted-foreground">{address}</p>
          </div>
          <p className="text-sm text-destructive">{error}</p>
          <ConnectionForm variant="compact" onSaved={onSaved} />
          <Button variant="outline" size="sm" onClick={onRetry}>
            Retry without changes
          </Button>
        </div>
      )}
    </div>
  );
}
