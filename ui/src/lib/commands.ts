// The one typed road to the C++ core. Every command the interface may send is
// declared here once: its argument record, its reply, its argument keys as
// the program reads them, and who may run it. A screen calls `invoke`; a
// renamed key fails the type check, and the contract test compares the keys
// and levels with the program's own command table.
import { runCommand, type TerminalRole } from "./command";

export type { TerminalRole };

// The levels of the program's authorization table.
export type Access = "public" | "setup" | "staff" | "manager" | "owner";

export type Role = "owner" | "bookkeeper" | "cashier";

// ---- Records -------------------------------------------------------------

export interface User {
  id: number;
  name: string;
  role: Role;
  is_active: boolean;
}

export interface AppSettings {
  default_cash_account_id: number | null;
  default_mobile_money_account_id: number | null;
  default_revenue_account_id: number | null;
  default_ar_account_id: number | null;
  default_usd_to_sos_rate: number | null;
  low_stock_threshold: number | null;
  default_ap_account_id: number | null;
  default_inventory_account_id: number | null;
  default_cogs_account_id: number | null;
  logo_path: string | null;
  business_name: string | null;
  default_discount_account_id: number | null;
  default_general_expense_account_id: number | null;
  business_address: string | null;
  business_phone: string | null;
  tax_id: string | null;
  default_opening_balance_equity_account_id: number | null;
  device_identifier: string | null;
  tax_rate_bps: number;
  tax_label: string;
  default_tax_payable_account_id: number | null;
}

export type AccountType = "asset" | "liability" | "equity" | "income" | "expense";

export interface Account {
  id: number;
  name: string;
  account_type: AccountType;
  parent_id: number | null;
}

export interface SecondaryConfigInput {
  primary_ip: string;
  primary_port: number;
  device_token: string;
}

// ---- The command map -------------------------------------------------------

type None = Record<string, never>;

export interface Commands {
  // Terminal set-up: always run on this terminal.
  get_terminal_config: { args: None; reply: TerminalRole };
  needs_terminal_setup: { args: None; reply: boolean };
  confirm_primary_setup: { args: None; reply: null };
  save_secondary_config: { args: { input: SecondaryConfigInput }; reply: null };
  ping: { args: None; reply: string };
  get_app_version: { args: None; reply: string };

  // Sign-in and staff.
  needs_first_user_setup: { args: None; reply: boolean };
  // Both reply the new user's id.
  create_first_user: { args: { input: { name: string; pin: string } }; reply: number };
  login: { args: { pin: string }; reply: User };
  logout: { args: None; reply: null };
  list_users: { args: None; reply: User[] };
  create_user: { args: { input: { name: string; pin: string; role: Role } }; reply: number };
  reactivate_user: { args: { input: { user_id: number; pin: string } }; reply: null };
  deactivate_user: { args: { userId: number }; reply: null };

  // Settings.
  get_settings: { args: None; reply: AppSettings };
  update_settings: { args: { settings: AppSettings }; reply: null };
  seed_default_chart_of_accounts: { args: None; reply: null };
  set_business_logo: { args: None; reply: string | null };
  list_accounts: { args: None; reply: Account[] };
}

export type CommandName = keyof Commands;
export type ArgsOf<K extends CommandName> = Commands[K]["args"];
export type ReplyOf<K extends CommandName> = Commands[K]["reply"];

interface CommandRule<K extends CommandName> {
  // The argument keys, as the program's table declares them.
  keys: readonly (keyof ArgsOf<K> & string)[];
  access: Access;
  // Runs on the primary's own window only: not offered on a secondary.
  primaryOnly?: true;
}

export const COMMAND_RULES = {
  get_terminal_config: { keys: [], access: "public" },
  needs_terminal_setup: { keys: [], access: "public" },
  confirm_primary_setup: { keys: [], access: "public" },
  save_secondary_config: { keys: ["input"], access: "public" },
  ping: { keys: [], access: "public" },
  get_app_version: { keys: [], access: "public" },

  needs_first_user_setup: { keys: [], access: "public" },
  create_first_user: { keys: ["input"], access: "public" },
  login: { keys: ["pin"], access: "public" },
  logout: { keys: [], access: "public" },
  list_users: { keys: [], access: "staff" },
  create_user: { keys: ["input"], access: "owner" },
  reactivate_user: { keys: ["input"], access: "owner" },
  deactivate_user: { keys: ["userId"], access: "owner" },

  get_settings: { keys: [], access: "public" },
  update_settings: { keys: ["settings"], access: "setup" },
  seed_default_chart_of_accounts: { keys: [], access: "setup", primaryOnly: true },
  set_business_logo: { keys: [], access: "setup", primaryOnly: true },
  list_accounts: { keys: [], access: "staff" },
} as const satisfies { [K in CommandName]: CommandRule<K> };

// Every argument key of a record is listed in its rule, so the runtime keys
// and the types cannot drift apart.
type MissingKeys<K extends CommandName> = string extends keyof ArgsOf<K>
  ? never // takes no arguments
  : Exclude<keyof ArgsOf<K>, (typeof COMMAND_RULES)[K]["keys"][number]>;
type Unlisted = { [K in CommandName]: [MissingKeys<K>] extends [never] ? never : K }[CommandName];
// A type error naming a command here means its rule lacks one of its keys.
const everyKeyListed: [Unlisted] extends [never] ? true : Unlisted = true;
void everyKeyListed;

type ArgsParameter<K extends CommandName> = string extends keyof ArgsOf<K>
  ? [args?: ArgsOf<K>]
  : [args: ArgsOf<K>];

export function invoke<K extends CommandName>(command: K, ...args: ArgsParameter<K>): Promise<ReplyOf<K>> {
  return runCommand<ReplyOf<K>>(command, args[0]);
}

// The roles that pass each level once the shop has staff; "setup" is then
// the owner's.
const ROLES_OF: Record<Access, readonly Role[] | "anyone"> = {
  public: "anyone",
  setup: ["owner"],
  staff: ["owner", "bookkeeper", "cashier"],
  manager: ["owner", "bookkeeper"],
  owner: ["owner"],
};

// Whether the navigation may offer what sends `command` to a user of `role`
// on a terminal of `terminal` role.
export function mayRun(
  command: CommandName,
  role: Role | null | undefined,
  terminal?: TerminalRole["role"] | null,
): boolean {
  const rule: { access: Access; primaryOnly?: true } = COMMAND_RULES[command];
  if (rule.primaryOnly && terminal === "secondary") return false;
  const roles = ROLES_OF[rule.access];
  if (roles === "anyone") return true;
  return role != null && roles.includes(role);
}

const ROLE_TEXT: Record<Role, string> = { owner: "Owner", bookkeeper: "Bookkeeper", cashier: "Cashier" };

// What the program answers when a user of `role` sends `command`, word for
// word, or null when it would run it: a page reached by its address shows
// this in place of a screen it could not load.
export function refusalText(
  command: CommandName,
  role: Role | null | undefined,
  terminal?: TerminalRole["role"] | null,
): string | null {
  if (mayRun(command, role, terminal)) return null;
  // The primary's endpoint does not offer what only its own window runs.
  const rule: { access: Access; primaryOnly?: true } = COMMAND_RULES[command];
  if (rule.primaryOnly && terminal === "secondary") return `unknown command: ${command}`;
  if (role == null) return "invalid input: not logged in";
  const roles = ROLES_OF[rule.access] as readonly Role[];
  const required = roles.map((each) => ROLE_TEXT[each]).join(", ");
  return `invalid input: this action requires one of [${required}] — your role is ${ROLE_TEXT[role]}`;
}
