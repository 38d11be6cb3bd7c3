// Holds the interface's command map to the program's own command table: the
// bridge prints the table, and every row must be declared here with its
// argument keys in the program's reading order and its window level, every
// command to come with its level, and nothing else. Run by `npm run
// contract` with COMMAND_BRIDGE naming the command-bridge program.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { describe, expect, it } from "vitest";

import { COMMAND_RULES, type Access } from "./commands";

interface TableEntry {
  name: string;
  // Null for a command still to come, whose row is not written yet.
  arguments: string[] | null;
  window: Access;
  network: Access;
  to_come: boolean;
}

async function printedTable(): Promise<TableEntry[]> {
  const program = process.env.COMMAND_BRIDGE;
  if (!program) {
    throw new Error(
      "COMMAND_BRIDGE must name the command-bridge program (build/tests/command-bridge after make build; ctest -R ui.command_map sets it)",
    );
  }
  const { stdout } = await promisify(execFile)(program, ["--print-command-table"]);
  return (JSON.parse(stdout) as { commands: TableEntry[] }).commands;
}

type Rule = { keys: readonly string[]; access: Access };

// One line per difference, each naming its command.
function differences(table: readonly TableEntry[], rules: Readonly<Record<string, Rule>>): string[] {
  const found: string[] = [];
  const inTable = new Set<string>();
  for (const entry of table) {
    inTable.add(entry.name);
    const rule = Object.hasOwn(rules, entry.name) ? rules[entry.name] : undefined;
    const what = entry.to_come ? "a command to come" : "a row of the command table";
    if (rule === undefined) {
      found.push(`${entry.name}: ${what}, missing from COMMAND_RULES`);
      continue;
    }
    if (entry.arguments !== null && rule.keys.join(",") !== entry.arguments.join(",")) {
      found.push(`${entry.name}: keys [${rule.keys.join(", ")}] here, [${entry.arguments.join(", ")}] in the table`);
    }
    if (rule.access !== entry.window) {
      found.push(`${entry.name}: access "${rule.access}" here, "${entry.window}" on the window`);
    }
  }
  for (const name of Object.keys(rules)) {
    if (!inTable.has(name)) found.push(`${name}: in COMMAND_RULES, but neither a row nor a command to come`);
  }
  return found;
}

describe("the command map", () => {
  it("declares every command of the program's table with its keys and level, and no other", async () => {
    const table = await printedTable();
    expect(differences(table, COMMAND_RULES)).toEqual([]);
  });

  // The comparison itself, on a small table where each kind of drift shows.
  it("names every kind of difference by its command", () => {
    const table: TableEntry[] = [
      { name: "same", arguments: ["input"], window: "staff", network: "staff", to_come: false },
      { name: "renamed_key", arguments: ["invoice_id", "input"], window: "staff", network: "staff", to_come: false },
      { name: "reordered", arguments: ["a", "b"], window: "staff", network: "staff", to_come: false },
      { name: "other_level", arguments: [], window: "manager", network: "public", to_come: false },
      { name: "unlisted_row", arguments: [], window: "staff", network: "staff", to_come: false },
      { name: "coming", arguments: null, window: "owner", network: "owner", to_come: true },
      { name: "coming_other_level", arguments: null, window: "owner", network: "owner", to_come: true },
      { name: "unlisted_to_come", arguments: null, window: "setup", network: "setup", to_come: true },
    ];
    const rules: Record<string, Rule> = {
      same: { keys: ["input"], access: "staff" },
      renamed_key: { keys: ["invoiceId", "input"], access: "staff" },
      reordered: { keys: ["b", "a"], access: "staff" },
      other_level: { keys: [], access: "staff" },
      coming: { keys: ["fileName"], access: "owner" },
      coming_other_level: { keys: [], access: "setup" },
      stray: { keys: [], access: "public" },
    };
    expect(differences(table, rules)).toEqual([
      "renamed_key: keys [invoiceId, input] here, [invoice_id, input] in the table",
      "reordered: keys [b, a] here, [a, b] in the table",
      'other_level: access "staff" here, "manager" on the window',
      "unlisted_row: a row of the command table, missing from COMMAND_RULES",
      'coming_other_level: access "setup" here, "owner" on the window',
      "unlisted_to_come: a command to come, missing from COMMAND_RULES",
      "stray: in COMMAND_RULES, but neither a row nor a command to come",
    ]);
  });
});
