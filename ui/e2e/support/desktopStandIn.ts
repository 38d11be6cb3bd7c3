// The desktop window's bridge object as a browser test stands it up: its
// commands go to the command bridge over the page's own origin, as the
// window's channel would run them, and its shell operations are answered
// here. The save dialog answers the paths a test queues, in order (null,
// cancelled, once they are used up); write_file writes the decoded bytes
// there; message boxes are recorded. What the screen asked each dialog is
// kept, so a test checks the default name and the filter it offered.
import { writeFile } from "node:fs/promises";

import type { BrowserContext } from "playwright-core";

export interface DialogRequest {
  op: string;
  args: Record<string, unknown>;
}

export interface DesktopStandIn {
  // Paths the save and open dialogs answer next.
  queuePicks(...paths: string[]): void;
  readonly dialogs: DialogRequest[];
  readonly messages: string[];
}

export async function installDesktopStandIn(context: BrowserContext): Promise<DesktopStandIn> {
  const picks: string[] = [];
  const dialogs: DialogRequest[] = [];
  const messages: string[] = [];

  await context.exposeFunction("__velmorShellStandIn", async (op: string, args: Record<string, unknown>) => {
    switch (op) {
      case "save_file_dialog":
      case "open_file_dialog":
        dialogs.push({ op, args });
        return picks.shift() ?? null;
      case "write_file":
        await writeFile(String(args.path), Buffer.from(String(args.base64), "base64"));
        return null;
      case "message":
        messages.push(String(args.text));
        return null;
      default:
        throw new Error(`the shell operation ${op} is not stood in for`);
    }
  });

  await context.addInitScript(() => {
    const standIn = (op: string, args: unknown) =>
      (window as unknown as { __velmorShellStandIn: (op: string, args: unknown) => Promise<unknown> })
        .__velmorShellStandIn(op, args);
    const bridge = {
      async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
        const response = await fetch("/invoke/" + command, {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify(args ?? {}),
        });
        const body = await response.text();
        if (response.ok) return body === "" ? undefined : JSON.parse(body);
        // The window rejects with the command's own text.
        throw response.status === 422 ? JSON.parse(body) : body;
      },
      // The window's version is the program's own.
      shell: (op: string, args: Record<string, unknown>) =>
        op === "app_version" ? bridge.invoke("get_app_version", {}) : standIn(op, args),
    };
    (window as unknown as { __velmor: unknown }).__velmor = bridge;
  });

  return {
    queuePicks: (...paths) => picks.push(...paths),
    dialogs,
    messages,
  };
}
