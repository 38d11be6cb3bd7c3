// The local command channel: runs a command on this terminal. Inside the
// desktop window that is the window's bridge; a page served by the command
// bridge (browser tests) posts to the same origin's /invoke/{command}.
import { desktopBridge } from "./bridge";

export async function invokeLocal(command: string, args?: object): Promise<unknown> {
  const bridge = desktopBridge();
  if (bridge) {
    try {
      return await bridge.invoke(command, { ...args });
    } catch (rejection) {
      // The window may reject with an Error wrapping the text; callers want the text.
      throw rejection instanceof Error ? rejection.message : rejection;
    }
  }
  return invokeOverHttp(command, args);
}

async function invokeOverHttp(command: string, args?: object): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch("/invoke/" + command, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args ?? {}),
    });
  } catch (error) {
    throw String(error);
  }
  const body = await response.text();
  if (response.status === 200) return body === "" ? undefined : JSON.parse(body);
  if (response.status === 422) throw errorText(body);
  if (response.status === 404) throw body;
  throw `Request failed (${response.status})`;
}

// A refusal arrives as a JSON string; anything else is passed on as written.
function errorText(body: string): string {
  try {
    const parsed: unknown = JSON.parse(body);
    return typeof parsed === "string" ? parsed : body;
  } catch {
    return body;
  }
}
