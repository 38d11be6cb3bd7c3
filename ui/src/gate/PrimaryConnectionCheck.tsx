// On a secondary in use, a layer that blocks the application while the
// primary does not answer, so no one works on against a terminal that is gone.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { CircleAlert } from "lucide-react";
import { useEffect, useRef } from "react";

import { abandonRemoteCommands, isDeviceRejected } from "../lib/command";
import { invoke } from "../lib/commands";
import { setPrimaryLost } from "../lib/primaryConnection";
import { POLL_MS, queryKeys } from "../lib/queryClient";

// Input events the layer keeps from the application beneath it. The
// application is inert too; this also covers what a menu or dialog portals
// outside it, and a scanner typing into a field that had the focus.
const BLOCKED_EVENTS = [
  "keydown",
  "keypress",
  "keyup",
  "beforeinput",
  "input",
  "pointerdown",
  "pointerup",
  "mousedown",
  "mouseup",
  "click",
  "dblclick",
  "contextmenu",
  "touchstart",
  "wheel",
] as const;

// A primary that answers but refuses this device's token (revoked there)
// calls `onRejected`: the device must be paired again.
export function PrimaryConnectionCheck({ onRejected }: { onRejected: () => void }) {
  const client = useQueryClient();
  const check = useQuery({
    queryKey: queryKeys.primaryConnectionCheck,
    queryFn: () => invoke("ping"),
    refetchInterval: POLL_MS.primaryConnectionCheck,
    retry: false,
  });
  const rejected = check.isError && isDeviceRejected(check.error);
  const lost = check.isError && !rejected;

  useEffect(() => {
    if (rejected) onRejected();
  }, [rejected, onRejected]);

  const wasLost = useRef(false);
  useEffect(() => {
    setPrimaryLost(lost);
    if (lost) {
      // Nothing waits out its own limit against a primary that is gone.
      abandonRemoteCommands();
    } else if (wasLost.current) {
      // Reads that failed while it was gone are read again.
      void client.refetchQueries({ type: "active", predicate: (query) => query.state.status === "error" });
    }
    wasLost.current = lost;
  }, [lost, client]);

  useEffect(() => () => setPrimaryLost(false), []);

  if (!lost) return null;
  return <ConnectionLostLayer />;
}

function ConnectionLostLayer() {
  const layer = useRef<HTMLDivElement | null>(null);

  useEffect(() => {
    const element = layer.current;
    if (!element) return;
    // The focus leaves the field beneath, so a scanner's Enter submits nothing.
    element.focus();
    const block = (event: Event) => {
      if (event.target instanceof Node && element.contains(event.target) && !event.type.startsWith("key")) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    for (const type of BLOCKED_EVENTS) window.addEventListener(type, block, { capture: true });
    return () => {
      for (const type of BLOCKED_EVENTS) window.removeEventListener(type, block, { capture: true });
    };
  }, []);

  return (
    <div
      ref={layer}
      role="alertdialog"
      aria-modal="true"
      aria-labelledby="connection-lost-title"
      tabIndex={-1}
      className="fixed inset-0 z-[1000] flex flex-col items-center justify-center gap-3 bg-background/95 p-6 text-center backdrop-blur-sm outline-none"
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
