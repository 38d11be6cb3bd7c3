// Whether a secondary's primary answers the connection check. While it does
// not, the application is paused beneath the "Connection lost" layer; once it
// answers again, what failed only because it was gone is cleared.
import { useEffect, useRef, useSyncExternalStore } from "react";

let lost = false;
const listeners = new Set<() => void>();
const restoredListeners = new Set<() => void>();

export function primaryLost(): boolean {
  return lost;
}

export function setPrimaryLost(next: boolean): void {
  if (next === lost) return;
  lost = next;
  for (const listener of [...listeners]) listener();
  if (!lost) for (const listener of [...restoredListeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function usePrimaryLost(): boolean {
  return useSyncExternalStore(subscribe, primaryLost);
}

// Runs `listener` each time the primary answers again after it was lost.
export function useOnPrimaryRestored(listener: () => void): void {
  const latest = useRef(listener);
  latest.current = listener;
  useEffect(() => {
    const run = () => latest.current();
    restoredListeners.add(run);
    return () => {
      restoredListeners.delete(run);
    };
  }, []);
}
