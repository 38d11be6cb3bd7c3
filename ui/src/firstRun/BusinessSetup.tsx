// A new shop's first step on its new primary: its name and, if it likes, its
// logo, which then head the window, receipts, invoices and purchase orders.
import { useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";

import { LogoCircle } from "../components/LogoCircle";
import { Button } from "../components/ui/button";
import { Card, CardContent } from "../components/ui/card";
import { Input } from "../components/ui/input";
import { Label } from "../components/ui/label";
import { errorText } from "../gate/errorText";
import { invoke } from "../lib/commands";
import { queryKeys } from "../lib/queryClient";
import { primaryLogoAddress, useSaveSettings, useSettings } from "../lib/settings";

export function BusinessSetup({ onDone, onRestore }: { onDone: () => Promise<void>; onRestore?: () => void }) {
  const settings = useSettings();
  const save = useSaveSettings();
  const client = useQueryClient();
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [pickingLogo, setPickingLogo] = useState(false);
  const [logoError, setLogoError] = useState<string | null>(null);
  const [finishing, setFinishing] = useState(false);

  const logo = primaryLogoAddress(settings.data);
  const trimmed = name.trim();
  const saving = save.isPending || finishing;

  async function pickLogo() {
    setLogoError(null);
    setPickingLogo(true);
    try {
      // The picture is stored the moment it is picked; a cancelled dialog changes nothing.
      await invoke("set_business_logo");
      await client.invalidateQueries({ queryKey: queryKeys.settings });
    } catch (failure) {
      setLogoError(errorText(failure) || "Could not store the logo");
    } finally {
      setPickingLogo(false);
    }
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    const base = settings.data;
    if (trimmed === "" || base === undefined || saving) return;
    setError(null);
    setFinishing(true);
    try {
      await save.mutateAsync({ base, edited: { ...base, business_name: trimmed } });
      await onDone();
    } catch (failure) {
      setError(errorText(failure) || "Could not save business details");
    } finally {
      setFinishing(false);
    }
  }

  return (
    <div className="flex min-h-screen items-center justify-center bg-main-background p-6">
      <Card className="w-full max-w-md">
        <CardContent>
          <form onSubmit={submit} className="flex flex-col gap-6">
            <div className="flex flex-col gap-2">
              <h1 className="text-2xl font-semibold tracking-tight">Set up your business</h1>
              <p className="text-sm text-muted-foreground">
                This shows up on receipts, invoices, and everywhere else in the app.
              </p>
            </div>

            <div className="flex flex-col gap-2">
              <div className="flex items-center gap-4">
                <LogoCircle
                  address={logo}
                  className="size-16 border"
                  fallback={<span className="text-xs text-muted-foreground">No logo</span>}
                />
                <Button variant="outline" onClick={pickLogo} disabled={pickingLogo}>
                  {pickingLogo ? "Selecting…" : logo ? "Change logo" : "Upload logo (optional)"}
                </Button>
              </div>
              {logoError && <p className="text-sm text-destructive">{logoError}</p>}
            </div>

            <div className="flex flex-col gap-2">
              <Label htmlFor="business-name">Business name</Label>
              <Input
                id="business-name"
                value={name}
                placeholder="e.g. Hodan's Corner Shop"
                onChange={(event) => setName(event.target.value)}
              />
            </div>

            {settings.isError && (
              <div className="flex items-center justify-between gap-3">
                <p className="text-sm text-destructive">{errorText(settings.error)}</p>
                <Button variant="outline" size="sm" onClick={() => void settings.refetch()}>
                  Try again
                </Button>
              </div>
            )}
            {error && <p className="text-sm text-destructive">{error}</p>}

            <Button
              type="submit"
              size="lg"
              className="w-full"
              disabled={trimmed === "" || saving || settings.data === undefined}
            >
              {saving ? "Saving…" : "Continue"}
            </Button>
          </form>
          {onRestore && (
            <div className="mt-6 flex flex-col items-center border-t pt-4">
              <Button variant="ghost" size="sm" onClick={onRestore} disabled={saving}>
                Restore my data from another computer
              </Button>
            </div>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
