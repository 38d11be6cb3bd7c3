// The update banner above every screen once the start gate is past device
// set-up: it asks the feed at once and every six hours, and installs only
// when the staff press "Update now".
import { useEffect, useState } from "react";
import { Download } from "lucide-react";

import { Button } from "../components/ui/button";
import { checkForUpdate, downloadAndInstallUpdate, restartApp, type UpdateOffer } from "../lib/shell";

export const UPDATE_CHECK_INTERVAL_MS = 21_600_000;

type Status = "idle" | "downloading" | "installing" | "error";

function failureText(failure: unknown): string {
  const message = failure instanceof Error ? failure.message : typeof failure === "string" ? failure : "";
  return message || "Update failed";
}

export function UpdateBanner() {
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  const [status, setStatus] = useState<Status>("idle");
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    const check = () => {
      checkForUpdate().then(
        (found) => {
          if (live) setOffer(found);
        },
        // Only the console hears of it: a shop without internet is not an error.
        (failure: unknown) => console.warn("update check failed:", failure),
      );
    };
    check();
    const timer = setInterval(check, UPDATE_CHECK_INTERVAL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, []);

  async function updateNow() {
    setStatus("downloading");
    setError(null);
    try {
      await downloadAndInstallUpdate();
      setStatus("installing");
      await restartApp();
    } catch (failure) {
      setStatus("error");
      setError(failureText(failure));
    }
  }

  if (offer === null) return null;
  const busy = status === "downloading" || status === "installing";
  return (
    <div role="status" className="flex w-full items-center gap-3 border-b bg-muted px-4 py-2 text-sm">
      <Download className="size-4 shrink-0" />
      <span>Version {offer.version} is available.</span>
      {error && <span className="text-destructive">{error}</span>}
      <Button size="sm" className="ml-auto" disabled={busy} onClick={() => void updateNow()}>
        {status === "downloading" ? "Downloading…" : status === "installing" ? "Restarting…" : "Update now"}
      </Button>
    </div>
  );
}
