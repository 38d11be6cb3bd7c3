// The window's shell operations: native dialogs, files the user picked,
// message boxes, the version and restart. A page outside the desktop window
// (the browser tests) falls back to the browser's own boxes.
import { desktopBridge } from "./bridge";

export interface FileFilter {
  name: string;
  extensions: string[];
}

async function shell<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = desktopBridge();
  if (!bridge) throw new Error(`${op} is only available in the desktop window`);
  try {
    return (await bridge.shell(op, args)) as T;
  } catch (rejection) {
    throw rejection instanceof Error ? rejection : new Error(String(rejection));
  }
}

export function appVersion(): Promise<string> {
  if (!desktopBridge()) return Promise.resolve(__APP_VERSION__);
  return shell<string>("app_version");
}

// The chosen path, or null when the user cancelled.
export async function openFileDialog(filters: FileFilter[]): Promise<string | null> {
  if (!desktopBridge()) return null;
  return (await shell<string | null>("open_file_dialog", { filters })) ?? null;
}

export async function saveFileDialog(defaultPath: string, filters: FileFilter[]): Promise<string | null> {
  if (!desktopBridge()) return null;
  return (await shell<string | null>("save_file_dialog", { defaultPath, filters })) ?? null;
}

// The whole file as base64 (standard alphabet, padded).
export function readFileBase64(path: string): Promise<string> {
  return shell<string>("read_file", { path });
}

// Replaces any file at path with the decoded bytes.
export async function writeFileBase64(path: string, base64: string): Promise<void> {
  await shell<unknown>("write_file", { path, base64 });
}

export async function alertMessage(text: string): Promise<void> {
  if (!desktopBridge()) {
    window.alert(text);
    return;
  }
  await shell<unknown>("message", { text });
}

export async function confirmAsk(text: string): Promise<boolean> {
  if (!desktopBridge()) return window.confirm(text);
  return (await shell<boolean>("confirm", { text })) === true;
}

export async function restartApp(): Promise<void> {
  if (!desktopBridge()) {
    window.location.reload();
    return;
  }
  await shell<unknown>("restart");
}

// An address of the window's asset scheme for a file below the data folder.
export function convertFileSrc(path: string): string {
  return "asset://localhost/" + encodeURIComponent(path);
}

// What the update feed offers beyond the running version.
export interface UpdateOffer {
  version: string;
  current_version: string;
  date: string;
  notes: string;
}

// A page without the desktop bridge (the browser tests) reaches the same
// operations at the command bridge's /shell/{op}.
async function updateOperation<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  if (desktopBridge()) return shell<T>(op, args);
  let response: Response;
  try {
    response = await fetch("/shell/" + op, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
    });
  } catch (error) {
    throw new Error(String(error));
  }
  const body = await response.text();
  const parsed: unknown = body === "" ? null : JSON.parse(body);
  if (response.ok) return parsed as T;
  throw new Error(typeof parsed === "string" ? parsed : `Request failed (${response.status})`);
}

// The newer version on offer, or null; the shell keeps the offer for the install.
export function checkForUpdate(timeoutMs?: number): Promise<UpdateOffer | null> {
  return updateOperation<UpdateOffer | null>("check_for_update", timeoutMs === undefined ? {} : { timeout: timeoutMs });
}

// Downloads the offered update, verifies its signature and puts it in place
// of the program; starting it is restartApp's.
export async function downloadAndInstallUpdate(): Promise<void> {
  await updateOperation<unknown>("download_and_install_update");
}
