import { beforeEach, describe, expect, it, vi } from "vitest";

const invokeLocal = vi.fn();
vi.mock("../lib/channel", () => ({ invokeLocal: (...args: unknown[]) => invokeLocal(...args) }));

const owner = { id: 1, name: "Amina", role: "owner", is_active: true };

beforeEach(() => {
  vi.resetModules();
  invokeLocal.mockReset();
});

// A fresh module per case: the cache lives as long as the page.
async function session() {
  return import("./currentUser");
}

describe("the current-user cache", () => {
  it("is empty until a login succeeds, then holds the user the login returned", async () => {
    const { currentUser, logIn } = await session();
    expect(currentUser()).toBeNull();
    invokeLocal.mockResolvedValueOnce(owner);
    await expect(logIn("123456")).resolves.toEqual(owner);
    expect(invokeLocal).toHaveBeenCalledWith("login", { pin: "123456" });
    expect(currentUser()).toEqual(owner);
  });

  it("stays empty after a refused login, and keeps an earlier user after a later refusal", async () => {
    const { currentUser, logIn } = await session();
    invokeLocal.mockRejectedValueOnce("invalid input: incorrect PIN");
    await expect(logIn("000000")).rejects.toThrow("invalid input: incorrect PIN");
    expect(currentUser()).toBeNull();

    invokeLocal.mockResolvedValueOnce(owner);
    await logIn("123456");
    invokeLocal.mockRejectedValueOnce("invalid input: incorrect PIN");
    await expect(logIn("000000")).rejects.toThrow();
    expect(currentUser()).toEqual(owner);
  });
});

describe("signing out", () => {
  it.each([
    { logout: "answers", answer: () => invokeLocal.mockResolvedValueOnce(null) },
    { logout: "fails", answer: () => invokeLocal.mockRejectedValueOnce("unknown command: logout") },
  ])("reloads the page once when logout $logout", async ({ answer }) => {
    const { signOut } = await session();
    answer();
    const reload = vi.fn();
    await signOut(reload);
    expect(invokeLocal).toHaveBeenCalledWith("logout", {});
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
