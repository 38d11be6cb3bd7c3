// The command path: every command of every screen goes through runCommand.
// On a secondary terminal it is sent to the primary over the local network;
// otherwise, and always for the terminal set-up commands, it runs here.
import { invokeLocal } from "./channel";
import { LOCAL_CHANNEL_SOURCE, push } from "./log";

export type TerminalRole =
  | { role: "primary" }
  | { role: "secondary"; primary_ip: string; primary_port: number; device_token: string | null };

// These always run on this terminal, whatever its role.
export const TERMINAL_SETUP_COMMANDS: readonly string[] = [
  "get_terminal_config",
  "needs_terminal_setup",
  "confirm_primary_setup",
  "save_secondary_config",
];

export const UNREACHABLE_TEXT = "Could not reach the Primary Terminal. Check your connection.";
export const UNKNOWN_BACKEND_TEXT = "An unknown backend error occurred";

// A primary that accepts the connection but never answers would otherwise
// leave the screen waiting forever.
export const REMOTE_TIMEOUT_MS = 30_000;

// The connection check must notice a hung primary within seconds, not wait
// out the limit meant for a long report.
const REMOTE_TIMEOUTS_MS: Readonly<Record<string, number>> = { ping: 5_000 };

export function remoteTimeoutMs(command: string): number {
  return REMOTE_TIMEOUTS_MS[command] ?? REMOTE_TIMEOUT_MS;
}

// The primary gave no answer: whether a write went through is not known.
export class PrimaryUnreachableError extends Error {
  constructor() {
    super(UNREACHABLE_TEXT);
  }
}

export function isPrimaryUnreachable(failure: unknown): boolean {
  return failure instanceof PrimaryUnreachableError;
}

// The primary has no session for this device: it restarted (its device
// sessions live in memory) or ended the session. Signing in again helps.
export const NOT_LOGGED_IN_TEXT = "invalid input: not logged in";

const signedOutListeners = new Set<() => void>();

export function onSignedOutOnPrimary(listener: () => void): () => void {
  signedOutListeners.add(listener);
  return () => {
    signedOutListeners.delete(listener);
  };
}

// Commands waiting for the primary; given up at once when the connection
// check finds the primary gone, so no button stays on "Processing…".
const outstanding = new Set<AbortController>();

export function abandonRemoteCommands(): void {
  for (const abort of [...outstanding]) abort.abort(new Error("the primary stopped answering"));
}

// The primary does not admit this device's token: it was revoked there, or
// the device was never paired. Only pairing again helps.
export class DeviceRejectedError extends Error {}

export function isDeviceRejected(failure: unknown): boolean {
  return failure instanceof DeviceRejectedError;
}

// The few commands whose network body is not the window's arguments as they
// stand; every other command sends the same JSON both ways.
const NETWORK_BODIES: Readonly<Record<string, (args: Record<string, unknown>) => object>> = {
  deactivate_user: ({ userId }) => ({ user_id: userId }),
};

export function networkBody(command: string, args?: object): object {
  const reshape = NETWORK_BODIES[command];
  return reshape ? reshape({ ...args }) : (args ?? {});
}

let cachedRole: TerminalRole | null = null;

export async function loadTerminalRole(): Promise<TerminalRole> {
  const role = await runCommand<TerminalRole>("get_terminal_config");
  cachedRole = role;
  return role;
}

export function currentTerminalRole(): TerminalRole | null {
  return cachedRole;
}

export function reloadTerminalRole(): Promise<TerminalRole> {
  return loadTerminalRole();
}

export async function runCommand<T>(command: string, args?: object): Promise<T> {
  // Read once at the call: a call made while the role loads runs locally.
  const role = cachedRole;
  if (TERMINAL_SETUP_COMMANDS.includes(command) || role === null || role.role !== "secondary") {
    return (await runLocally(command, args)) as T;
  }
  return (await runOnPrimary(role, command, args)) as T;
}

async function runLocally(command: string, args?: object): Promise<unknown> {
  try {
    return await invokeLocal(command, args ?? {});
  } catch (rejection) {
    push("error", LOCAL_CHANNEL_SOURCE, `${command} failed: ${String(rejection)}`);
    throw new Error(typeof rejection === "string" ? rejection : UNKNOWN_BACKEND_TEXT);
  }
}

async function runOnPrimary(
  role: Extract<TerminalRole, { role: "secondary" }>,
  command: string,
  args?: object,
): Promise<unknown> {
  const address = `http://${role.primary_ip}:${role.primary_port}/invoke/${command}`;
  push("info", "network", `→ ${command} (${address})`);

  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (role.device_token) headers["Authorization"] = `Bearer ${role.device_token}`;

  const abort = new AbortController();
  const timeout = remoteTimeoutMs(command);
  const timer = setTimeout(() => abort.abort(new Error(`no answer in ${timeout / 1000} seconds`)), timeout);
  outstanding.add(abort);
  let status: number;
  let ok: boolean;
  let body: string;
  try {
    const response = await fetch(address, {
      method: "POST",
      headers,
      body: JSON.stringify(networkBody(command, args)),
      signal: abort.signal,
    });
    status = response.status;
    ok = response.ok;
    body = await response.text();
  } catch (error) {
    push("error", "network", `${command} — fetch threw: ${String(error)}`);
    throw new PrimaryUnreachableError();
  } finally {
    clearTimeout(timer);
    outstanding.delete(abort);
  }

  if (!ok) {
    push("error", "network", `${command} — HTTP ${status}: ${body}`);
    const text = body !== "" ? body : `Request failed (${status})`;
    if (status === 401) throw new DeviceRejectedError(text);
    if (body === NOT_LOGGED_IN_TEXT) for (const listener of [...signedOutListeners]) listener();
    throw new Error(text);
  }
  push("info", "network", `← ${command} OK`);
  return body === "" ? undefined : JSON.parse(body);
}
