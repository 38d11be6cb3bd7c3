import { describe, expect, it } from "vitest";

import { COMMAND_RULES, mayRun, type Access, type CommandName, type Role } from "./commands";

const ROLES = ["owner", "bookkeeper", "cashier", null] as const;

// Who the navigation offers each level to once the shop has staff; the
// "setup" steps are then the owner's.
const OFFERED: Record<Access, Record<Role | "signed out", boolean>> = {
  public: { owner: true, bookkeeper: true, cashier: true, "signed out": true },
  setup: { owner: true, bookkeeper: false, cashier: false, "signed out": false },
  staff: { owner: true, bookkeeper: true, cashier: true, "signed out": false },
  manager: { owner: true, bookkeeper: true, cashier: false, "signed out": false },
  owner: { owner: true, bookkeeper: false, cashier: false, "signed out": false },
};

const rules: Record<CommandName, { access: Access; primaryOnly?: true }> = COMMAND_RULES;
const commandsOf = (test: (rule: { access: Access; primaryOnly?: true }) => boolean) =>
  (Object.keys(rules) as CommandName[]).filter((name) => test(rules[name]));

describe("mayRun", () => {
  describe.each(Object.keys(OFFERED) as Access[])("a %s command", (access) => {
    const commands = commandsOf((rule) => rule.access === access);

    it.each(ROLES)("for %s, on the primary and on a secondary", (role) => {
      const expected = OFFERED[access][role ?? "signed out"];
      for (const command of commands) {
        const rule = rules[command];
        expect({ command, primary: mayRun(command, role, "primary") }).toEqual({ command, primary: expected });
        // A terminal whose role is not read yet counts as the primary.
        expect({ command, unknown: mayRun(command, role) }).toEqual({ command, unknown: expected });
        const onSecondary = rule.primaryOnly ? false : expected;
        expect({ command, secondary: mayRun(command, role, "secondary") }).toEqual({ command, secondary: onSecondary });
      }
    });
  });

  // The primary's own backups, devices, chart, logo and debug log are never
  // offered on a secondary, not even to its owner.
  it.each([
    ["create_backup_now", "owner"],
    ["restore_backup_and_relaunch", "owner"],
    ["generate_pairing_code", "owner"],
    ["seed_default_chart_of_accounts", "owner"],
    ["set_business_logo", "owner"],
    ["get_debug_logs", "cashier"],
  ] as const)("keeps %s from a secondary while offering it to the %s on the primary", (command, role) => {
    expect(mayRun(command, role, "primary")).toBe(true);
    expect(mayRun(command, role, "secondary")).toBe(false);
  });
});
