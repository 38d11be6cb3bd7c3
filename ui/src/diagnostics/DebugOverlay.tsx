// The "Debug log" overlay, toggled with Ctrl+Shift+D: the page's log ring
// beside the primary's debug log, newest 150 rows. Before sign-in only the
// ring is shown; signed in, only an owner or bookkeeper may open it.
import { useEffect, useState, useSyncExternalStore } from "react";
import { Bug, X } from "lucide-react";

import { currentTerminalRole } from "../lib/command";
import { invoke, type DebugLogEntry } from "../lib/commands";
import { read, subscribe, type LogEntry } from "../lib/log";
import { cn } from "../lib/utils";
import { useCurrentUser } from "../session/currentUser";

export const DEBUG_POLL_MS = 1500;
export const DEBUG_ROWS = 150;
// Stands for the program's own side in place of each back-end entry's source.
export const BACKEND_LABEL = "core";

export interface OverlayRow {
  seq: number;
  timestamp: string;
  level: string;
  source: string;
  message: string;
}

// Ring rows first for equal numbers: the sort is stable and they come first.
export function overlayRows(ring: readonly LogEntry[], backend: readonly DebugLogEntry[]): OverlayRow[] {
  const rows: OverlayRow[] = [
    ...ring,
    ...backend.map((entry) => ({ ...entry, timestamp: "", source: BACKEND_LABEL })),
  ];
  rows.sort((a, b) => a.seq - b.seq);
  return rows.slice(-DEBUG_ROWS);
}

const LEVEL_COLOUR: Record<string, string> = {
  info: "text-muted-foreground",
  warn: "text-amber-600 dark:text-amber-400",
  error: "text-destructive",
};

export function DebugOverlay() {
  const user = useCurrentUser();
  const mayOpen = user === null || user.role === "owner" || user.role === "bookkeeper";
  const withBackend = user !== null && mayOpen;
  const [open, setOpen] = useState(false);
  const [backend, setBackend] = useState<readonly DebugLogEntry[]>([]);
  const ring = useSyncExternalStore(subscribe, read);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey && event.shiftKey && event.key.toLowerCase() === "d") {
        event.preventDefault();
        if (mayOpen) setOpen((was) => !was);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [mayOpen]);

  useEffect(() => {
    if (!open || !withBackend) return;
    const timer = setInterval(() => {
      invoke("get_debug_logs").then(setBackend, () => undefined);
    }, DEBUG_POLL_MS);
    return () => clearInterval(timer);
  }, [open, withBackend]);

  if (!open || !mayOpen) return null;
  const rows = overlayRows(ring, withBackend ? backend : []);
  const role = currentTerminalRole()?.role ?? "unknown";
  return (
    <div
      role="dialog"
      aria-label="Debug log"
      className="fixed right-4 bottom-4 z-[100] flex h-96 w-[32rem] flex-col rounded-lg border bg-background/95 shadow-lg backdrop-blur"
    >
      <div className="flex items-center gap-2 border-b px-3 py-2 text-sm">
        <Bug className="size-4" />
        <span>Debug log — this device is {role}</span>
        <button type="button" aria-label="Close" className="ml-auto" onClick={() => setOpen(false)}>
          <X className="size-4" />
        </button>
      </div>
      <div className="flex-1 overflow-auto p-2 font-mono text-xs">
        {rows.length === 0 ? (
          <p className="text-muted-foreground">Nothing logged yet.</p>
        ) : (
          rows.map((row, index) => (
            <div key={index} className={cn(LEVEL_COLOUR[row.level] ?? "text-foreground")}>
              <span className="text-muted-foreground">[{row.timestamp}] </span>[{row.source.toUpperCase()}]{" "}
              {row.message}
            </div>
          ))
        )}
      </div>
    </div>
  );
}
