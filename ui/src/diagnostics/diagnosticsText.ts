// The short text that "Copy diagnostics" puts on the clipboard for support:
// version and build, the webview, this terminal's role and the time, then
// the newest warnings and errors of the program's debug log. It never holds
// a device token, a PIN or any of the shop's records.
import type { DebugLogEntry, TerminalRole } from "../lib/commands";

export interface DiagnosticsFacts {
  version: string | undefined;
  buildId: string;
  userAgent: string;
  role: TerminalRole | null;
  now: Date;
  // None: the debug log could not be read.
  debugLog: readonly DebugLogEntry[] | null;
}

export function diagnosticsText(facts: DiagnosticsFacts): string {
  const terminal =
    facts.role === null
      ? "unknown"
      : facts.role.role === "secondary"
        ? `secondary -> ${facts.role.primary_ip}:${facts.role.primary_port}`
        : "primary";
  const lines = [
    `Velmor ${facts.version ?? "?"} (build ${facts.buildId})`,
    `System: ${facts.userAgent}`,
    `Terminal: ${terminal}`,
    `Time: ${facts.now.toISOString()}`,
  ];
  const problems = (facts.debugLog ?? []).filter((entry) => /warn|error/i.test(entry.level)).slice(-10);
  if (problems.length > 0) {
    lines.push("", "Recent problems:");
    for (const entry of problems) lines.push(`[${entry.level}] ${entry.source}: ${entry.message}`);
  }
  return lines.join("\n");
}
