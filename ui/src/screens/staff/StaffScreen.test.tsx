import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { User } from "../../lib/commands";
import { choose, renderScreen } from "../../testing/screen";
import { mayBeDeactivated, StaffScreen } from "./StaffScreen";

// The staff as stored, the commands sent, and a case's own answers.
let staff: User[];
const sent: { command: string; args: Record<string, unknown> }[] = [];
const answers = new Map<string, (args: Record<string, unknown>) => unknown>();

vi.mock("../../lib/channel", () => ({
  invokeLocal: async (command: string, args: Record<string, unknown> = {}) => {
    sent.push({ command, args });
    const answer = answers.get(command);
    if (answer) return answer(args);
    switch (command) {
      case "list_users":
        return structuredClone(staff);
      case "create_user": {
        const input = args.input as { name: string; role: User["role"] };
        const id = staff.length + 1;
        staff.push({ id, name: input.name, role: input.role, is_active: true });
        return id;
      }
      case "reactivate_user": {
        const input = args.input as { user_id: number };
        staff = staff.map((user) => (user.id === input.user_id ? { ...user, is_active: true } : user));
        return null;
      }
      case "deactivate_user":
        staff = staff.map((user) => (user.id === args.userId ? { ...user, is_active: false } : user));
        return null;
    }
    throw `unknown command: ${command}`;
  },
}));

let signedIn: User | null;
vi.mock("../../session/currentUser", () => ({ useCurrentUser: () => signedIn }));

const member = (id: number, name: string, role: User["role"], is_active = true): User => ({ id, name, role, is_active });

const STAFF = [
  member(1, "Amina Warsame", "owner"),
  member(2, "Bashir Noor", "bookkeeper"),
  member(3, "Cali Hassan", "cashier", false),
  member(4, "Deeqa Ali", "cashier", false),
];

beforeEach(() => {
  staff = structuredClone(STAFF);
  sent.length = 0;
  answers.clear();
  signedIn = STAFF[0];
});

afterEach(cleanup);

const commands = (name: string) => sent.filter((call) => call.command === name).map((call) => call.args);
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, text: string) => fireEvent.change(field(label), { target: { value: text } });
const button = (name: string, within_: HTMLElement = document.body) =>
  within(within_).getByRole("button", { name }) as HTMLButtonElement;
const row = (name: string) => screen.getByRole("cell", { name }).closest("tr") as HTMLElement;

async function openStaff() {
  renderScreen(<StaffScreen />);
  await screen.findByRole("cell", { name: "Amina Warsame" });
}

describe("the PIN fields", () => {
  it.each([
    ["12a 3-45", "12345"],
    ["1234567", "123456"],
    ["  98 76 54 32", "987654"],
    ["pin", ""],
  ])("keep only the first six digits of %j", async (typed, kept) => {
    await openStaff();
    type("PIN (6 digits)", typed);
    expect(field("PIN (6 digits)").value).toBe(kept);

    fireEvent.click(button("Reactivate", row("Cali Hassan")));
    type("New 6-digit PIN", typed);
    expect(field("New 6-digit PIN").value).toBe(kept);
  });
});

describe("adding a login", () => {
  it("is blocked until a name and six digits are there", async () => {
    await openStaff();
    const add = () => button("Add");
    expect(add().disabled).toBe(true);
    type("Name", "Hodan");
    type("PIN (6 digits)", "12345");
    expect(add().disabled).toBe(true);
    type("PIN (6 digits)", "123456");
    expect(add().disabled).toBe(false);
    type("Name", "");
    expect(add().disabled).toBe(true);
  });

  it("starts as Cashier, sends the login, then clears name and PIN and keeps the role", async () => {
    await openStaff();
    expect(screen.getByLabelText("Role").textContent).toBe("Cashier");
    choose("Role", "Bookkeeper");
    type("Name", "Hodan Yusuf");
    type("PIN (6 digits)", "424242");
    fireEvent.click(button("Add"));

    expect(await screen.findByRole("cell", { name: "Hodan Yusuf" })).toBeTruthy();
    expect(commands("create_user")).toEqual([{ input: { name: "Hodan Yusuf", pin: "424242", role: "bookkeeper" } }]);
    expect(field("Name").value).toBe("");
    expect(field("PIN (6 digits)").value).toBe("");
    expect(screen.getByLabelText("Role").textContent).toBe("Bookkeeper");
  });

  it("offers the roles Owner, Bookkeeper, Cashier", async () => {
    await openStaff();
    fireEvent.click(screen.getByLabelText("Role"));
    expect(within(screen.getByRole("listbox")).getAllByRole("option").map((option) => option.textContent)).toEqual([
      "Owner",
      "Bookkeeper",
      "Cashier",
    ]);
  });

  it("shows a refusal below the form and keeps what was typed", async () => {
    answers.set("create_user", () => {
      throw "invalid input: this PIN is already in use by another active staff member";
    });
    await openStaff();
    type("Name", "Hodan");
    type("PIN (6 digits)", "246810");
    fireEvent.click(button("Add"));
    expect(await screen.findByText("invalid input: this PIN is already in use by another active staff member")).toBeTruthy();
    expect(field("Name").value).toBe("Hodan");
    expect(field("PIN (6 digits)").value).toBe("246810");
  });
});

describe("the staff table", () => {
  it("shows each login's role and status", async () => {
    await openStaff();
    expect(within(row("Bashir Noor")).getByText("Bookkeeper")).toBeTruthy();
    expect(within(row("Bashir Noor")).getByText("Active")).toBeTruthy();
    expect(within(row("Cali Hassan")).getByText("Deactivated")).toBeTruthy();
    expect(button("Reactivate", row("Cali Hassan"))).toBeTruthy();
  });

  it("shows a failed load with Try again, never an empty table", async () => {
    answers.set("list_users", () => {
      throw "not logged in";
    });
    renderScreen(<StaffScreen />);
    expect(await screen.findByText("not logged in")).toBeTruthy();
    expect(screen.queryByRole("table")).toBeNull();
    answers.delete("list_users");
    fireEvent.click(button("Try again"));
    expect(await screen.findByRole("cell", { name: "Amina Warsame" })).toBeTruthy();
  });

  it("offers no controls to a user who is not the owner", async () => {
    signedIn = STAFF[1];
    await openStaff();
    expect(screen.queryByLabelText("Name")).toBeNull();
    expect(screen.queryByRole("button", { name: /Reactivate|Deactivate/ })).toBeNull();
  });
});

describe("reactivating", () => {
  it("opens one PIN entry at a time, confirms with six digits and closes after", async () => {
    await openStaff();
    fireEvent.click(button("Reactivate", row("Cali Hassan")));
    fireEvent.click(button("Reactivate", row("Deeqa Ali")));
    expect(screen.getAllByLabelText("New 6-digit PIN")).toHaveLength(1);
    expect(within(row("Cali Hassan")).queryByLabelText("New 6-digit PIN")).toBeNull();

    type("New 6-digit PIN", "13579");
    expect(button("Confirm").disabled).toBe(true);
    type("New 6-digit PIN", "135791");
    fireEvent.click(button("Confirm"));

    await waitFor(() => expect(within(row("Deeqa Ali")).getByText("Active")).toBeTruthy());
    expect(commands("reactivate_user")).toEqual([{ input: { user_id: 4, pin: "135791" } }]);
    expect(screen.queryByLabelText("New 6-digit PIN")).toBeNull();
  });

  it("closes and clears the entry on Cancel", async () => {
    await openStaff();
    fireEvent.click(button("Reactivate", row("Cali Hassan")));
    type("New 6-digit PIN", "111111");
    fireEvent.click(button("Cancel"));
    expect(screen.queryByLabelText("New 6-digit PIN")).toBeNull();
    fireEvent.click(button("Reactivate", row("Cali Hassan")));
    expect(field("New 6-digit PIN").value).toBe("");
  });

  it("shows a refusal inside the row", async () => {
    answers.set("reactivate_user", () => {
      throw "invalid input: this PIN is already in use by another active staff member";
    });
    await openStaff();
    fireEvent.click(button("Reactivate", row("Cali Hassan")));
    type("New 6-digit PIN", "246810");
    fireEvent.click(button("Confirm"));
    expect(
      await within(row("Cali Hassan")).findByText(
        "invalid input: this PIN is already in use by another active staff member",
      ),
    ).toBeTruthy();
    expect(field("New 6-digit PIN").value).toBe("246810");
  });
});

describe("deactivating", () => {
  it.each([
    { case: "another staff member", target: 2, staff: STAFF, offered: true },
    { case: "the signed-in user", target: 1, staff: [...STAFF, member(5, "Faadumo", "owner")], offered: false },
    {
      case: "an owner while another active owner remains",
      target: 5,
      staff: [...STAFF, member(5, "Faadumo", "owner")],
      offered: true,
    },
    {
      case: "the last active owner",
      target: 5,
      staff: [member(1, "Amina", "owner", false), member(2, "Bashir", "bookkeeper"), member(5, "Faadumo", "owner")],
      offered: false,
    },
    { case: "a deactivated login", target: 3, staff: STAFF, offered: false },
  ])("is offered for $case: $offered", ({ target, staff: list, offered }) => {
    expect(mayBeDeactivated(list.find((user) => user.id === target)!, list, 1)).toBe(offered);
  });

  it("asks first and sends nothing when the answer is no", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await openStaff();
    expect(within(row("Amina Warsame")).queryByRole("button", { name: "Deactivate" })).toBeNull();
    fireEvent.click(button("Deactivate", row("Bashir Noor")));
    await waitFor(() => expect(confirm).toHaveBeenCalledWith(expect.stringContaining("Deactivate Bashir Noor?")));
    expect(commands("deactivate_user")).toEqual([]);
  });

  it("deactivates once confirmed, and the row then offers Reactivate", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await openStaff();
    fireEvent.click(button("Deactivate", row("Bashir Noor")));
    await waitFor(() => expect(within(row("Bashir Noor")).getByText("Deactivated")).toBeTruthy());
    expect(commands("deactivate_user")).toEqual([{ userId: 2 }]);
    expect(button("Reactivate", row("Bashir Noor"))).toBeTruthy();
  });

  it("shows the program's refusal inside the row", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    answers.set("deactivate_user", () => {
      throw "invalid input: cannot deactivate the last active owner — create another owner first";
    });
    staff.push(member(5, "Faadumo", "owner"));
    await openStaff();
    fireEvent.click(button("Deactivate", row("Faadumo")));
    expect(await within(row("Faadumo")).findByText(/cannot deactivate the last active owner/)).toBeTruthy();
  });
});
