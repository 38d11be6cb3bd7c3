import { describe, expect, it } from "vitest";

import type { DebugLogEntry } from "../lib/commands";
import { diagnosticsText } from "./diagnosticsText";

const base = {
  version: "0.1.21",
  buildId: "abc1234 · 2026-12-16T01:05",
  userAgent: "TestAgent/1",
  now: new Date(Date.UTC(2026, 11, 16, 1, 5, 9, 42)),
};

function entry(seq: number, level: string, message = `m${seq}`): DebugLogEntry {
  return { seq, level: level as DebugLogEntry["level"], source: "db", message };
}

describe("the diagnostics text", () => {
  it.each([
    { role: null, line: "Terminal: unknown" },
    { role: { role: "primary" as const }, line: "Terminal: primary" },
    {
      role: { role: "secondary" as const, primary_ip: "192.168.1.5", primary_port: 8420, device_token: "secret-token" },
      line: "Terminal: secondary -> 192.168.1.5:8420",
    },
  ])("names the terminal as $line, never its token", ({ role, line }) => {
    const text = diagnosticsText({ ...base, role, debugLog: [] });
    expect(text).toBe(
      ["Velmor 0.1.21 (build abc1234 · 2026-12-16T01:05)", "System: TestAgent/1", line, "Time: 2026-12-16T01:05:09.042Z"].join(
        "\n",
      ),
    );
    expect(text).not.toContain("secret-token");
  });

  it("keeps the last ten warnings and errors, in any case, in the order received", () => {
    const log = [entry(0, "info"), ...Array.from({ length: 12 }, (_, i) => entry(i + 1, i % 2 ? "WARN" : "Error"))];
    const lines = diagnosticsText({ ...base, version: undefined, role: null, debugLog: log }).split("\n");
    expect(lines[0]).toBe("Velmor ? (build abc1234 · 2026-12-16T01:05)");
    expect(lines.slice(4, 6)).toEqual(["", "Recent problems:"]);
    expect(lines.slice(6)).toEqual(log.slice(3).map((e) => `[${e.level}] db: ${e.message}`));
  });

  it("leaves the problems out when there are none or the log could not be read", () => {
    for (const debugLog of [null, [entry(1, "info")]]) {
      expect(diagnosticsText({ ...base, role: null, debugLog })).not.toContain("Recent problems:");
    }
  });
});
