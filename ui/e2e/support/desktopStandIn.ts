// The desktop window's bridge object as a browser test stands it up: its
// commands go to the command bridge over the page's own origin, as the
// window's channel would run them, and its shell operations are answered
// here. The save and open dialogs answer the paths a test queues, in order
// (null, cancelled, once they are used up); write_file writes the decoded
// bytes there and read_file reads only a file a dialog returned, as the
// window does; message boxes are recorded and confirmations go to the page's
// own dialog. What the screen asked each dialog is kept, so a test checks the
// default name and the filter it offered. Installed before a page's load or
// followed by a reload: it takes effect from the next load.
import { readFile, writeFile } from "node:fs/promises";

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
  const returned = new Set<string>();

  await context.exposeFunction("__velmorShellStandIn", async (op: string, args: Record<string, unknown>) => {
    switch (op) {
      case "save_file_dialog":
      case "open_file_dialog": {
        dialogs.push({ op, args });
        const pick = picks.shift() ?? null;
        if (pick !== null) returned.add(pick);
        return pick;
      }
      case "read_file":
        if (!returned.has(String(args.path))) throw new Error("no file a dialog returned");
        return (await readFile(String(args.path))).toString("base64");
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
      shell: (op: string, args: Record<string, unknown>) => {
        if (op === "app_version") return bridge.invoke("get_app_version", {});
        if (op === "confirm") return Promise.resolve(window.confirm(String(args.text)));
        return standIn(op, args);
      },
    };
    (window as unknown as { __velmor: unknown }).__velmor = bridge;
  });

  return {
    queuePicks: (...paths) => picks.push(...paths),
    dialogs,
    messages,
  };
}
