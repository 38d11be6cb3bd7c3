// The first run of a shop that moves to a new computer: a backup file from the
// old one is chosen, checked and restored, after which the program starts
// again with that data. "Start without my data" goes on as a new shop.
import { Loader2 } from "lucide-react";
import { useState } from "react";

import { Button } from "../components/ui/button";
import { Card, CardContent } from "../components/ui/card";
import { failureText } from "../gate/errorText";
import { invoke } from "../lib/commands";

// The part of a path after its last "\" or "/".
export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

export function RestoreData({ onStartWithout }: { onStartWithout: () => void }) {
  const [chosen, setChosen] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function choose() {
    setError(null);
    setBusy(true);
    try {
      const path = await invoke("pick_restore_file");
      if (path !== null) setChosen(path);
    } catch (failure) {
      setError(`Error: ${failureText(failure)}`);
    } finally {
      setBusy(false);
    }
  }

  async function restore(path: string) {
    setError(null);
    setBusy(true);
    try {
      // On success the program starts again and this page goes with it, so
      // the screen stays busy until then.
      await invoke("restore_backup_and_relaunch", { sourcePath: path });
    } catch (failure) {
      setError(`Error: ${failureText(failure)}`);
      setBusy(false);
    }
  }

  const spinner = <Loader2 aria-label="Working" className="size-4 animate-spin" />;

  return (
    <div className="flex min-h-screen items-center justify-center bg-main-background p-6">
      <Card className="w-full max-w-md">
        <CardContent className="flex flex-col gap-6">
          <div className="flex flex-col gap-2">
            <h1 className="text-2xl font-semibold tracking-tight">Restore your data</h1>
            <p className="text-sm text-muted-foreground">
              Choose the backup file from your old computer. It must have been made with a recent version of Velmor.
            </p>
          </div>

          {chosen === null ? (
            <Button size="lg" className="w-full" onClick={() => void choose()} disabled={busy}>
              {busy ? spinner : "Choose backup file"}
            </Button>
          ) : (
            <div className="flex flex-col gap-3">
              <div className="rounded-md bg-muted p-3 text-sm text-muted-foreground">
                Selected: <span className="font-medium break-all text-foreground">{fileNameOf(chosen)}</span>
              </div>
              <p className="text-sm">Velmor will restart once the data is restored.</p>
              <Button size="lg" className="w-full" onClick={() => void restore(chosen)} disabled={busy}>
                {busy ? spinner : "Restore and restart"}
              </Button>
              <Button
                variant="outline"
                className="w-full"
                disabled={busy}
                onClick={() => {
                  setChosen(null);
                  setError(null);
                }}
              >
                Choose a different file
              </Button>
            </div>
          )}

          {error && (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          )}

          {chosen === null && (
            <div className="flex flex-col items-center gap-1 border-t pt-4">
              <Button variant="ghost" size="sm" onClick={onStartWithout} disabled={busy}>
                Start without my data
              </Button>
              <p className="text-xs text-muted-foreground">You can restore later from Settings → Backup.</p>
            </div>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
