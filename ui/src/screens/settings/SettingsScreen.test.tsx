import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { loadTerminalRole } from "../../lib/command";
import type { Account, AppSettings, User } from "../../lib/commands";
import { choose, openSelect, renderScreen } from "../../testing/screen";
import { SettingsScreen } from "./SettingsScreen";

// The program as this screen sees it: the stored settings, the chart and the
// commands the screen sent, each answered from that state unless a case
// gives its own answer.
let stored: AppSettings;
let chart: Account[];
let terminal: object;
const sent: { command: string; args: Record<string, unknown> }[] = [];
const answers = new Map<string, (args: Record<string, unknown>) => unknown>();

vi.mock("../../lib/channel", () => ({
  invokeLocal: async (command: string, args: Record<string, unknown> = {}) => {
    sent.push({ command, args });
    const answer = answers.get(command);
    if (answer) return answer(args);
    switch (command) {
      case "get_terminal_config":
        return terminal;
      case "get_settings":
        return structuredClone(stored);
      case "list_accounts":
        return structuredClone(chart);
      case "update_settings":
        stored = structuredClone(args.settings as AppSettings);
        return null;
    }
    throw `unknown command: ${command}`;
  },
}));

let signedIn: User | null;
vi.mock("../../session/currentUser", () => ({ useCurrentUser: () => signedIn }));

const account = (id: number, name: string, account_type: Account["account_type"]): Account => ({
  id,
  name,
  account_type,
  parent_id: null,
  is_active: true,
});

const CHART = [
  account(1, "Cash", "asset"),
  account(2, "Cost of Goods Sold", "expense"),
  account(3, "Owner's Equity", "equity"),
  account(4, "Sales Revenue", "income"),
  account(5, "Tax Payable", "liability"),
  account(6, "Rent", "expense"),
];

const SETTINGS: AppSettings = {
  default_cash_account_id: null,
  default_mobile_money_account_id: null,
  default_revenue_account_id: null,
  default_ar_account_id: null,
  default_usd_to_sos_rate: null,
  low_stock_threshold: null,
  default_ap_account_id: null,
  default_inventory_account_id: null,
  default_cogs_account_id: null,
  logo_path: null,
  business_name: null,
  default_discount_account_id: null,
  default_general_expense_account_id: null,
  business_address: null,
  business_phone: null,
  tax_id: null,
  default_opening_balance_equity_account_id: null,
  device_identifier: "device-1",
  tax_rate_bps: 0,
  tax_label: "Tax",
  default_tax_payable_account_id: null,
};

const owner: User = { id: 1, name: "Amina", role: "owner", is_active: true };

beforeEach(async () => {
  stored = structuredClone(SETTINGS);
  chart = structuredClone(CHART);
  // The role cache outlives a case; a secondary's would send the next case's commands away.
  terminal = { role: "primary" };
  await loadTerminalRole();
  sent.length = 0;
  answers.clear();
  signedIn = owner;
});

afterEach(cleanup);

const saves = () => sent.filter((call) => call.command === "update_settings").map((call) => call.args.settings as AppSettings);

async function openSettings() {
  const rendered = renderScreen(<SettingsScreen />);
  await screen.findByRole("tab", { name: "General", selected: true });
  return rendered;
}

function openTab(name: string) {
  // Radix tabs switch on the pointer's press, as a real click does.
  fireEvent.mouseDown(screen.getByRole("tab", { name }), { button: 0 });
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, text: string) => fireEvent.change(field(label), { target: { value: text } });

async function save() {
  const before = saves().length;
  fireEvent.click(screen.getByRole("button", { name: "Save" }));
  await waitFor(() => expect(saves().length).toBe(before + 1));
  await screen.findByRole("button", { name: "Save" });
  return saves().at(-1)!;
}

describe("loading", () => {
  it.each(["get_settings", "list_accounts"])("shows a failed %s with Try again, then the screen", async (command) => {
    answers.set(command, () => {
      throw "database is locked";
    });
    renderScreen(<SettingsScreen />);
    expect(await screen.findByText("database is locked")).toBeTruthy();
    expect(screen.queryByText("Loading…")).toBeNull();

    answers.delete(command);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByRole("tab", { name: "General", selected: true })).toBeTruthy();
  });

  it("offers the tabs in order, without Backup on a secondary", async () => {
    await openSettings();
    expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual([
      "General",
      "Accounts",
      "Inventory",
      "Tax",
      "Local Network",
      "Backup",
      "Report",
      "About us",
    ]);
    cleanup();

    terminal = { role: "secondary", primary_ip: "192.168.1.20", primary_port: 8420, device_token: "t" };
    await openSettings();
    await waitFor(() => expect(screen.queryByRole("tab", { name: "Backup" })).toBeNull());
  });
});

describe("the tax rate field", () => {
  it.each([
    ["5", 500],
    ["0.5", 50],
    ["12.75", 1275],
    ["0.125", 13],
    ["150", 10000],
    ["-2", 0],
    ["", 0],
  ])("%j saves %d basis points", async (text, bps) => {
    stored.tax_rate_bps = 800;
    stored.default_tax_payable_account_id = 5;
    await openSettings();
    openTab("Tax");
    expect(field("Tax rate (%)").value).toBe("8");
    type("Tax rate (%)", text);
    expect(field("Tax rate (%)").value).toBe(text);
    expect((await save()).tax_rate_bps).toBe(bps);
  });

  it("shows a saved 750 again as 7.5 when the tab reopens, and an unset rate as empty", async () => {
    stored.default_tax_payable_account_id = 5;
    await openSettings();
    openTab("Tax");
    expect(field("Tax rate (%)").value).toBe("");
    type("Tax rate (%)", "7.5");
    await save();
    openTab("General");
    openTab("Tax");
    expect(field("Tax rate (%)").value).toBe("7.5");
  });

  it("warns in amber while a rate is set without a Tax Payable account, and still saves", async () => {
    await openSettings();
    openTab("Tax");
    const warning = "Choose a Tax Payable account before turning tax on.";
    expect(screen.queryByText(warning)).toBeNull();
    type("Tax rate (%)", "5");
    expect(screen.getByText(warning)).toBeTruthy();
    expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(false);
    choose("Tax collected is recorded in", "Tax Payable");
    expect(screen.queryByText(warning)).toBeNull();
  });

  it("keeps the tax name as typed, at most 20 characters", async () => {
    await openSettings();
    openTab("Tax");
    expect(field("What do you call it?").maxLength).toBe(20);
    type("What do you call it?", "   ");
    expect((await save()).tax_label).toBe("   ");
  });
});

describe("the threshold field", () => {
  it.each([
    ["12", 12],
    ["7 units", 7],
    ["3.9", 3],
    ["-3", -3],
    ["", null],
    ["five", null],
  ])("%j saves %j", async (text, threshold) => {
    stored.low_stock_threshold = 9;
    await openSettings();
    openTab("Inventory");
    expect(field("Threshold").value).toBe("9");
    type("Threshold", text);
    expect((await save()).low_stock_threshold).toBe(threshold);
  });
});

describe("the working copy", () => {
  it("carries edits across tabs and saves them together from any tab", async () => {
    await openSettings();
    type("Business name", "Hodan Store");
    openTab("Tax");
    type("Tax rate (%)", "5");
    choose("Tax collected is recorded in", "Tax Payable");
    openTab("General");
    expect(field("Business name").value).toBe("Hodan Store");
    openTab("Tax");
    const saved = await save();
    expect(saved).toEqual({
      ...SETTINGS,
      business_name: "Hodan Store",
      tax_rate_bps: 500,
      default_tax_payable_account_id: 5,
    });
  });

  it("stores an emptied business field as null", async () => {
    stored.business_phone = "061 234 5678";
    await openSettings();
    expect(field("Business phone").value).toBe("061 234 5678");
    type("Business phone", "");
    expect((await save()).business_phone).toBeNull();
  });

  it("keeps a change stored elsewhere after the screen loaded when saving another field", async () => {
    await openSettings();
    stored.low_stock_threshold = 4;
    stored.business_address = "Bakara Market";
    type("Business name", "Hodan Store");
    const saved = await save();
    expect(saved.business_name).toBe("Hodan Store");
    expect(saved.low_stock_threshold).toBe(4);
    expect(saved.business_address).toBe("Bakara Market");
  });

  it("shows a refused save above Save on the open tab and keeps the edits for another try", async () => {
    answers.set("update_settings", () => {
      throw "invalid input: choose a Tax Payable account before turning tax on";
    });
    await openSettings();
    openTab("Tax");
    type("Tax rate (%)", "5");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("invalid input: choose a Tax Payable account before turning tax on")).toBeTruthy();

    openTab("Inventory");
    expect(screen.getByText("invalid input: choose a Tax Payable account before turning tax on")).toBeTruthy();
    openTab("Tax");
    expect(field("Tax rate (%)").value).toBe("5");
    answers.delete("update_settings");
    choose("Tax collected is recorded in", "Tax Payable");
    expect(await save()).toMatchObject({ tax_rate_bps: 500, default_tax_payable_account_id: 5 });
    expect(screen.queryByText(/invalid input/)).toBeNull();
  });

  it("reads Saving… and is disabled while the update runs", async () => {
    let finish!: () => void;
    answers.set("update_settings", () => new Promise<null>((resolve) => (finish = () => resolve(null))));
    await openSettings();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    const pending = await screen.findByRole("button", { name: "Saving…" });
    expect((pending as HTMLButtonElement).disabled).toBe(true);
    await act(async () => finish());
    expect(await screen.findByRole("button", { name: "Save" })).toBeTruthy();
  });
});

describe("the sign that a save worked", () => {
  const saved = () => screen.queryByRole("status");

  it.each(["General", "Accounts", "Inventory", "Tax"])("shows Saved on %s for 2 s after a save", async (tab) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      await openSettings();
      openTab(tab);
      expect(saved()).toBeNull();
      fireEvent.click(screen.getByRole("button", { name: "Save" }));
      await waitFor(() => expect(saved()?.textContent).toBe("Saved"));
      act(() => vi.advanceTimersByTime(1500));
      expect(saved()?.textContent).toBe("Saved");
      act(() => vi.advanceTimersByTime(600));
      expect(saved()).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows no Saved for a refused save, and drops an earlier Saved when the next save fails", async () => {
    await openSettings();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(saved()?.textContent).toBe("Saved"));

    answers.set("update_settings", () => {
      throw "database is locked";
    });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("database is locked")).toBeTruthy();
    expect(saved()).toBeNull();
  });
});

describe("the default-account pickers", () => {
  const every = CHART.map((entry) => entry.name);
  it.each([
    ["Accounts", "Cash payments go to", every],
    ["Accounts", "Cost of Goods Sold posts to", ["Cost of Goods Sold", "Rent"]],
    ["Accounts", "Sales discounts post to", ["Cost of Goods Sold", "Rent"]],
    ["Accounts", "Opening balances offset to", ["Owner's Equity"]],
    ["Accounts", "Accounts Payable", every],
    ["Tax", "Tax collected is recorded in", ["Tax Payable"]],
  ])("on %s, %j offers %j in the order received", async (tab, label, names) => {
    await openSettings();
    openTab(tab);
    expect(openSelect(label)).toEqual(names);
  });

  it("show Not set until chosen, and save the chosen id", async () => {
    stored.default_cogs_account_id = 6;
    await openSettings();
    openTab("Accounts");
    expect(screen.getByLabelText("Cash payments go to").textContent).toBe("Not set");
    expect(screen.getByLabelText("Cost of Goods Sold posts to").textContent).toBe("Rent");
    choose("Cash payments go to", "Cash");
    choose("Sales revenue posts to", "Sales Revenue");
    expect(await save()).toMatchObject({
      default_cash_account_id: 1,
      default_revenue_account_id: 4,
      default_cogs_account_id: 6,
    });
  });
});

describe("setting up the recommended accounts", () => {
  it("fills the pickers from the settings as reloaded and keeps the other edits", async () => {
    stored.default_cash_account_id = 1;
    answers.set("seed_default_chart_of_accounts", () => {
      chart.push(account(7, "Inventory", "asset"));
      stored.default_inventory_account_id = 7;
      stored.default_cogs_account_id = 2;
      return null;
    });
    await openSettings();
    type("Business name", "Hodan Store");
    openTab("Accounts");
    fireEvent.click(screen.getByRole("button", { name: "Set up recommended accounts" }));
    await waitFor(() => expect(screen.getByLabelText("Inventory posts to").textContent).toBe("Inventory"));
    expect(screen.getByLabelText("Cost of Goods Sold posts to").textContent).toBe("Cost of Goods Sold");
    expect(screen.getByLabelText("Cash payments go to").textContent).toBe("Cash");

    expect(await save()).toMatchObject({
      business_name: "Hodan Store",
      default_cash_account_id: 1,
      default_inventory_account_id: 7,
      default_cogs_account_id: 2,
    });
  });

  it("shows a seeding failure inside its box", async () => {
    answers.set("seed_default_chart_of_accounts", () => {
      throw "invalid input: Inventory must be a Asset-type account, but 'Inventory' is Expense-type";
    });
    await openSettings();
    openTab("Accounts");
    fireEvent.click(screen.getByRole("button", { name: "Set up recommended accounts" }));
    const failure = await screen.findByText(/Inventory must be a Asset-type account/);
    expect(failure.closest(".border-dashed")).toBeTruthy();
  });
});

describe("the business logo", () => {
  it("takes up the new logo from the reloaded settings", async () => {
    answers.set("set_business_logo", () => {
      stored.logo_path = "/data/business_logo.png";
      return stored.logo_path;
    });
    await openSettings();
    expect(screen.getByText("No logo")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Upload logo" }));
    const image = (await screen.findByRole("img", { name: "Current logo" })) as HTMLImageElement;
    expect(image.getAttribute("src")).toBe("asset://localhost/%2Fdata%2Fbusiness_logo.png");
    expect(screen.getByRole("button", { name: "Change logo" })).toBeTruthy();
    type("Business name", "Hodan Store");
    expect(await save()).toMatchObject({ business_name: "Hodan Store", logo_path: "/data/business_logo.png" });
  });

  it("shows a logo failure below the logo row", async () => {
    answers.set("set_business_logo", () => {
      throw "the chosen file is not a PNG or JPEG image";
    });
    await openSettings();
    fireEvent.click(screen.getByRole("button", { name: "Upload logo" }));
    expect(await screen.findByText("the chosen file is not a PNG or JPEG image")).toBeTruthy();
  });

  it("on a secondary shows the primary's logo and offers no upload or seeding", async () => {
    terminal = { role: "secondary", primary_ip: "192.168.1.20", primary_port: 8420, device_token: "t" };
    await openSettings();
    const image = await screen.findByRole("img", { name: "Current logo" });
    expect(image.getAttribute("src")).toBe("http://192.168.1.20:8420/logo");
    expect(screen.queryByRole("button", { name: /logo/ })).toBeNull();
    openTab("Accounts");
    expect(screen.queryByRole("button", { name: "Set up recommended accounts" })).toBeNull();
  });
});

describe("a user who is not the owner", () => {
  it.each(["bookkeeper", "cashier"] as const)("as %s sees the settings but no Save, logo or seeding", async (role) => {
    signedIn = { id: 2, name: "Bashir", role, is_active: true };
    stored.business_name = "Hodan Store";
    await openSettings();
    expect(field("Business name").value).toBe("Hodan Store");
    expect(field("Business name").readOnly).toBe(true);
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Upload logo" })).toBeNull();
    openTab("Accounts");
    expect(screen.queryByRole("button", { name: "Set up recommended accounts" })).toBeNull();
    // The display preferences are this device's own and stay open to everyone.
    openTab("General");
    expect(within(screen.getByRole("group", { name: "Theme" })).getAllByRole("button")).toHaveLength(3);
  });
});

describe("the Local Network tab", () => {
  const device = (id: number, device_name: string, revoked: boolean) => ({
    id,
    device_name,
    created_at: `2024-05-0${id} 08:00:00`,
    revoked,
  });

  beforeEach(() => {
    answers.set("get_local_network_info", () => ({ ip: "192.168.1.20", port: 8420, server_error: null }));
  });

  // The server's failure comes without an address when none could be found either.
  it.each([
    ["the address", "192.168.1.20"],
    ["a missing address", null],
  ])("says why no register can connect when the network server did not start, in place of %s", async (_, ip) => {
    answers.set("get_local_network_info", () => ({
      ip,
      port: 8420,
      server_error: "failed to bind local network port: Address already in use",
    }));
    answers.set("list_authorized_devices", () => []);
    await openSettings();
    openTab("Local Network");
    const down = await screen.findByTestId("network-server-down");
    expect(down.textContent).toContain("Other registers cannot connect to this one");
    expect(down.textContent).toContain("failed to bind local network port: Address already in use");
    expect(screen.queryByTestId("network-address-text")).toBeNull();
    expect(screen.queryByText("192.168.1.20:8420")).toBeNull();
    expect(screen.getByTestId("network-address").textContent).not.toContain(":8420");
    expect((screen.getByRole("button", { name: "Copy" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("shows no address and offers nothing to copy for a reply without one", async () => {
    answers.set("get_local_network_info", () => ({ ip: null, port: 8420, server_error: null }));
    answers.set("list_authorized_devices", () => []);
    await openSettings();
    openTab("Local Network");
    const address = within(await screen.findByTestId("network-address"));
    expect(await address.findByText("No address found on this network")).toBeTruthy();
    expect(address.queryByText(/null/)).toBeNull();
    expect((address.getByRole("button", { name: "Copy" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    [[device(3, "Till 3", false), device(2, "Old phone", true), device(1, "Till 1", false)], "2 active Secondary Terminals", ["Till 3", "Till 1", "Old phone"]],
    [[device(1, "Till 1", false)], "1 active Secondary Terminal", ["Till 1"]],
    [[device(1, "Old phone", true)], "0 active Secondary Terminals", ["Old phone"]],
  ])("lists active devices before revoked ones with the count", async (devices, count, order) => {
    answers.set("list_authorized_devices", () => devices);
    await openSettings();
    openTab("Local Network");
    expect(await screen.findByText(count)).toBeTruthy();
    const rows = screen.getAllByTestId("device-row");
    expect(rows.map((row) => within(row).getAllByRole("cell")[0].textContent)).toEqual(order);
    expect(screen.getByTestId("network-address-text").textContent).toBe("192.168.1.20:8420");
  });

  it("shows no devices only when the list says so, and a failed list with Try again", async () => {
    answers.set("list_authorized_devices", () => {
      throw "database is locked";
    });
    await openSettings();
    openTab("Local Network");
    expect(await screen.findByText("database is locked")).toBeTruthy();
    expect(screen.queryByText("No devices paired yet.")).toBeNull();
    answers.set("list_authorized_devices", () => []);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText("No devices paired yet.")).toBeTruthy();
    expect(screen.getByText("0 active Secondary Terminals")).toBeTruthy();
  });

  it("shows the generated code until the tab is left, and a refused revocation below the table", async () => {
    answers.set("list_authorized_devices", () => [device(1, "Till 1", false)]);
    answers.set("generate_pairing_code", () => "004217");
    answers.set("revoke_authorized_device", () => {
      throw "invalid input: no authorized device with id 1";
    });
    await openSettings();
    openTab("Local Network");
    fireEvent.click(await screen.findByRole("button", { name: "Generate pairing code" }));
    expect((await screen.findByTestId("pairing-code")).textContent).toBe("004217");
    expect(screen.queryByRole("button", { name: "Generate pairing code" })).toBeNull();
    fireEvent.click(await screen.findByRole("button", { name: "Revoke" }));
    expect(await screen.findByText("invalid input: no authorized device with id 1")).toBeTruthy();
    expect(sent.filter((call) => call.command === "revoke_authorized_device").map((call) => call.args)).toEqual([
      { deviceId: 1 },
    ]);
    openTab("General");
    openTab("Local Network");
    expect(await screen.findByRole("button", { name: "Generate pairing code" })).toBeTruthy();
  });

  it("shows a failed address read with Try again, not Loading… for ever, and the address once read", async () => {
    answers.set("list_authorized_devices", () => []);
    answers.set("get_local_network_info", () => {
      throw "no IPv4 address on the local network";
    });
    await openSettings();
    openTab("Local Network");
    const address = within(await screen.findByTestId("network-address"));
    expect(await address.findByText("no IPv4 address on the local network")).toBeTruthy();
    expect(address.queryByText("Loading…")).toBeNull();
    expect((address.getByRole("button", { name: "Copy" }) as HTMLButtonElement).disabled).toBe(true);

    answers.set("get_local_network_info", () => ({ ip: "192.168.1.20", port: 8420, server_error: null }));
    fireEvent.click(address.getByRole("button", { name: "Try again" }));
    expect(await address.findByText("192.168.1.20:8420")).toBeTruthy();
    expect(address.queryByRole("alert")).toBeNull();
  });

  it("offers a cashier the address but neither pairing nor the devices", async () => {
    signedIn = { id: 2, name: "Asha", role: "cashier", is_active: true };
    await openSettings();
    openTab("Local Network");
    expect(await screen.findByText("192.168.1.20:8420")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Generate pairing code" })).toBeNull();
    expect(sent.some((call) => call.command === "list_authorized_devices")).toBe(false);
  });
});
