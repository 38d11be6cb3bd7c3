// On a secondary in use, a layer that blocks the application while the
// primary does not answer, so no one works on against a terminal that is gone.
import { useQuery } from "@tanstack/react-query";
import { CircleAlert } from "lucide-react";
import { useEffect } from "react";

import { isDeviceRejected } from "../lib/command";
import { invoke } from "../lib/commands";
import { POLL_MS, queryKeys } from "../lib/queryClient";

// A primary that answers but refuses this device's token (revoked there)
// calls `onRejected`: the device must be paired again.
export function PrimaryConnectionCheck({ onRejected }: { onRejected: () => void }) {
  const check = useQuery({
    queryKey: queryKeys.primaryConnectionCheck,
    queryFn: () => invoke("ping"),
    refetchInterval: POLL_MS.primaryConnectionCheck,
    retry: false,
  });
  const rejected = check.isError && isDeviceRejected(check.error);
  useEffect(() => {
    if (rejected) onRejected();
  }, [rejected, onRejected]);
  if (!check.isError || rejected) return null;
  return (
    <div
      role="alertdialog"
      aria-modal="true"
      aria-labelledby="connection-lost-title"
      className="fixed inset-0 z-[1000] flex flex-col items-center justify-center gap-3 bg-background/95 p-6 text-center backdrop-blur-sm"
    >
      <CircleAlert className="size-16 text-destructive" />
      <h2 id="connection-lost-title" className="text-2xl font-semibold">
        Connection lost
      </h2>
      <p className="text-muted-foreground">
        Actions are paused until the connection to the Primary Terminal is restored.
      </p>
    </div>
  );
}
