// A fresh primary over a fresh data folder, set up through the bridge's
// commands, and a browser page signed in at the PIN login as the role a test
// asks for. The screens' own tests start from here.
import type { Browser, BrowserContext, Page } from "playwright-core";

import { PinLoginPage } from "../pages/pinLoginPage";
import { ShellPage } from "../pages/shellPage";
import { newPage } from "./browser";
import { startBridge, type BridgeOptions, type RunningBridge } from "./bridge";

export type StaffRole = "owner" | "bookkeeper" | "cashier";

export interface StaffMember {
  id: number;
  name: string;
  role: StaffRole;
  pin: string;
}

// Distinct PINs: the program refuses one that another active member has.
const STAFF: Record<StaffRole, { name: string; pin: string }> = {
  owner: { name: "Amina Warsame", pin: "246810" },
  bookkeeper: { name: "Bashir Noor", pin: "135790" },
  cashier: { name: "Cali Hassan", pin: "112358" },
};

export interface ShopOptions {
  businessName?: string;
  // The default chart of accounts, as the first-user screen's box sets it up.
  seedAccounts?: boolean;
  // Runs on the browser context before the page first loads.
  beforeLoad?: (context: BrowserContext) => Promise<void>;
}

// The primary role, the owner (signed in on the bridge's session by
// create_first_user), the business name, and the other two roles' members.
export async function setUpShop(bridge: RunningBridge, options: ShopOptions = {}): Promise<Record<StaffRole, StaffMember>> {
  await bridge.invoke("confirm_primary_setup");
  const ownerId = (await bridge.invoke("create_first_user", {
    input: { name: STAFF.owner.name, pin: STAFF.owner.pin },
  })) as number;
  if (options.seedAccounts ?? true) await bridge.invoke("seed_default_chart_of_accounts");
  if (options.businessName !== undefined) {
    const settings = (await bridge.invoke("get_settings")) as Record<string, unknown>;
    await bridge.invoke("update_settings", { settings: { ...settings, business_name: options.businessName } });
  }
  const staff = { owner: { id: ownerId, role: "owner", ...STAFF.owner } } as Record<StaffRole, StaffMember>;
  for (const role of ["bookkeeper", "cashier"] as const) {
    const id = (await bridge.invoke("create_user", { input: { ...STAFF[role], role } })) as number;
    staff[role] = { id, role, ...STAFF[role] };
  }
  return staff;
}

export interface SignedIn {
  bridge: RunningBridge;
  context: BrowserContext;
  page: Page;
  user: StaffMember;
  staff: Record<StaffRole, StaffMember>;
  login: PinLoginPage;
  shell: ShellPage;
  // Closes the page and stops the bridge, removing its data folder.
  close(): Promise<void>;
}

// Resolves once the application shows: a cashier's register at /pos, the
// others' Overview at /.
export async function signedInAs(
  browser: Browser,
  role: StaffRole,
  options: ShopOptions & { bridge?: BridgeOptions } = {},
): Promise<SignedIn> {
  const bridge = await startBridge(options.bridge);
  try {
    const staff = await setUpShop(bridge, options);
    const { context, page } = await newPage(browser);
    await options.beforeLoad?.(context);
    const login = new PinLoginPage(page);
    await page.goto(bridge.url);
    await login.signIn(staff[role].pin);
    const shell = new ShellPage(page);
    await (role === "cashier" ? shell.exitPos() : shell.posMode()).waitFor();
    return {
      bridge,
      context,
      page,
      user: staff[role],
      staff,
      login,
      shell,
      async close() {
        await context.close();
        await bridge.stop();
      },
    };
  } catch (error) {
    await bridge.stop();
    throw error;
  }
}
