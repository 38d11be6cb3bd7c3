import { describe, expect, it } from "vitest";

import type { DebugLogEntry } from "../lib/commands";
import type { LogEntry } from "../lib/log";
import { BACKEND_LABEL, overlayRows } from "./DebugOverlay";

function ring(seq: number): LogEntry {
  return { seq, timestamp: "10:00:00", level: "info", source: "frontend", message: `ring ${seq}` };
}
function backend(seq: number): DebugLogEntry {
  return { seq, level: "warn", source: "db", message: `core ${seq}` };
}

describe("the debug overlay's rows", () => {
  it("shows the 150 highest numbers, ring rows before back-end rows of the same number", () => {
    // Numbers 200-299 come from the ring alone, 175-199 from both.
    const rows = overlayRows(
      Array.from({ length: 300 }, (_, i) => ring(i)),
      Array.from({ length: 200 }, (_, i) => backend(i)),
    );
    expect(rows).toHaveLength(150);
    expect(rows.slice(0, 2).map((row) => row.message)).toEqual(["ring 175", "core 175"]);
    expect(rows.at(-1)?.message).toBe("ring 299");
    const shownBackend = rows.filter((row) => row.message.startsWith("core"));
    expect(shownBackend).toHaveLength(25);
    expect(shownBackend.every((row) => row.source === BACKEND_LABEL && row.timestamp === "")).toBe(true);
  });
});
