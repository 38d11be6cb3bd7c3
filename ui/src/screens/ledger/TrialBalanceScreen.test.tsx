import { cleanup, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Account, TrialBalanceRow } from "../../lib/commands";
import { renderScreen } from "../../testing/screen";
import { TrialBalanceScreen } from "./TrialBalanceScreen";

let rows: TrialBalanceRow[] | string;
let accounts: Account[];

vi.mock("../../lib/channel", () => ({
  invokeLocal: async (command: string) => {
    if (command === "list_accounts") return structuredClone(accounts);
    if (command === "get_trial_balance") {
      if (typeof rows === "string") throw rows;
      return structuredClone(rows);
    }
    throw `unknown command: ${command}`;
  },
}));

const row = (account_id: number, total_debits: number, total_credits: number) => ({ account_id, total_debits, total_credits });

beforeEach(() => {
  accounts = [
    { id: 1, name: "Cash", account_type: "asset", parent_id: null, is_active: true },
    { id: 6, name: "Sales Revenue", account_type: "income", parent_id: null, is_active: true },
  ];
});

afterEach(cleanup);

const show = () =>
  renderScreen(
    <MemoryRouter>
      <TrialBalanceScreen />
    </MemoryRouter>,
  );

describe("the trial balance", () => {
  it.each([
    { name: "equal sides", lines: [row(1, 10_000, 0), row(6, 0, 10_000)], badge: "Balanced", totals: ["100.00", "100.00"] },
    { name: "a cent apart", lines: [row(1, 10_000, 0), row(6, 0, 10_001)], badge: "Out of balance", totals: ["100.00", "100.01"] },
  ])("with $name shows $badge and the totals", async ({ lines, badge, totals }) => {
    rows = lines;
    show();
    await screen.findByText(badge);
    expect(screen.queryByText(badge === "Balanced" ? "Out of balance" : "Balanced")).toBeNull();
    const footer = within(screen.getByText("Total").closest("tr")!);
    expect(footer.getAllByRole("cell").map((cell) => cell.textContent)).toEqual(["Total", ...totals]);
    expect(screen.getByText("2 accounts with activity")).toBeTruthy();
  });

  it("keeps the program's order and names an account the list lacks by its number", async () => {
    rows = [row(6, 0, 500), row(9, 0, 0), row(1, 500, 0)];
    show();
    await screen.findByText("Account #9");
    const names = screen.getAllByRole("link").map((link) => link.textContent);
    expect(names).toEqual(["Back to Reports", "Sales Revenue", "Account #9", "Cash"]);
  });

  it("says so when the ledger has no lines, with neither badge nor totals", async () => {
    rows = [];
    show();
    await screen.findByText("No ledger activity yet — post a journal entry to see it here.");
    expect(screen.getByText("0 accounts with activity")).toBeTruthy();
    expect(screen.queryByText("Balanced")).toBeNull();
    expect(screen.queryByText("Total")).toBeNull();
  });

  it("shows a refusal with Try again instead of an empty ledger", async () => {
    rows = "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier";
    show();
    await screen.findByText(rows);
    expect(screen.getByRole("button", { name: "Try again" })).toBeTruthy();
    expect(screen.getByText("Loading…")).toBeTruthy();
    expect(screen.queryByText("No ledger activity yet — post a journal entry to see it here.")).toBeNull();
    expect(screen.queryByText("Balanced")).toBeNull();
  });
});
