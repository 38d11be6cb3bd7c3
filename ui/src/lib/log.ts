// The log ring: the page's last 300 notable events, shown by the debug-log
// overlay. It lives as long as the page; a reload starts it empty at seq 0.

export type LogLevel = "info" | "warn" | "error";

export interface LogEntry {
  seq: number;
  timestamp: string;
  level: LogLevel;
  source: string;
  message: string;
}

export const LOG_CAPACITY = 300;

// The source label of failures on the window's local command channel.
export const LOCAL_CHANNEL_SOURCE = "ipc";

let entries: readonly LogEntry[] = [];
let nextSeq = 0;
const listeners = new Set<() => void>();

export function push(level: LogLevel, source: string, message: string): void {
  const entry: LogEntry = {
    seq: nextSeq++,
    timestamp: new Date().toLocaleTimeString(),
    level,
    source,
    message,
  };
  // A fresh array per change lets React readers compare by identity.
  const grown = [...entries, entry];
  entries = grown.length > LOG_CAPACITY ? grown.slice(grown.length - LOG_CAPACITY) : grown;
  for (const listener of [...listeners]) listener();
}

export function read(): readonly LogEntry[] {
  return entries;
}

export function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
