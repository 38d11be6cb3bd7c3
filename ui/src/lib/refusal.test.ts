// The refusals the interface shows in place of a screen are the program's own
// texts (user_service's require_role and the command path's unknown command).
import { describe, expect, it } from "vitest";

import { mayRun, refusalText } from "./commands";

describe("what the program answers a role", () => {
  it.each([
    { command: "list_users", role: "cashier", terminal: "primary", text: null },
    { command: "get_settings", role: null, terminal: "primary", text: null },
    { command: "list_users", role: null, terminal: "primary", text: "invalid input: not logged in" },
    {
      command: "create_user",
      role: "cashier",
      terminal: "primary",
      text: "invalid input: this action requires one of [Owner] — your role is Cashier",
    },
    {
      command: "create_user",
      role: "bookkeeper",
      terminal: "primary",
      text: "invalid input: this action requires one of [Owner] — your role is Bookkeeper",
    },
    // Once the shop has staff, the set-up commands are the owner's.
    {
      command: "update_settings",
      role: "cashier",
      terminal: "primary",
      text: "invalid input: this action requires one of [Owner] — your role is Cashier",
    },
    { command: "update_settings", role: "owner", terminal: "secondary", text: null },
    {
      command: "list_suppliers",
      role: "cashier",
      terminal: "primary",
      text: "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier",
    },
    { command: "list_suppliers", role: "bookkeeper", terminal: "secondary", text: null },
    { command: "get_product_page", role: null, terminal: "secondary", text: "invalid input: not logged in" },
    { command: "set_business_logo", role: "owner", terminal: "primary", text: null },
    { command: "set_business_logo", role: "owner", terminal: "secondary", text: "unknown command: set_business_logo" },
  ] as const)("$command for $role on a $terminal: $text", ({ command, role, terminal, text }) => {
    expect(refusalText(command, role, terminal)).toBe(text);
    expect(mayRun(command, role, terminal)).toBe(text === null);
  });
});
