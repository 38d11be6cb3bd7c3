import { describe, expect, it } from "vitest";

import { HEADER_TABS, isEntryActive, isTabActive } from "./navigation";

describe("which header tab is current", () => {
  const activeTabs = (currentPath: string) =>
    HEADER_TABS.filter((tab) => isTabActive(tab.path, currentPath)).map((tab) => tab.label);

  it.each([
    { path: "/", active: ["Overview"] },
    { path: "/accounts", active: ["Accounts"] },
    { path: "/accounts/12", active: ["Accounts"] },
    { path: "/accounts/5/", active: ["Accounts"] },
    { path: "/journal/3", active: ["Journal"] },
    { path: "/report", active: ["Report"] },
    { path: "/report/cash-flow", active: ["Report"] },
    { path: "/report/equity-statement", active: ["Report"] },
    // A path that only begins with a tab's letters is not under it.
    { path: "/accountsx", active: [] },
    { path: "/reports", active: [] },
    { path: "/journalism", active: [] },
    { path: "/products", active: [] },
    { path: "/trial-balance", active: [] },
    { path: "/pos", active: [] },
  ])("on $path: $active", ({ path, active }) => {
    expect(activeTabs(path)).toEqual(active);
  });
});

describe("which sidebar entry is current", () => {
  it.each([
    { entry: "/invoices", path: "/invoices", active: true },
    { entry: "/invoices", path: "/invoices/7", active: false },
    { entry: "/alerts", path: "/alerts/", active: true },
    { entry: "/alerts", path: "/alerts", active: true },
    { entry: "/users", path: "/", active: false },
    { entry: "/purchase-orders", path: "/purchase-orders/2", active: false },
  ])("$entry on $path: $active", ({ entry, path, active }) => {
    expect(isEntryActive(entry, path)).toBe(active);
  });
});
