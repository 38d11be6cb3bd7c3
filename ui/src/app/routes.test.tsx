import { describe, expect, it } from "vitest";

import { mayRun } from "../lib/commands";
import { DIRECT_ENTRIES, HEADER_TABS, MANAGE_ENTRIES } from "./navigation";
import { commandOf } from "./routes";

const everyEntry = [...HEADER_TABS.map((tab) => ({ title: tab.label, path: tab.path })), ...MANAGE_ENTRIES, ...DIRECT_ENTRIES];

describe("the navigation's entries", () => {
  // An entry whose path matches no screen would be hidden from everyone.
  it.each(everyEntry)("$title opens a screen of the route table", ({ path }) => {
    expect(commandOf(path)).toBeDefined();
  });

  it.each([
    { role: "owner", hidden: [] },
    { role: "bookkeeper", hidden: [] },
    {
      role: "cashier",
      hidden: ["Overview", "Accounts", "Journal", "Report", "Suppliers", "Purchase Orders", "Activities"],
    },
  ] as const)("hide from a $role what it may not run: $hidden", ({ role, hidden }) => {
    const refused = everyEntry.filter(({ path }) => !mayRun(commandOf(path)!, role, "primary"));
    expect(refused.map((entry) => entry.title)).toEqual(hidden);
  });
});

describe("finding a screen by its path", () => {
  it.each([
    { path: "/", command: "get_trial_balance" },
    { path: "/alerts", command: "list_products" },
    { path: "/alerts/", command: "list_products" },
    { path: "/report/equity-statement", command: "get_equity_statement" },
    { path: "/suppliers", command: "list_suppliers" },
    { path: "/nowhere", command: undefined },
  ])("$path: $command", ({ path, command }) => {
    expect(commandOf(path)).toBe(command);
  });
});
