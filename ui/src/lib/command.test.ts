import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { TerminalRole } from "./command";

type CommandModule = typeof import("./command");
type LogModule = typeof import("./log");

let command: CommandModule;
let log: LogModule;
let invoke: Mock<(command: string, args: Record<string, unknown>) => Promise<unknown>>;
let fetchMock: Mock<typeof fetch>;
// What get_terminal_config answers on this terminal.
let roleFile: TerminalRole;

const secondary = (token: string | null = "tok-1"): TerminalRole => ({
  role: "secondary",
  primary_ip: "192.168.1.20",
  primary_port: 8765,
  device_token: token,
});

beforeEach(async () => {
  vi.resetModules();
  command = await import("./command");
  log = await import("./log");
  roleFile = { role: "primary" };
  invoke = vi.fn(async (name: string) => (name === "get_terminal_config" ? roleFile : { ran: "locally" }));
  window.__velmor = { invoke, shell: vi.fn() };
  fetchMock = vi.fn<typeof fetch>();
  vi.stubGlobal("fetch", fetchMock);
});

afterEach(() => {
  delete window.__velmor;
  vi.useRealTimers();
});

const messages = () => log.read().map((entry) => `${entry.level} ${entry.source} ${entry.message}`);

async function asSecondary(token: string | null = "tok-1") {
  roleFile = secondary(token);
  await command.loadTerminalRole();
}

describe("where a command runs", () => {
  it("runs locally before the role is loaded, even when the role file says secondary", async () => {
    roleFile = secondary();
    await expect(command.runCommand("list_products")).resolves.toEqual({ ran: "locally" });
    expect(command.currentTerminalRole()).toBeNull();
    expect(invoke).toHaveBeenCalledWith("list_products", {});
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("runs locally on a primary, passing the arguments unchanged", async () => {
    await command.loadTerminalRole();
    await command.runCommand("get_sale_detail", { sale_id: 7 });
    expect(invoke).toHaveBeenLastCalledWith("get_sale_detail", { sale_id: 7 });
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each(["get_terminal_config", "needs_terminal_setup", "confirm_primary_setup", "save_secondary_config"])(
    "runs %s locally on a secondary",
    async (name) => {
      await asSecondary();
      await command.runCommand(name, {});
      expect(invoke).toHaveBeenLastCalledWith(name, {});
      expect(fetchMock).not.toHaveBeenCalled();
    },
  );

  it("sends the next command to the new address after a reload", async () => {
    await asSecondary();
    roleFile = { role: "secondary", primary_ip: "10.0.0.5", primary_port: 9000, device_token: "tok-2" };
    await command.runCommand("save_secondary_config", { primary_ip: "10.0.0.5" });
    await command.reloadTerminalRole();
    fetchMock.mockResolvedValue(new Response("true", { status: 200 }));
    await command.runCommand("ping");
    expect(fetchMock.mock.calls[0][0]).toBe("http://10.0.0.5:9000/invoke/ping");
  });
});

describe("a command sent to the primary", () => {
  it("posts JSON with the bearer token and logs both ways", async () => {
    await asSecondary("tok-1");
    fetchMock.mockResolvedValue(new Response('{"items":[],"total_count":0}', { status: 200 }));
    await expect(command.runCommand("get_product_page", { request: { page: 1 } })).resolves.toEqual({
      items: [],
      total_count: 0,
    });
    const [address, init] = fetchMock.mock.calls[0];
    expect(address).toBe("http://192.168.1.20:8765/invoke/get_product_page");
    expect(init).toMatchObject({
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: "Bearer tok-1" },
      body: '{"request":{"page":1}}',
    });
    expect(messages()).toEqual([
      "info network → get_product_page (http://192.168.1.20:8765/invoke/get_product_page)",
      "info network ← get_product_page OK",
    ]);
  });

  it.each([
    ["deactivate_user", { userId: 3 }, '{"user_id":3}'],
    ["get_invoice_detail", { invoiceId: 7 }, '{"invoiceId":7}'],
    ["get_account_ledger", { accountId: 2 }, '{"accountId":2}'],
  ])("sends %s with the body the primary's network reads", async (name, args, body) => {
    await asSecondary();
    fetchMock.mockResolvedValue(new Response("null", { status: 200 }));
    await command.runCommand(name, args);
    expect(fetchMock.mock.calls[0][1]!.body).toBe(body);
  });

  it.each([[""], [null]])("sends no Authorization header when the token is %j", async (token) => {
    await asSecondary(token);
    fetchMock.mockResolvedValue(new Response("", { status: 401 }));
    await expect(command.runCommand("list_products")).rejects.toThrow(/^Request failed \(401\)$/);
    const init = fetchMock.mock.calls[0][1]!;
    expect(init.headers).toEqual({ "Content-Type": "application/json" });
    expect(init.body).toBe("{}");
  });

  it.each([
    [404, "unknown command: get_backup_settings", "unknown command: get_backup_settings"],
    [400, "invalid input: page must be 1 or greater", "invalid input: page must be 1 or greater"],
    [500, "", "Request failed (500)"],
    [401, "", "Request failed (401)"],
  ])("a %d reply with body %j fails with %j", async (status, body, text) => {
    await asSecondary();
    fetchMock.mockResolvedValue(new Response(body, { status }));
    const failure = command.runCommand("get_backup_settings");
    await expect(failure).rejects.toThrow(new Error(text));
    // Only a refused token asks for pairing again.
    expect(command.isDeviceRejected(await failure.catch((e: unknown) => e))).toBe(status === 401);
    expect(messages()).toContain(`error network get_backup_settings — HTTP ${status}: ${body}`);
  });

  it("returns no value for an empty 200 reply", async () => {
    await asSecondary();
    fetchMock.mockResolvedValue(new Response("", { status: 200 }));
    await expect(command.runCommand("logout")).resolves.toBeUndefined();
  });

  it("fails with the JSON reader's error for a 2xx body that is not JSON", async () => {
    await asSecondary();
    fetchMock.mockResolvedValue(new Response("<html>", { status: 200 }));
    await expect(command.runCommand("ping")).rejects.toThrow(SyntaxError);
  });

  it("fails with the reach text when no response arrives", async () => {
    await asSecondary();
    fetchMock.mockRejectedValue(new TypeError("Load failed"));
    await expect(command.runCommand("ping")).rejects.toThrow(
      new Error("Could not reach the Primary Terminal. Check your connection."),
    );
    expect(messages()).toContain("error network ping — fetch threw: TypeError: Load failed");
  });

  it.each([
    ["a long report", "get_trial_balance", 30_000],
    ["the connection check", "ping", 5_000],
  ])("gives up on %s after its own limit without an answer", async (_case, name, limit) => {
    vi.useFakeTimers();
    await asSecondary();
    fetchMock.mockImplementation(
      (_address, init) =>
        new Promise((_resolve, reject) => {
          init!.signal!.addEventListener("abort", () => reject(init!.signal!.reason));
        }),
    );
    let settled = false;
    const failure = command.runCommand(name).finally(() => {
      settled = true;
    });
    failure.catch(() => {});
    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(failure).rejects.toThrow(
      new Error("Could not reach the Primary Terminal. Check your connection."),
    );
    expect(messages().at(-1)).toMatch(new RegExp(`^error network ${name} — fetch threw: `));
  });

  it("gives up at once on every command still waiting when the primary is found gone", async () => {
    await asSecondary();
    fetchMock.mockImplementation(
      (_address, init) =>
        new Promise((_resolve, reject) => {
          init!.signal!.addEventListener("abort", () => reject(init!.signal!.reason));
        }),
    );
    const waiting = [command.runCommand("record_sale", { input: {} }), command.runCommand("list_products")];
    command.abandonRemoteCommands();
    for (const failure of waiting) {
      const error = await failure.catch((caught: unknown) => caught);
      expect(command.isPrimaryUnreachable(error)).toBe(true);
      expect((error as Error).message).toBe("Could not reach the Primary Terminal. Check your connection.");
    }
  });

  it("tells the sign-in when the primary no longer knows this device's session, and passes the text on", async () => {
    await asSecondary();
    const signedOut = vi.fn();
    const stop = command.onSignedOutOnPrimary(signedOut);
    fetchMock.mockResolvedValueOnce(new Response("invalid input: insufficient stock_qty", { status: 400 }));
    await expect(command.runCommand("record_sale")).rejects.toThrow("invalid input: insufficient stock_qty");
    expect(signedOut).not.toHaveBeenCalled();
    fetchMock.mockResolvedValueOnce(new Response("invalid input: not logged in", { status: 400 }));
    await expect(command.runCommand("record_sale")).rejects.toThrow(new Error("invalid input: not logged in"));
    expect(signedOut).toHaveBeenCalledTimes(1);
    stop();
  });
});

describe("a command run locally that fails", () => {
  it.each([
    ["a text", "not logged in", "not logged in"],
    ["an Error", new Error("invalid input: name is required"), "invalid input: name is required"],
    ["something else", { code: 7 }, "An unknown backend error occurred"],
  ])("rejected with %s fails with %j and is logged", async (_kind, rejection, text) => {
    invoke.mockRejectedValueOnce(rejection);
    await expect(command.runCommand("create_user", {})).rejects.toThrow(new Error(text));
    const [entry] = log.read();
    expect(entry).toMatchObject({ level: "error", source: "ipc" });
    expect(entry.message).toMatch(/^create_user failed: /);
  });
});
